#pragma once

// The editor's top bar: the binder button, the open document's title with its
// save status, find and replace, save, the AI chat and cross-reference
// buttons, and the more-options menu, the editor's main menu. It keeps no
// state of its own: the screen hands it its flags on each change, and every
// menu entry reports its id to one callback.

#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/collaboration/bloc/presence_cubit.h"
#include "features/documents/domain/document_type.h"
#include "features/editor/presentation/panels/editor_neighbours.h"
#include "features/editor/presentation/panels/save_indicator.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "features/documents/domain/project_type.h"

class QLabel;
class QMenu;
class QToolButton;

namespace tellwick {
class IconButton;
}

namespace tellwick::collaboration {
class CollaboratorAvatars;
}

namespace tellwick::editing {
class PinnedToolbarCubit;
class RevisionModeCubit;
}

namespace tellwick::settings {
class DyslexiaSettingsCubit;
class ReadingGuideSettingsCubit;
}

namespace tellwick::editor {

struct EditorAppBarInputs {
  bool isCompactLayout = false;
  std::optional<std::string> documentId;
  bool isBinderVisible = true;
  bool isSplitView = false;
  bool showAnnotationsPanel = false;
  bool showComments = false;
  bool showScratchpad = false;
  bool showCrossReferences = false;
  bool showBookmarks = false;
  bool showAiChat = false;
  bool isAiConfigured = false;
  bool showStyleAnalysis = false;
  bool showSceneNavigator = false;
  bool showSceneNumbers = false;
  bool showDialogueStats = false;
  bool isReadThrough = false;
  bool isBionicPreview = false;
  exporting::WritingLayoutType writingLayoutType = exporting::WritingLayoutType::prose;
  bool isSmartTypeInProse = false;
  std::optional<projects::ProjectType> projectType;
  std::vector<QString> pinnedActionIds;
  // The actions whose features this screen does not have (menu ids, and "find" for the find button):
  // their buttons, menu entries and pinned places are absent, and the customization lists them disabled.
  QSet<QString> absentActions;
  // "customize_toolbar" opens the bar's own dialog over it; unset, the entry does nothing.
  std::shared_ptr<editing::PinnedToolbarCubit> pinnedToolbar;

  // Read when the menu opens and when the pinned buttons are drawn; any may be unset (off).
  std::shared_ptr<settings::ReadingGuideSettingsCubit> readingGuide;
  std::shared_ptr<settings::DyslexiaSettingsCubit> dyslexia;
  std::shared_ptr<editing::RevisionModeCubit> revisionMode;
  std::function<int()> unresolvedCommentCount;
  EditorNeighbours neighbours;
  // The screen's presence holder: the other writers in the document show as avatars before the
  // buttons, following its states; unset, none.
  std::shared_ptr<Cubit<collaboration::PresenceState>> presence;

  std::function<void()> onToggleBinder;
  std::function<void()> onOpenBinderDrawer;
  std::function<void()> onShowBinderSheet;
  std::function<void(bool findBarOpen)> onToggleFindReplace;
  std::function<void()> onSave;
  std::function<void()> onToggleCrossReferences;
  std::function<void()> onShowCrossReferencesSheet;
  std::function<void(const QString&)> onMenuAction;
  std::function<void()> onEditProperties;
  std::function<void()> onShowDocumentSwitcher;
};

// What the bar reads of the open document; none while nothing is loaded.
struct EditorAppBarDocument {
  QString title;
  binder::DocumentType type = binder::DocumentType::chapter;
  bool hasUnsavedChanges = false;
  bool focusModeEnabled = false;
  SaveStatus saveStatus = SaveStatus::saved;
  std::optional<QString> saveErrorMessage{};
};

// One row of the more-options menu as it is built when the menu opens.
struct EditorMenuEntry {
  enum class Kind { item, caption, divider };
  Kind kind = Kind::item;
  QString id;
  QString label;  // the caption's text for a caption
  QString secondLine;
  QString icon;  // a Material icon name; "_outlined" asks for the outlined form
  QColor iconColor;  // invalid: the default colour
  bool spinner = false;  // a busy spinner in place of the icon
  bool enabled = true;
  bool pinMark = false;
  bool checkMark = false;
};

// The icon a document type is shown with in the title chip and the switcher.
QString editorDocumentTypeIcon(binder::DocumentType type);

class EditorAppBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 56;

