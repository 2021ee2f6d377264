// Quick insert without the screen: which layers the holder's state makes
// and shows, how Escape steps back, and where a failed insert goes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QStackedWidget>

#include <stdexcept>

#include "features/editor/presentation/screens/controllers/quick_insert_controller.h"
#include "features/editor/presentation/screens/editor_quick_insert.h"
#include "features/editor/presentation/view/brava_editor_widget.h"

namespace tellwick::editor {
namespace {

// Stands in for the quick insert state holder, so that a test sets menu and button directly and
// watches the controller follow. Each change goes through set, which stores both flags and then
// calls the listener; the controller answers by making or removing its layers on the stack. Calls
// in the other direction, such as openMenu or escape, end up in the same flags, where the tests
// read them back. The view and the split are fixture fields read through lambdas, so they can
// change after the controller was built.
class FakeHolder : public QuickInsertHolder {
 public:
  bool isMenuOpen() const override { return menuOpen; }
  bool isFabExpanded() const override { return expanded; }
  void openMenu(projects::ProjectType type, projects::WritingLayoutType layout,
                std::optional<quick_insert::StatBlockSystem> system) override {
    // Records the request before the listener runs, so a test can count the requests and check
    // what each one carried.
    opened.push_back({type, layout, system});
    set(true, expanded);
  }
  void closeMenu() override { set(false, expanded); }
  void toggleFab() override { set(menuOpen, !expanded); }
  void collapseFab() override { set(menuOpen, false); }
  void setListener(std::function<void()> changed) override { listener = std::move(changed); }
  void set(bool menu, bool fab) {
    menuOpen = menu;
    expanded = fab;
    // Called after both flags are stored, so the listener sees them together. It is also called
    // when neither flag changed, which lets a test apply a new split value by setting the same
    // flags again.
    if (listener) listener();
  }

  struct Opened {
    projects::ProjectType type;
    projects::WritingLayoutType layout;
    std::optional<quick_insert::StatBlockSystem> system;
  };
  bool menuOpen = false, expanded = false;
  std::vector<Opened> opened;
  std::function<void()> listener;
};

class QuickInsertControllerTest : public ::testing::Test {
 protected:
  QuickInsertControllerTest() {
    quick->holder = holder;
    quick->fabDefaults = [](projects::ProjectType, projects::WritingLayoutType) {
      quick_insert::QuickInsertItem item;
      item.id = QStringLiteral("scene");
      return std::vector<quick_insert::QuickInsertItem>{item};
    };
    // Plain widgets replace the real menu and button, since the tests look at presence, stacking
    // and visibility, not content. The parent passed in owns them.
    quick->buildMenu = [](auto, auto, auto, QWidget* parent) { return new QWidget(parent); };
    quick->buildFab = [](const auto&, auto, auto, QWidget* parent) { return new QWidget(parent); };
    stack.resize(800, 600);
  }
  QuickInsertController::Inputs inputs() {
    return QuickInsertController::Inputs{
        .quickInsert = quick,
        .host = &stack,
        .view = [this]() -> BravaEditorWidget* { return view; },
        .project = [] { return QuickInsertController::Project{.layout = projects::WritingLayoutType::screenplay}; },
        .splitShown = [this] { return split; },
        .insertFailed = [this](const QString& error) { failures.push_back(error); },
    };
  }
  // Qt paints siblings in the order of the parent's child list, so a later index means further up.
  // Both widgets must share a parent, or the two positions do not compare.
  static bool above(QWidget* upper, QWidget* lower) {
    const QObjectList& order = upper->parentWidget()->children();
    return order.indexOf(upper) > order.indexOf(lower);
  }

