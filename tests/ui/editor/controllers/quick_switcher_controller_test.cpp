// The screen's quick switcher without the screen: one pop-up at a time, the
// keys handed back on every way out, and a choice told after the pop-up went.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "features/characters/domain/entities/character_entity.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/presentation/screens/controllers/quick_switcher_controller.h"
#include "features/quick_switcher/bloc/quick_switcher_cubit.h"
#include "features/quick_switcher/data/quick_switcher_service.h"
#include "features/quick_switcher/presentation/quick_switcher_dialog.h"

namespace tellwick::editor {
namespace {

// Runs the real switcher cubit and service over one made-up character, with fake timers in place
// of real waiting. A test shows the pop-up over the window, leaves it by key or by call, lets
// queued events run, and then reads what the open and returnFocus callbacks recorded. The
// controller is a member because the open callback asks it whether the pop-up is still shown. It
// is declared after the window and therefore destroyed before it.
class QuickSwitcherControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(900, 700);
    window.show();
  }
  // Only the character source is filled, so Mara with id c1 is what a search can find. The cubit
  // shares the fixture's timers, which lets a test move its time by hand.
  std::shared_ptr<quick_switcher::QuickSwitcherCubit> makeSwitcher() {
    quick_switcher::QuickSwitcherService::EntitySources sources;
    sources.characters = [](const std::string&) {
      characters::CharacterEntity mara;
      mara.id = "c1";
      mara.name = "Mara";
      return Result<std::vector<characters::CharacterEntity>, database::DatabaseError>(
          std::vector<characters::CharacterEntity>{mara});
    };
    return std::make_shared<quick_switcher::QuickSwitcherCubit>(
        std::make_shared<quick_switcher::QuickSwitcherService>(std::move(sources)), timers);
  }
  QuickSwitcherController::Inputs inputs(std::shared_ptr<quick_switcher::QuickSwitcherCubit> switcher) {
    return {.switcher = std::move(switcher),
            .binderState = [] { return nullptr; },
            .projectId = "p1",
            .open =
                [this](const quick_switcher::QuickSwitcherResult& result) {
                  // Told only once the pop-up is gone.
                  chosen.push_back(result.id + (controller && controller->isShown() ? "+shown" : ""));
                },
            .returnFocus = [this] { ++focusReturns; }};
  }
  // Several rounds, because handling one event can post another that a single pass might leave
  // queued.
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
  QWidget window;
  std::unique_ptr<QuickSwitcherController> controller;
  std::vector<std::string> chosen;
  int focusReturns = 0;
};

TEST_F(QuickSwitcherControllerTest, EachWayOutRemovesThePopUpClosesTheSearchAndGivesTheKeysBack) {
  enum class Out { choice, escape, dismiss };
  // Each way out gets a new switcher and controller, and the records are cleared, so the counts
  // belong to that turn alone.
  for (const Out out : {Out::choice, Out::escape, Out::dismiss}) {
    SCOPED_TRACE(int(out));
    auto switcher = makeSwitcher();
    controller = std::make_unique<QuickSwitcherController>(inputs(switcher));
    chosen.clear();
    focusReturns = 0;
    ASSERT_TRUE(controller->available());
    controller->show(ThemeData{}, &window);
    settle();
    quick_switcher::QuickSwitcherDialog* dialog = controller->dialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(switcher->state().isOpen);
    controller->show(ThemeData{}, &window);  // a second request keeps the one that is up
    EXPECT_EQ(controller->dialog(), dialog);
    switch (out) {
      case Out::choice:
        // The lower-case text matches Mara; once the fake time has moved and events have run, one
        // tile is left for Return to choose.
        QTest::keyClicks(dialog->searchField(), QStringLiteral("mar"));
        timers->advance(50);
        settle();
        ASSERT_EQ(dialog->tiles().size(), 1u);
        QTest::keyClick(dialog->searchField(), Qt::Key_Return);
        break;
      case Out::escape: QTest::keyClick(dialog->searchField(), Qt::Key_Escape); break;
      case Out::dismiss: controller->dismiss(); break;
    }
    settle();
    EXPECT_FALSE(controller->dialog());
    EXPECT_FALSE(controller->isShown());
    EXPECT_FALSE(switcher->state().isOpen);
    EXPECT_EQ(focusReturns, 1);
    // Only the choice reports an id; Escape and dismiss must leave the list empty, though they too
    // return the focus once.
    EXPECT_EQ(chosen, out == Out::choice ? std::vector<std::string>{"c1"} : std::vector<std::string>{});
    controller.reset();
  }
}

TEST_F(QuickSwitcherControllerTest, WithoutAHolderNothingShowsAndClosingDeletesAPopUpStillUp) {
  controller = std::make_unique<QuickSwitcherController>(inputs(nullptr));
  EXPECT_FALSE(controller->available());
  controller->show(ThemeData{}, &window);
  EXPECT_FALSE(controller->dialog());

  auto switcher = makeSwitcher();
  controller = std::make_unique<QuickSwitcherController>(inputs(switcher));
  controller->show(ThemeData{}, &window);
  // A QPointer turns null when its object is destroyed. No events run between close and the check,
  // so the dialog must be deleted within close and not by a posted delete.
  QPointer<quick_switcher::QuickSwitcherDialog> dialog = controller->dialog();
  ASSERT_TRUE(dialog);
  controller->close();
  EXPECT_FALSE(dialog);
  EXPECT_FALSE(controller->available());
  // Closing is final for this controller: a later show does nothing, although the switcher it was
  // given still exists.
  controller->show(ThemeData{}, &window);
  EXPECT_FALSE(controller->dialog());
}

}  // namespace
}  // namespace tellwick::editor
