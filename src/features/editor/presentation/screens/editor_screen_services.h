#pragma once

// What the composition root gives one editor screen: its holders, look-ups and
// the seams of the features around it. An unset part leaves its entry absent
// or doing nothing, as each field says.

#include <QFuture>
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/collaboration/bloc/presence_cubit.h"
#include "features/documents/domain/document_entity.h"
#include "features/editor/presentation/controllers/editor_controller.h"
#include "features/editor/presentation/dialogs/block_edit_dispatch.h"
#include "features/editor/presentation/dialogs/editor_launchers.h"
#include "features/editor/presentation/panels/editor_neighbours.h"

namespace tellwick {
class TimerSource;
using EditorTimerSource = TimerSource;
class PreferenceStore;
class FontCubit;
}  // namespace tellwick

namespace tellwick::sync {
class SyncNotificationCubit;
}

namespace tellwick::binder {
class AutoSnapshotService;
class BinderBloc;
class SnapshotRepository;
class StatusLabelCubit;
struct BinderTreeInputs;
}  // namespace tellwick::binder

namespace tellwick::ai {
struct AiChatEvent;
class AiBudgetCubit;
class AiChatBloc;
class AiConfigRepository;
class AiEditCoordinator;
}  // namespace tellwick::ai

namespace tellwick::projects {
class ProjectRepository;
}

namespace tellwick::tags {
class TagsBloc;
}

namespace tellwick::collections {
class CollectionsBloc;
}

namespace tellwick::settings {
class DyslexiaSettingsCubit;
class ReadingGuideSettingsCubit;
}  // namespace tellwick::settings

namespace tellwick::editing {
class EditorBloc;
class EditorDesignPreferences;
class EntityRefResolver;
class NamedStylesRepository;
class PinnedToolbarCubit;
enum class EntityRefNavigationTarget;
}  // namespace tellwick::editing

namespace tellwick::comments {
class CommentsCubit;
}

namespace tellwick::collaboration {
class TrackChangesBloc;
}

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::workspace {
class DesignThemeRepository;
}

namespace tellwick::tutorials {
class TutorialCubit;
}

namespace tellwick::characters {
struct CharacterEntity;
}

namespace tellwick::quick_switcher {
class QuickSwitcherCubit;
}

namespace tellwick::goals {
class DailyGoalCubit;
class WritingSessionRecorder;
}  // namespace tellwick::goals

