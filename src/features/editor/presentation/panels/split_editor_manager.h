#pragma once

// The split editor: a second document of the project beside (or below) the
// screen's own. The secondary document is watched in the database; chapters,
// scenes, notes and folders are edited there through an editor holder of
// their own, every other kind is read, and research files show in their
// viewers. Letting go of an edited document (another one chosen, the pane
// cleared or closed) waits for its save first, at most 10 seconds.

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/editor/data/editor_action_registry.h"
#include "core/theme/theme_data.h"
#include "features/documents/domain/document_entity.h"
#include "features/binder/domain/document_tree_node.h"
#include "features/editor/bloc/editor_state.h"
#include "features/editor/presentation/controllers/editor_controller.h"
#include "features/editor/presentation/panels/split_editor_view.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/state/state_holder.h"
#include "platform/stream/stream.h"

class QDialog;
class QLabel;
class QStackedWidget;
class QToolButton;

namespace tellwick {
class TimerSource;
using EditorTimerSource = TimerSource;
class FontCubit;
}

namespace tellwick::ai {
class AiEditCoordinator;
}

namespace tellwick::binder {
class BinderBloc;
}

namespace tellwick::database {
class AppDatabase;
struct DocumentEntry;
}

namespace tellwick::editing {
class EditorBloc;
}

namespace tellwick::research {
class ResearchFileStorage;
}

namespace tellwick::settings {
class DyslexiaSettingsCubit;
}

namespace tellwick::editor {

class EditorPageContainer;
class SaveIndicator;

using ActivePane = editing::ActivePane;

inline constexpr int kSecondarySaveBoundMs = 10000;

// A research file's stored path, made absolute: only a relative path that,
// links followed, names a regular file inside the project's research folder.
// None for anything else.
std::optional<QString> resolveResearchFilePath(const research::ResearchFileStorage& storage, const QString& projectId,
                                               const QString& storedPath);

// Calls `done` once the holder is no longer saving, or when `boundMs` have
// passed; at once when it is not saving now.
void whenEditorSaved(const std::shared_ptr<StateHolder<editing::EditorState>>& holder, int boundMs,
                     std::function<void()> done);

struct SplitEditorServices {
  database::AppDatabase* database = nullptr;
  // A fresh holder for an edited secondary document.
  std::function<std::shared_ptr<editing::EditorBloc>()> createEditorBloc;
  binder::BinderBloc* binderBloc = nullptr;
  std::shared_ptr<ai::AiEditCoordinator> aiEdits;
  std::shared_ptr<research::ResearchFileStorage> researchFiles;
  std::shared_ptr<settings::DyslexiaSettingsCubit> dyslexia;  // may be unset
  std::shared_ptr<FontCubit> fonts;                           // may be unset
  // Shows a short message to the writer.
  std::function<void(const QString&)> notify;
  int saveBoundMs = kSecondarySaveBoundMs;
  std::shared_ptr<EditorTimerSource> timers;  // the save mark's; unset: Qt timers
};

struct SplitEditorInputs {
  QString projectId;
  QString primaryDocumentId;
  // The screen's own editor pane, shown first; handed back by releasePrimary().
  QWidget* primaryView = nullptr;
  std::function<void()> onClose;
  std::function<void(ActivePane)> onActivePane;
  std::optional<QString> fontFamily;  // the screen's writing font
  std::optional<workspace::DesignTheme> designTheme;
  bool primaryEntityHighlight = true;
  ThemeData theme;
  // "Touch gestures", which the read-only pane follows.
  QString touchProfile = QStringLiteral("android");
};

struct SplitEditorManagerState {
  SplitOrientation orientation = SplitOrientation::horizontal;
  std::optional<QString> secondaryDocumentId;
  std::optional<QString> title;
  std::optional<std::string> content;
  bool loading = false;
  bool isResearchFile = false;
  std::optional<QString> mediaType;
  // Absolute; empty when the stored path was refused.
  std::optional<QString> filePath;
  bool editable = false;
  std::optional<QString> metadataFontFamily;
};

class SplitEditorManager : public QWidget {
  Q_OBJECT

 public:
  SplitEditorManager(SplitEditorInputs inputs, SplitEditorServices services, QWidget* parent = nullptr);
  ~SplitEditorManager() override;

