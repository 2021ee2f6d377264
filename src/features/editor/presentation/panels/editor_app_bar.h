#pragma once

// The editor's top bar: the binder button, the open document's title with its
// save status, find and replace, save, the AI chat and cross-reference
// buttons, and the more-options menu, the editor's main menu. It keeps no
// state of its own: the screen hands it its flags on each change, and every
// menu entry reports its id to one callback.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/editor/presentation/panels/save_indicator.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "features/projects/domain/project_type.h"

class QLabel;
class QMenu;
class QToolButton;

namespace tellwick {
class IconButton;
}

namespace tellwick::editing {
class PinnedToolbarCubit;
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
  // "customize_toolbar" opens the bar's own dialog over it; unset, the entry is reported like others.
  std::shared_ptr<editing::PinnedToolbarCubit> pinnedToolbar;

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
  bool hasUnsavedChanges = false;
  bool focusModeEnabled = false;
  SaveStatus saveStatus = SaveStatus::saved;
  std::optional<QString> saveErrorMessage{};
};

class EditorAppBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 56;

  EditorAppBar(const ThemeData& theme, EditorAppBarInputs inputs, std::shared_ptr<EditorTimerSource> timers = nullptr,
               QWidget* parent = nullptr);

  void setInputs(EditorAppBarInputs inputs);
  const EditorAppBarInputs& inputs() const { return inputs_; }
  void setDocument(const std::optional<EditorAppBarDocument>& document);
  void setFindBarOpen(bool open);

  // The menu's entries as they would be built now: ids, with "" for dividers and captions.
  QStringList menuEntryIds() const;
  QMenu* buildMenu(QWidget* parent) const;

  IconButton* binderButton() const { return binder_; }
  QLabel* titleLabel() const { return title_; }
  SaveIndicator* saveIndicator() const { return saveIndicator_; }
  IconButton* findButton() const { return find_; }
  IconButton* saveButton() const { return save_; }
  IconButton* moreButton() const { return more_; }
  // The pinned actions' buttons, in the pinned order, unknown ids left out.
  const std::vector<IconButton*>& pinnedButtons() const { return pinned_; }

  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void refreshPinned();

  ThemeData theme_;
  EditorAppBarInputs inputs_;
  std::optional<EditorAppBarDocument> document_;
  bool findBarOpen_ = false;
  IconButton* binder_ = nullptr;
  QLabel* title_ = nullptr;
  SaveIndicator* saveIndicator_ = nullptr;
  IconButton* find_ = nullptr;
  IconButton* save_ = nullptr;
  IconButton* ai_ = nullptr;
  IconButton* crossRef_ = nullptr;
  IconButton* more_ = nullptr;
  // Pinned actions: rebuilt only when the ids change.
  QWidget* pinnedHost_ = nullptr;
  std::vector<QString> pinnedIds_;
  std::vector<IconButton*> pinned_;
};

}  // namespace tellwick::editor