namespace tellwick::editor {

class AiChatPanelProvider;
struct EditorQuickInsert;
struct EditorWritingChecks;

// What the stat block edit is given: where to open the dialog, the screen
// that owns the editor (the edit is dropped once it is gone), the block, and
// the project's characters as the screen loaded them.
struct StatBlockEditRequest {
  QWidget* context = nullptr;
  QObject* owner = nullptr;
  Editor* editor = nullptr;
  QString nodeId;
  QString projectId;
  std::shared_ptr<const std::vector<characters::CharacterEntity>> characters;
};
enum class StatBlockEditAnswer { unchanged, updated, characterNotUpdated };

struct EditorScreenServices {
  std::function<ThemeData()> theme;
  // A fresh holder for the screen's pane.
  std::function<std::shared_ptr<editing::EditorBloc>()> createEditorBloc;
  // The project's binder; unset, the one hostBinder finds once the screen is placed (the project
  // shell stands above the editor, so the composition root says how to find it).
  binder::BinderBloc* binderBloc = nullptr;
  binder::StatusLabelCubit* statusLabels = nullptr;
  struct HostBinder {
    binder::BinderBloc* bloc = nullptr;
    binder::StatusLabelCubit* statusLabels = nullptr;
    std::shared_ptr<tags::TagsBloc> tags;
    std::shared_ptr<collections::CollectionsBloc> collections;
  };
  std::function<HostBinder(const QWidget* screen)> hostBinder;
  std::shared_ptr<projects::ProjectRepository> projects;
  std::shared_ptr<binder::AutoSnapshotService> autoSnapshots;
  // Goes to an application location; unset, the application's router.
  std::function<void(const QString&)> go;
  // Fills in what the binder panel needs beyond the screen's own inputs (trash, research).
  std::function<void(binder::BinderTreeInputs&)> completeBinderInputs;
  std::shared_ptr<EditorTimerSource> timers;  // unset: Qt timers
  // Where the assistant's edits find the screen's panes; unset, the locator's.
  std::shared_ptr<ai::AiEditCoordinator> aiEdits;
  // The application's reading and font settings (not closed by the screen); either may be unset.
  std::shared_ptr<settings::DyslexiaSettingsCubit> dyslexia;
  std::shared_ptr<FontCubit> fonts;
  // The writer's pinned app-bar actions (the run's one holder, not closed by the screen); may be unset.
  std::shared_ptr<editing::PinnedToolbarCubit> pinnedToolbar;
  // Navigation and project context (each may be unset): the look-ups of mirrored documents and the
  // planning lists, named routes (unset: the application's router), the design preview, whether the
  // assistant can be used (unset: not), the reading guide.
  database::AppDatabase* database = nullptr;
  std::function<void(const QString& routeName, const QMap<QString, QString>& parameters)> goNamed;
  // A fresh quick switcher for the screen (Ctrl+O); unset, the keys do nothing.
  std::function<std::shared_ptr<quick_switcher::QuickSwitcherCubit>()> quickSwitcher;
  std::shared_ptr<editing::EditorDesignPreferences> designPreferences;
  std::shared_ptr<workspace::DesignThemeRepository> designThemes;
  // Whether the assistant can be used: the writer's own provider is set up, or the hosted one is there.
  std::function<QFuture<bool>()> isAiConfigured;
  std::shared_ptr<settings::ReadingGuideSettingsCubit> readingGuide;
  std::shared_ptr<tutorials::TutorialCubit> tutorials;
  // Dialogs, references and launchers; an unset one leaves its entry doing nothing.
  std::shared_ptr<editing::NamedStylesRepository> namedStyles;
  std::shared_ptr<editing::EntityRefResolver> entityRefs;
  // Opens an entity's page; unset, the application's router.
  std::function<void(editing::EntityRefNavigationTarget, const QString& id)> openEntity;
  std::shared_ptr<comments::CommentsCubit> comments;
  std::shared_ptr<binder::SnapshotRepository> snapshots;
  // A fresh holder of the open document's tracked changes; unset, no marks and no controls.
  std::function<std::shared_ptr<collaboration::TrackChangesBloc>()> createTrackChangesBloc;
  // Told of a tracked change's decision, by its id, after the screen made it; either may be unset.
  std::function<void(const std::string& changeId)> acceptChange, rejectChange;
  // Tools that arrive later; unset, their entries do nothing.
  std::function<void(QWidget* context, const SaveAsTemplateArguments&)> showSaveAsTemplate;
  std::function<std::optional<std::string>()> signedInUserId;
  std::function<bool()> coEditingActive;  // active or connecting
  std::function<void(MutableDocument&, const std::string& documentId, Editor&, const std::string& userId)> startCoEditing;
  std::function<void()> endCoEditing;
  // After every content change the view reports, for the co-editing session.
  std::function<void()> coEditingContentChanged;
  // Other writers' presence over the document, the topmost layer; unset, none.
  BravaEditorLayerBuilderPtr presenceLayer;
  // The sentence being read aloud, after the other highlights; unset, none.
  BravaEditorLayerBuilderPtr readAloudLayer;
  // The screen's presence holder, shown as avatars in the app bar; it goes with the screen.
  std::shared_ptr<Cubit<collaboration::PresenceState>> presence;
  std::function<EditorDocumentRead(const std::string& documentId)> readDocument;
  std::function<void(const std::string& content, const std::string& documentId, const QString& title)> openQuickReference;
  // Read-through of a folder, and of a chosen set of documents.
  std::function<void(const std::string& folderId)> enterReadThrough;
  std::function<void(const std::vector<binder::DocumentEntity>& documents)> enterReadThroughWithDocuments;
  // Block cards' edit dialogs by block kind; a kind without one does nothing.
  BlockEditDialogs blockEditDialogs;
  // Copies a field-map block's new fields to its linked compendium entry;
  // the block kind is its class's short name ("Item", "Quest").
  std::function<void(const QString& entryId, const QString& blockKind, const BlockFields& fields)> syncToCompendium;
  // The stat block dialog over a block; answers how the edit went.
  std::function<void(const StatBlockEditRequest& request, std::function<void(StatBlockEditAnswer)> done)> editStatBlock;
  // The frame's neighbours (find bar, grammar, side panels of other features); any may be unset.
  EditorNeighbours neighbours;
  // Review and revisions: the snapshot store solo review reads and writes, and
  // the first-visit tutorials by id ("revisionMode"); either may be unset.
  std::function<void(QWidget*, const QString&)> showTutorialIfNeeded;
  // The writing checks' parts and the preference of the grammar notice; either may be unset.
  std::shared_ptr<EditorWritingChecks> writingChecks;
  std::shared_ptr<PreferenceStore> preferences;
  // The quick-insert catalogue's holder and views; unset, no menu and no button.
  std::shared_ptr<EditorQuickInsert> quickInsert;
  // A fresh comments holder for the screen; unset, the comments panel is not offered.
  std::function<std::shared_ptr<comments::CommentsCubit>()> createCommentsCubit;
  // The run's uploads that could not be synced (the root's holder, not closed by the screen); may be unset.
  std::shared_ptr<sync::SyncNotificationCubit> syncNotifications;
  // A fresh chat holder for the screen, closed with it, and the assistant's panels over it; either unset, no chat.
  std::function<std::shared_ptr<ai::AiChatBloc>()> createAiChatBloc;
  std::shared_ptr<AiChatPanelProvider> aiChatPanels;
  // The run's hosted budget (the root's holder, not closed by the screen) and the AI configuration
  // (the panel's width and first-use hint); either may be unset.
  std::shared_ptr<ai::AiBudgetCubit> aiBudget;
  std::shared_ptr<ai::AiConfigRepository> aiConfig;
  // Where the chat events of the screen and its panels go; unset, the holder's queue.
  std::function<void(std::shared_ptr<const ai::AiChatEvent>)> aiChatEvents;
  // Today's goal under the page and the writing-session recorder, fresh for the screen; unset, neither.
  std::function<std::shared_ptr<goals::DailyGoalCubit>()> createDailyGoalCubit;
  std::function<std::unique_ptr<goals::WritingSessionRecorder>()> createSessionRecorder;
};

}  // namespace tellwick::editor