  // False (and "Document already open in the primary pane") for the primary
  // document; true once the new document is being watched.
  bool loadSecondaryDocument(const QString& documentId);
  // Empties the pane; `done` runs once the previous document's save is over.
  void clearSecondaryDocument(std::function<void()> done = {});
  void changeSplitOrientation(SplitOrientation orientation);
  // The screen's save command while the secondary pane is the active one.
  bool saveSecondary();
  // The screen's pane moved to another document: that one is refused from now on.
  void setPrimaryDocumentId(const QString& documentId) { inputs_.primaryDocumentId = documentId; }
  // The screen's design preview changed: the second pane's page and view follow (none: no theme).
  void setDesignTheme(std::optional<workspace::DesignTheme> theme);
  // Hands the primary view back to the screen (unparented).
  QWidget* releasePrimary();

  const SplitEditorManagerState& state() const { return state_; }
  bool isSecondaryEditable() const { return state_.editable; }
  const std::shared_ptr<editing::EditorBloc>& secondaryEditor() const { return secondaryEditor_; }
  EditorController& secondaryController() { return secondaryController_; }
  std::optional<ActivePane> activePane() const { return activePane_; }

  static bool isEditableInSecondaryPane(binder::DocumentType type);
  static bool isEditableInSecondaryPane(const std::string& storedType);
  // The picker's rows: the binder's documents in order, without folders and the primary one.
  static std::vector<binder::DocumentEntity> pickerCandidates(const binder::DocumentList& documents,
                                                              const QString& primaryDocumentId);
  static QString typeIcon(binder::DocumentType type);

  void showSecondaryDocumentPicker();
  QDialog* picker() const { return picker_; }

  // For the screen and tests.
  SplitEditorView* view() const { return view_; }
  QLabel* headerTitle() const { return headerTitle_; }
  QLabel* headerBadge() const { return headerBadge_; }
  QToolButton* changeDocumentButton() const { return changeDocument_; }
  // "", "error", "saving", "unsaved" or "saved".
  QString saveMarkState() const { return saveMarkState_; }
  bool showsSaveMark() const;
  // "loading", "research", "editable", "readOnly" or "empty".
  QString contentKind() const { return contentKind_; }
  QWidget* contentView() const { return contentView_; }

 signals:
  void secondaryDocumentChanged();

 private:
  void startWatching(const QString& documentId);
  void onRow(const std::optional<database::DocumentEntry>& row);
  void disposeSecondaryBloc(std::function<void()> then);
  void onSecondaryState(const editing::EditorState& state);
  void refreshHeader();
  void refreshContent();
  void refreshSaveMark();
  QWidget* buildContent(const QString& kind);
  QWidget* buildResearchViewer();
  QWidget* buildEditableView(const editing::EditorLoaded& loaded);
  QWidget* buildReadOnlyView();
  EditorPageContainer* pageFor(QWidget* editorView);
  std::optional<QColor> readingTint() const;
  void onFocusChanged(QWidget* now);

  SplitEditorInputs inputs_;
  SplitEditorServices services_;
  SplitEditorManagerState state_;
  Subscription watch_;
  Subscription secondaryStateWatch_;
  QMetaObject::Connection focusWatch_;
  std::shared_ptr<editing::EditorBloc> secondaryEditor_;
  EditorController secondaryController_;
  std::optional<ActivePane> activePane_;
  // Bumped by every load and clear, so late rows and reads of a previous document are dropped.
  int generation_ = 0;
  std::string lastReportedContent_;

  SplitEditorView* view_ = nullptr;
  QWidget* primaryScope_ = nullptr;
  QWidget* secondaryScope_ = nullptr;
  QWidget* header_ = nullptr;
  QLabel* headerIcon_ = nullptr;
  QLabel* headerTitle_ = nullptr;
  QLabel* headerBadge_ = nullptr;
  SaveIndicator* saveMark_ = nullptr;
  QToolButton* changeDocument_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QPointer<QWidget> contentView_;
  QString contentKind_;
  QString contentKey_;
  QString saveMarkState_;
  QPointer<QDialog> picker_;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace tellwick::editor