  EditorAppBar(const ThemeData& theme, EditorAppBarInputs inputs, std::shared_ptr<EditorTimerSource> timers = nullptr,
               QWidget* parent = nullptr);

  void setInputs(EditorAppBarInputs inputs);
  // Another look: the bar, its buttons, the save status and the title area repaint in it.
  void setTheme(const ThemeData& theme);
  const EditorAppBarInputs& inputs() const { return inputs_; }
  void setDocument(const std::optional<EditorAppBarDocument>& document);
  void setFindBarOpen(bool open);

  // The menu as it would be built now, from the inputs and the state holders of this moment.
  std::vector<EditorMenuEntry> menuEntries() const;
  // The entries' ids, with "" for dividers and captions.
  QStringList menuEntryIds() const;
  QMenu* buildMenu(QWidget* parent);
  // How many pinned buttons the window's width allows: 2, 3 or 6.
  int pinnedLimit() const;

  IconButton* binderButton() const { return binder_; }
  QLabel* titleLabel() const { return title_; }
  SaveIndicator* saveIndicator() const { return saveIndicator_; }
  IconButton* findButton() const { return find_; }
  IconButton* saveButton() const { return save_; }
  IconButton* moreButton() const { return more_; }
  IconButton* aiButton() const { return ai_; }
  IconButton* crossReferenceButton() const { return crossRef_; }
  collaboration::CollaboratorAvatars* collaboratorAvatars() const { return avatars_; }
  // The title chip of wide windows (the switcher's anchor); the plain title otherwise.
  QWidget* titleArea() const;
  // The pinned buttons shown now, in the pinned order: applicable ids only, up to the limit.
  std::vector<IconButton*> pinnedButtons() const;

  // How often the title area (title, chip, save indicator), the save button and the find button were
  // updated: only when what they show changes, not on every rebuild of the screen.
  int titleAreaBuilds() const { return titleAreaBuilds_; }
  int saveButtonBuilds() const { return saveButtonBuilds_; }
  int findButtonBuilds() const { return findButtonBuilds_; }

  QSize sizeHint() const override;

 signals:
  // Every id reported to onMenuAction, as it is reported.
  void menuActionChosen(const QString& id);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void refreshTitleArea();
  void refreshPinned();
  void followPresence();
  void openCustomization();
  void report(const QString& id);
  // The pinned-button toggle map of the moment.
  bool actionOn(const QString& id) const;

  ThemeData theme_;
  EditorAppBarInputs inputs_;
  std::optional<EditorAppBarDocument> document_;
  bool findBarOpen_ = false;
  IconButton* binder_ = nullptr;
  QWidget* titleChip_ = nullptr;
  QLabel* titleIcon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* titleArrow_ = nullptr;
  SaveIndicator* saveIndicator_ = nullptr;
  IconButton* find_ = nullptr;
  IconButton* save_ = nullptr;
  IconButton* ai_ = nullptr;
  IconButton* crossRef_ = nullptr;
  IconButton* more_ = nullptr;
  collaboration::CollaboratorAvatars* avatars_ = nullptr;
  // The presence holder the avatars follow now, and the listening to it.
  const void* followedPresence_ = nullptr;
  Subscription presenceSubscription_;
  // Pinned buttons: a pool reused across rebuilds, one per place shown.
  QWidget* pinnedHost_ = nullptr;
  std::vector<IconButton*> pinnedPool_;
  std::vector<QString> pinnedShown_;
  // What the title area and the save button were last updated for.
  struct TitleAreaKey {
    bool loaded = false, compact = false;
    QString title;
    binder::DocumentType type = binder::DocumentType::chapter;
    SaveStatus saveStatus = SaveStatus::saved;
    std::optional<QString> saveErrorMessage;
    friend bool operator==(const TitleAreaKey&, const TitleAreaKey&) = default;
  };
  struct SaveButtonKey {
    bool loaded = false, unsaved = false, saving = false;
    friend bool operator==(const SaveButtonKey&, const SaveButtonKey&) = default;
  };
  TitleAreaKey titleAreaKey_;
  SaveButtonKey saveButtonKey_;
  int titleAreaBuilds_ = 0;
  bool titleAreaStale_ = false;
  int saveButtonBuilds_ = 0;
  bool findButtonOpen_ = false;
  int findButtonBuilds_ = 0;
};

}  // namespace tellwick::editor