  std::shared_ptr<FakeHolder> holder = std::make_shared<FakeHolder>();
  std::shared_ptr<EditorQuickInsert> quick = std::make_shared<EditorQuickInsert>();
  QWidget stack;
  BravaEditorWidget* view = nullptr;
  bool split = false;
  std::vector<QString> failures;
};

TEST_F(QuickInsertControllerTest, TheHoldersStateMakesTheLayersAndTheSplitHidesThem) {
  QuickInsertController controller(inputs());
  controller.build(&stack);
  // isVisible is true only when the ancestors are shown too, so without this the visibility checks
  // below would fail for every case without a split.
  stack.show();
  struct Case {
    bool menuOpen, expanded, split;
  };
  for (const Case c : {Case{false, false, false}, Case{true, false, false}, Case{true, true, false},
                       Case{false, true, false}, Case{true, true, true}, Case{false, false, true}}) {
    SCOPED_TRACE(::testing::Message() << "menu " << c.menuOpen << ", expanded " << c.expanded << ", split " << c.split);
    // Set before the holder changes, because the holder's listener is what makes the controller
    // look at the split again.
    split = c.split;
    holder->set(c.menuOpen, c.expanded);
    // The split hides the layers but does not remove them: with menu, button and split all true,
    // the menu and scrim still exist and isOpen stays true, while the menu and button are not
    // visible.
    EXPECT_EQ(controller.menu() != nullptr, c.menuOpen);
    EXPECT_EQ(controller.menuLayer() != nullptr, c.menuOpen);
    EXPECT_EQ(controller.scrim() != nullptr, c.expanded);
    ASSERT_NE(controller.fab(), nullptr);
    EXPECT_EQ(controller.fab()->isVisible(), !c.split);
    if (controller.menu()) {
      EXPECT_EQ(controller.menu()->isVisible(), !c.split);
      EXPECT_EQ(controller.menuLayer()->geometry(), stack.rect());
      EXPECT_TRUE(above(controller.menu(), controller.menuLayer()));
      EXPECT_TRUE(above(controller.fab(), controller.menu()));
    }
    if (controller.scrim()) {
      EXPECT_EQ(controller.scrim()->geometry(), stack.rect());
      EXPECT_TRUE(above(controller.fab(), controller.scrim()));
    }
    EXPECT_EQ(controller.isOpen(), c.menuOpen || c.expanded);
  }
}

TEST_F(QuickInsertControllerTest, EscapeClosesTheMenuFirstThenFoldsTheButton) {
  QuickInsertController controller(inputs());
  controller.build(&stack);
  // The button is unfolded first so that both are open; the first Escape must then leave expanded
  // true and the second one clears it.
  holder->set(false, true);
  controller.openMenu();
  controller.openMenu();  // open already: not asked twice
  ASSERT_EQ(holder->opened.size(), 1u);
  // No project type reads as a general project, no system as the default one.
  EXPECT_EQ(holder->opened[0].type, projects::ProjectType::general);
  EXPECT_EQ(holder->opened[0].layout, projects::WritingLayoutType::screenplay);
  EXPECT_EQ(holder->opened[0].system, quick_insert::StatBlockSystem::qob);
  controller.escape();
  EXPECT_FALSE(holder->menuOpen);
  EXPECT_TRUE(holder->expanded);
  controller.escape();
  EXPECT_FALSE(holder->expanded);
  EXPECT_FALSE(controller.isOpen());
}

TEST_F(QuickInsertControllerTest, AnInsertRunsOnTheViewAndItsFailureIsReported) {
  QuickInsertController controller(inputs());
  controller.build(&stack);
  int inserts = 0;
  quick_insert::QuickInsertItem item;
  item.onInsert = [&](const quick_insert::QuickInsertContext& context) -> QFuture<void> {
    ++inserts;
    EXPECT_NE(context.editor, nullptr);
    // Thrown before any future is returned, so the failure reaches the controller as an exception
    // from the call itself; its text is what insertFailed receives.
    throw std::runtime_error("broken");
  };
  // No view: nothing runs.
  controller.choose(item);
  EXPECT_EQ(inserts, 0);
  EXPECT_FALSE(controller.buildContext());

  BravaEditorWidgetInputs in;
  in.content = "Text";
  BravaEditorWidget shown(in);
  view = &shown;
  // Opens the menu so that the check after choose shows it closing even when the insert fails.
  holder->set(true, false);
  controller.choose(item);
  EXPECT_EQ(inserts, 1);
  EXPECT_FALSE(holder->menuOpen);
  EXPECT_EQ(failures, std::vector<QString>{QStringLiteral("broken")});
  // The widget is a local declared after the controller and so destroyed before it; clearing the
  // pointer keeps the view lambda from handing out a dead widget.
  view = nullptr;
}

}  // namespace
}  // namespace tellwick::editor
