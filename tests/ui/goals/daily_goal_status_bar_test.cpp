/*
 * Tests the daily goal line first through the free functions that turn a state into a colour and a
 * text, then through the widget itself. For the widget, a goal row is stored, a real cubit loads
 * it through the real repository, and the bar follows the cubit's states. Word counts go in
 * through the cubit, and time moves only when the fake timers are advanced. After loading or
 * advancing, settle() must run before the bar is read.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <string>

#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/utils/eink_helpers.h"
#include "features/editor/fake_editor_timers.h"
#include "features/goals/bloc/daily_goal_cubit.h"
#include "features/goals/presentation/daily_goal_status_bar.h"
#include "core/widgets/elided_label.h"

namespace tellwick::goals {
namespace {

const QColor kGreen(0x4C, 0xAF, 0x50);
const QColor kOrange(0xFF, 0x98, 0x00);

// The colour follows written / target: 200 / 500 = 0.4 stays primary, 250 / 500 = 0.5 is already
// orange and 375 / 500 = 0.75 is already green. Two cases sit right on a boundary, so a change
// from "at least" to "more than" would fail. Pages are counted in words, so 620 of 1000 words
// reads as 2 of 4 pages. A negative count keeps its sign.
TEST(DailyGoalTextTest, ColoursAndTextsFollowTheShareReached) {
  const ColorScheme scheme = AppTheme::lightTheme().colorScheme;
  struct Case {
    GoalMetric metric;
    std::int64_t target, written;
    DailyGoalStatus status;
    QColor colour;
    const char* text;
  };
  const Case cases[] = {
      {GoalMetric::words, 500, 200, DailyGoalStatus::active, scheme.primary, "200 / 500 words today"},
      {GoalMetric::words, 500, 250, DailyGoalStatus::active, kOrange, "250 / 500 words today"},
      {GoalMetric::words, 500, 375, DailyGoalStatus::active, kGreen, "375 / 500 words today"},
      {GoalMetric::words, 500, 550, DailyGoalStatus::achieved, kGreen, "Goal reached!"},
      {GoalMetric::pages, 1000, 620, DailyGoalStatus::active, kOrange, "2 / 4 pages today"},
      {GoalMetric::custom, 10, -3, DailyGoalStatus::active, scheme.primary, "-3 / 10 units today"},
      {GoalMetric::scenes, 4, 1, DailyGoalStatus::active, scheme.primary, "1 / 4 scenes today"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GoalEntity goal;
    goal.metric = c.metric;
    goal.targetWords = c.target;
    const DailyGoalState state{.status = c.status, .goal = goal, .effectiveWordsWritten = c.written};
    EXPECT_EQ(dailyGoalProgressColor(state, scheme), c.colour);
    EXPECT_EQ(dailyGoalText(state), QString::fromUtf8(c.text));
  }
}

class DailyGoalStatusBarTest : public tellwick::testing::DatabaseTest {
 protected:
  // The tables must exist before the goal is inserted. The stored counts give 1200 - 1000 = 200
  // words written, which is where "200 / 500" comes from once the goal is loaded.
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().goals());
    createTable(db().documentsTable());
    timers_ = std::make_shared<editing::FakeEditorTimers>();
    cubit_ = std::make_shared<DailyGoalCubit>(std::make_shared<GoalRepositoryImpl>(db()), timers_);
    database::GoalsCompanion c;
    c.id = std::string("g");
    c.projectId = std::string("p");
    c.type = std::string("daily");
    c.targetWords = 500;
    c.startingWords = 1000;
    c.currentWords = 1200;
    c.startDate = DateTime::utc(2024, 3, 5);
    c.createdAt = c.updatedAt = DateTime::utc(2024, 3, 5, 9);
    ASSERT_TRUE(db().goals().insert(c).ok());
  }
  // Goes from user to used: the bar holds the cubit, and the cubit's repository works on the
  // database, which closes last.
  void TearDown() override {
    bar_.reset();
    cubit_.reset();
    DatabaseTest::TearDown();
  }
  // Runs several rounds because handling one event can post another.
  static void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  }
  // Without a parent, bar_ is the only owner. With one, the parent deletes the bar as well, so the
  // test must give up bar_ before the fixture resets it.
  void makeBar(QWidget* parent = nullptr) {
    bar_ = std::make_unique<DailyGoalStatusBar>(cubit_, [this] { ++taps_; }, AppTheme::lightTheme(), parent);
  }

  std::shared_ptr<editing::FakeEditorTimers> timers_;
  std::shared_ptr<DailyGoalCubit> cubit_;
  std::unique_ptr<DailyGoalStatusBar> bar_;
  int taps_ = 0;
};

TEST_F(DailyGoalStatusBarTest, TheBarFollowsTheTrackerUntilTheReachedGoalIsSaved) {
  makeBar();
  EXPECT_FALSE(bar_->isShowingGoal());
  // With no goal to show, the bar takes no room in the layout.
  EXPECT_EQ(bar_->height(), 0);
  cubit_->loadForProject("p");
  settle();
  ASSERT_TRUE(bar_->isShowingGoal());
  EXPECT_EQ(bar_->height(), DailyGoalStatusBar::kHeight);
  EXPECT_EQ(bar_->text(), "200 / 500 words today");
  EXPECT_EQ(bar_->progressColor(), AppTheme::lightTheme().colorScheme.primary);
  EXPECT_DOUBLE_EQ(bar_->targetProgress(), 0.4);
  EXPECT_FALSE(bar_->isTextBold());

  // The first count after loading only sets the baseline. The second adds 3350 - 3000 = 350 to the
  // 200 already written, and 550 passes the target of 500.
  cubit_->updateWordCount(3000);
  cubit_->updateWordCount(3350);
  EXPECT_EQ(bar_->text(), "Goal reached!");
  EXPECT_TRUE(bar_->isTextBold());
  EXPECT_EQ(bar_->progressColor(), kGreen);

  QTest::mouseClick(bar_.get(), Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(taps_, 1);

  // Fires the pending timer without a real wait. The reached goal is then saved, and the bar
  // closes.
  timers_->advance(2000);
  settle();
  EXPECT_FALSE(bar_->isShowingGoal());
  EXPECT_EQ(bar_->height(), 0);
}

TEST_F(DailyGoalStatusBarTest, MotionIsInstantUnderEinkLooksAndAnimatedOtherwise) {
  // A local window deletes its children as the test body ends, which is before TearDown() runs.
  QWidget window;
  window.resize(600, 100);
  makeBar(&window);
  bar_->setGeometry(0, 0, 600, 32);
  window.show();
  cubit_->loadForProject("p");
  settle();
  ASSERT_TRUE(bar_->isShowingGoal());
  // Shown for the first time, the line grows from 0.
  EXPECT_DOUBLE_EQ(bar_->targetProgress(), 0.4);
  // The target value jumps at once while the drawn value is still on its way there.
  EXPECT_LT(bar_->drawnProgress(), 0.4);

  // Set on the window, not on the bar, so the bar has to pick the look up from its parent.
  setThemeExtension(&window, TellwickThemeExtension{.isEink = true});
  cubit_->updateWordCount(3000);
  cubit_->updateWordCount(3100);
  // The baseline is 3000 again, so 200 + 100 = 300 words of 500 gives 0.6. Under e-ink the drawn
  // value must match at once, without any event handling in between.
  EXPECT_DOUBLE_EQ(bar_->targetProgress(), 0.6);
  EXPECT_DOUBLE_EQ(bar_->drawnProgress(), 0.6);
  EXPECT_EQ(bar_->progressColor(), kOrange);
  // The text keeps its whole width beside the line.
  QCoreApplication::processEvents();
  const auto* label = bar_->findChild<projects::ElidedLabel*>();
  ASSERT_TRUE(label);
  EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
  EXPECT_FALSE(label->isElided());
  bar_.release();  // the window owns it
}

}  // namespace
}  // namespace tellwick::goals
