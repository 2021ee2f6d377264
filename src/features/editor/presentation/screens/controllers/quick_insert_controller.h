#pragma once

// The screen's quick insert: the slash menu, the context an insert works on,
// choosing an item, and the layers over the main editor's stack (the menu's
// press-taking layer, the menu, the scrim of the expanded button, the button).
// Contract: without the catalogue's holder nothing opens and no layer is
// made. The layers follow the holder's state after each of its changes: the
// menu (with its layer) while it is open, the scrim while the button is
// expanded, the button once the catalogue has items for the project and
// layout. They show only while `splitShown` is false, stacked button over
// scrim over menu over layer; the folded button steps into the margin
// beside the text when it fits there, else hides while the caret lies under
// it. `escape` closes the open menu, or else folds the button. Closing the
// menu hands the keys back to the view one turn later. A chosen item closes
// the menu and runs on the view's context; a failed insert goes to
// `insertFailed`, never further. Focus mode folds the button and hides it.

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/quick_insert/domain/entities/quick_insert_context.h"
#include "features/quick_insert/domain/entities/quick_insert_item.h"

class QWidget;

namespace tellwick::editor {

class BravaEditorWidget;
struct EditorQuickInsert;

class QuickInsertController {
 public:
  // What the screen knows of the project when a menu, button or insert asks.
  struct Project {
    QString projectId;
    std::optional<projects::ProjectType> type;
    projects::WritingLayoutType layout = projects::WritingLayoutType::prose;
    std::optional<quick_insert::StatBlockSystem> statBlockSystem;
    std::shared_ptr<const std::vector<characters::CharacterEntity>> characters;
    std::shared_ptr<const std::vector<locations::LocationEntity>> locations;
  };
  struct Inputs {
    std::shared_ptr<EditorQuickInsert> quickInsert;
    // The prompts' host and the owner of deferred work: the controller's work ends with it.
    QWidget* host = nullptr;
    std::function<ThemeData()> theme;
    std::function<BravaEditorWidget*()> view;
    std::function<Project()> project;
    std::function<bool()> splitShown;
    std::function<bool()> focusModeShown;
    std::function<void(const QString& error)> insertFailed;
  };

  explicit QuickInsertController(Inputs inputs);
  ~QuickInsertController();
  QuickInsertController(const QuickInsertController&) = delete;
  QuickInsertController& operator=(const QuickInsertController&) = delete;

  // The layers go over `stack` and are placed again whenever it changes.
  void build(QWidget* stack);
  bool available() const;
  // The menu is open or the button expanded.
  bool isOpen() const;
  void openMenu();
  void closeMenu();
  void escape();
  void collapseFab();
  std::optional<quick_insert::QuickInsertContext> buildContext() const;
  void choose(const quick_insert::QuickInsertItem& item);
  void followFocusMode(bool on);
  void refreshLayers();
  void placeLayers();
  // The view scrolled: the button is placed again one turn later, once per turn.
  void viewScrolled();
  // The caret moved: the button steps aside.
  void caretMoved();

  QWidget* menu() const { return menu_; }
  QWidget* menuLayer() const { return menuLayer_; }
  QWidget* scrim() const { return scrim_; }
  QWidget* fab() const { return fab_; }

 private:
  projects::ProjectType projectType() const;
  std::optional<quick_insert::StatBlockSystem> menuSystem() const;
  void keepFocusInPage();
  bool caretUnderFab() const;
  // Whether any line's text, or a block, lies under the folded button's circle.
  bool textUnderFab() const;
  // The folded button's main circle in the editor area.
  QRect foldedFabCircle() const;
  std::optional<int> textColumnRight() const;
  BravaEditorWidget* view() const;

  Inputs inputs_;
  QPointer<QWidget> stack_;
  QPointer<QWidget> menu_;
  QPointer<QWidget> menuLayer_;
  QPointer<QWidget> scrim_;
  QPointer<QWidget> fab_;
  bool placePending_ = false;
  // The dialogs insert actions ask through, over the host.
  std::shared_ptr<quick_insert::QuickInsertPrompts> prompts_;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace tellwick::editor
