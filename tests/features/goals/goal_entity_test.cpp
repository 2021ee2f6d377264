/*
 * Pins the figures a GoalEntity derives from its counts, metric and deadline, and how it maps to a
 * database row. The goal() helper sets up the counts, and the table tests vary one aspect at a
 * time. Deadline methods take the present time as an argument, so a fixed kNow makes their results
 * repeatable.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/database/tables/goals_table.h"
#include "features/goals/data/models/goal_model.h"
#include "features/goals/domain/entities/goal_entity.h"

namespace tellwick::goals {
namespace {

const DateTime kNow = DateTime::utc(2024, 3, 5, 12, 0);

// The amount written is relative to a start of 5000, so a figure computed from currentWords alone
// would stand out. A negative amount means more was deleted than written.
GoalEntity goal(GoalMetric metric, std::int64_t target, std::int64_t written) {
  GoalEntity g;
  g.id = "g";
  g.metric = metric;
  g.targetWords = target;
  g.startingWords = 5000;
  g.currentWords = 5000 + written;
  return g;
}

TEST(GoalEntityTest, DerivedFiguresFollowTheMetricAndTheCounts) {
  struct Case {
    const char* name;
    GoalMetric metric;
    std::int64_t target, written;
    std::int64_t progressDisplay, targetDisplay, wordsRemaining;
    double progress;
    bool achieved;
  };
  // Pages hold 250 words and round down, even below zero: 999 gives 3 and -120 gives -1. Words
  // remaining stay between zero and the target, and progress between 0 and 1. A target of zero or
  // less counts as achieved although its progress is 0.
  const Case cases[] = {
      {"pages one word short", GoalMetric::pages, 1000, 999, 3, 4, 1, 0.999, false},
      {"pages after deleting", GoalMetric::pages, 1000, -120, -1, 4, 1000, 0, false},
      {"words over the target", GoalMetric::words, 500, 550, 550, 500, 0, 1, true},
      {"zero target", GoalMetric::words, 0, 0, 0, 0, 0, 0, true},
      {"negative target", GoalMetric::custom, -5, 0, 0, -5, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GoalEntity g = goal(c.metric, c.target, c.written);
    EXPECT_EQ(g.progressDisplay(), c.progressDisplay);
    EXPECT_EQ(g.targetDisplay(), c.targetDisplay);
    EXPECT_EQ(g.wordsRemaining(), c.wordsRemaining);
    EXPECT_DOUBLE_EQ(g.progress(), c.progress);
    EXPECT_EQ(g.isAchieved(), c.achieved);
  }
}

TEST(GoalEntityTest, DeadlinesGiveWholeDaysAndTheDailyPace) {
  struct Case {
    const char* name;
    std::optional<DateTime> end;
    std::int64_t written;
    std::optional<std::int64_t> days, daily;
    bool past;
  };
  // Days are whole ones, so 36 hours give 1, and a passed deadline gives 0, not a negative number.
  // The daily pace rounds up, 1000 / 3 to 334, and treats zero days as one. A reached goal has no
  // pace.
  const Case cases[] = {
      {"no deadline", std::nullopt, 0, std::nullopt, std::nullopt, false},
      {"36 hours ahead", kNow.addSeconds(36 * 3600), 0, 1, 1000, false},
      {"5 minutes ahead", kNow.addSeconds(300), 0, 0, 1000, false},
      {"passed", kNow.addSeconds(-60), 0, 0, 1000, true},
      {"three days ahead", kNow.addDays(3), 0, 3, 334, false},
      {"reached", kNow.addDays(3), 1000, 3, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GoalEntity g = goal(GoalMetric::words, 1000, c.written);
    g.endDate = c.end;
    EXPECT_EQ(g.daysRemaining(kNow), c.days);
    EXPECT_EQ(g.requiredDailyWords(kNow), c.daily);
    EXPECT_EQ(g.isPastDeadline(kNow), c.past);
  }
}

TEST(GoalEntityTest, CopyWithChangesTheCountAndTheChangeTimeOnly) {
  GoalEntity g = goal(GoalMetric::words, 1000, 10);
  g.title = "Draft";
  const GoalEntity copy = g.copyWith(7000, kNow);
  EXPECT_EQ(copy.currentWords, 7000);
  EXPECT_EQ(copy.updatedAt, kNow);
  // Comparing whole entities catches a copy that loses or alters some other field, such as the
  // title.
  GoalEntity expected = g;
  expected.currentWords = 7000;
  expected.updatedAt = kNow;
  EXPECT_EQ(copy, expected);
}

TEST(GoalEntityTest, UnitWordsAndTheCompanionRoundTrip) {
  EXPECT_EQ(goalUnitWord(GoalMetric::words), "words");
  EXPECT_EQ(goalUnitWord(GoalMetric::pages), "pages");
  EXPECT_EQ(goalUnitWord(GoalMetric::scenes), "scenes");
  EXPECT_EQ(goalUnitWord(GoalMetric::custom), "units");

  GoalEntity g = goal(GoalMetric::scenes, 12, 3);
  g.type = GoalType::weekly;
  g.status = GoalStatus::paused;
  const database::GoalsCompanion c = GoalModel::toCompanion(g);
  EXPECT_EQ(c.type.value(), "weekly");
  EXPECT_EQ(c.status.value(), "paused");
  EXPECT_EQ(c.metric.value(), "scenes");
  // Absent optionals are written as NULL, so an edit can clear them.
  EXPECT_TRUE(c.projectId.isNull());
  EXPECT_TRUE(c.endDate.isNull());
  EXPECT_TRUE(c.title.isNull());
  EXPECT_EQ(c.targetWords.value(), 12);
  // The stored count is the absolute one, 5000 + 3, not the amount written.
  EXPECT_EQ(c.currentWords.value(), 5003);
}

}  // namespace
}  // namespace tellwick::goals
