/*
 * Covers the rules behind the goal form: default periods, target parsing, and building a goal from
 * the form and its context. buildGoal takes the user's choices from GoalForm and the rest from
 * GoalFormContext, which holds the project's counts, the time and the goal being edited, if there
 * is one. Without an edited goal it starts a new one at the project's present count; with one it
 * keeps the identity and start. Local dates depend on the zone in force, so the tests set the zone
 * before building times.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "features/goals/domain/goal_form.h"

namespace tellwick::goals {
namespace {

// Gives wall-clock text without an offset, in the zone in force at the call, so the test's zone
// must still be set.
std::string local(const DateTime& d) { return d.toLocal().toLocalIso8601(); }

TEST(GoalFormTest, DefaultPeriodsFollowTheCalendar) {
  struct Case {
    const char* name;
    const char* zone;
    DateTime now;
    GoalType type;
    const char* start;
    const char* end;
  };
  // Must come before the table, whose local times are resolved as its rows are built.
  const ScopedLocalTimeZone utc(0);
  // Weeks run from Monday to Sunday: Wednesday 3 July gives 1 to 7 July, and Sunday 7 July still
  // belongs to that same week. Each period ends at 23:59:59 of its last day.
  const Case cases[] = {
      {"daily", "UTC", DateTime::local(2024, 7, 3, 15, 20), GoalType::daily, "2024-07-03T00:00:00.000",
       "2024-07-03T23:59:59.000"},
      {"weekly on a Wednesday", "UTC", DateTime::local(2024, 7, 3, 15, 20), GoalType::weekly,
       "2024-07-01T00:00:00.000", "2024-07-07T23:59:59.000"},
      {"weekly on a Sunday", "UTC", DateTime::local(2024, 7, 7, 22, 0), GoalType::weekly, "2024-07-01T00:00:00.000",
       "2024-07-07T23:59:59.000"},
      {"monthly in a leap February", "UTC", DateTime::local(2024, 2, 15, 9), GoalType::monthly,
       "2024-02-01T00:00:00.000", "2024-02-29T23:59:59.000"},
      {"monthly in December", "UTC", DateTime::local(2024, 12, 31, 23, 59), GoalType::monthly,
       "2024-12-01T00:00:00.000", "2024-12-31T23:59:59.000"},
      {"weekly on the spring change", "America/New_York", DateTime(), GoalType::weekly, "2024-03-04T00:00:00.000",
       "2024-03-10T23:59:59.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedLocalTimeZone zone{QTimeZone(QByteArray(c.zone))};
    // The New York time is built here, under its own zone, because in the table it would have been
    // taken as UTC. Clocks go forward on 10 March 2024, so adding seven times 24 hours to Monday's
    // midnight would end the week an hour late.
    const DateTime now = std::string(c.zone) == "UTC" ? c.now : DateTime::local(2024, 3, 10, 12, 0);
    const GoalPeriod period = defaultGoalPeriod(c.type, now);
    EXPECT_EQ(local(period.start), c.start);
    EXPECT_EQ(local(period.end), c.end);
  }
  const DateTime now = DateTime::local(2024, 7, 3, 15, 20);
  // These two run for a fixed length from the present moment, not from midnight: 90 days from 3
  // July 15:20 end on 1 October at 15:20.
  EXPECT_EQ(defaultGoalPeriod(GoalType::project, now).end - now, std::chrono::hours(90 * 24));
  EXPECT_EQ(defaultGoalPeriod(GoalType::custom, now).end - now, std::chrono::hours(30 * 24));
}

TEST(GoalFormTest, TargetsMustBeWholeCountsAboveZero) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  // Plain digits are accepted, up to nine of them here, while ten are refused. A sign, an exponent
  // or a leading space makes the text invalid instead of being skipped.
  const Case cases[] = {{"1000", 1000}, {"abc", std::nullopt}, {"", std::nullopt},     {"0", std::nullopt},
                        {"-5", std::nullopt}, {"1e3", std::nullopt}, {" 12", std::nullopt},
                        {"999999999", 999999999}, {"1234567890", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseGoalTarget(QString::fromUtf8(c.text)), c.value);
  }
  EXPECT_EQ(targetTextForMetric(GoalMetric::pages), "4");
  EXPECT_EQ(targetTextForMetric(GoalMetric::scenes), "1");
  EXPECT_EQ(targetTextForMetric(GoalMetric::custom), std::nullopt);
}

TEST(GoalFormTest, ANewGoalStartsAtTheProjectsCount) {
  const ScopedLocalTimeZone zone(0);
  const DateTime now = DateTime::local(2024, 7, 3, 15, 20);
  GoalFormContext context{.projectId = "p", .projectWordCount = 4200, .finalDocCount = 3,
                          .signedInUserId = "u1", .now = now, .newId = [] { return std::string("new"); }};
  const GoalEntity daily = buildGoal(GoalForm{}, context);
  EXPECT_EQ(daily.id, "new");
  EXPECT_EQ(daily.userId, std::optional<std::string>("u1"));
  EXPECT_EQ(daily.projectId, std::optional<std::string>("p"));
  EXPECT_EQ(daily.type, GoalType::daily);
  EXPECT_EQ(daily.metric, GoalMetric::words);
  EXPECT_EQ(daily.targetWords, 1000);
  EXPECT_EQ(daily.startingWords, 4200);
  // Start and current count are equal, so a new goal begins with nothing written.
  EXPECT_EQ(daily.currentWords, 4200);
  EXPECT_EQ(local(daily.startDate), "2024-07-03T00:00:00.000");
  EXPECT_EQ(local(*daily.endDate), "2024-07-03T23:59:59.000");
  EXPECT_TRUE(daily.notificationsEnabled);
  EXPECT_FALSE(daily.title.has_value());

  GoalForm pages{.metric = GoalMetric::pages, .target = 4};
  // Pages are stored as words: 4 pages at 250 words each.
  EXPECT_EQ(buildGoal(pages, context).targetWords, 1000);
  GoalForm scenes{.metric = GoalMetric::scenes, .target = 2};
  // Scene goals count final documents, so the start is finalDocCount and not the 4200 words.
  EXPECT_EQ(buildGoal(scenes, context).startingWords, 3);
  // A deadline picked for today is due at its end, so the goal is not missed yet.
  GoalForm dueToday{.deadline = deadlineAtEndOf(QDate(2024, 7, 3))};
  const GoalEntity due = buildGoal(dueToday, context);
  EXPECT_FALSE(due.isPastDeadline(now));
  // With no deadline chosen yet, the picker opens a week ahead; the latest date allowed is two
  // years ahead.
  EXPECT_EQ(initialDeadlinePick(now, std::nullopt), QDate(2024, 7, 10));
  EXPECT_EQ(latestDeadline(now), QDate(2026, 7, 3));
}

TEST(GoalFormTest, EditingKeepsTheGoalsIdentityAndScope) {
  const ScopedLocalTimeZone zone(0);
  const DateTime now = DateTime::local(2024, 7, 3, 15, 20);
  GoalEntity old;
  old.id = "g";
  old.userId = "owner";
  old.projectId = std::nullopt;  // global
  old.type = GoalType::weekly;
  old.status = GoalStatus::completed;
  old.metric = GoalMetric::words;
  old.startingWords = 50'000;
  old.startDate = DateTime::local(2024, 7, 1);
  old.createdAt = DateTime::local(2024, 7, 1, 8);
  // The context's project and user differ from the goal's on purpose, so taking either from the
  // context would show. No newId is given, since an edited goal keeps its id.
  GoalFormContext context{.projectId = "p", .projectWordCount = 52'000, .finalDocCount = 3, .editing = old,
                          .signedInUserId = "someone else", .now = now};
  const GoalEntity same = buildGoal(GoalForm{.type = GoalType::weekly, .target = 5000}, context);
  EXPECT_EQ(same.id, "g");
  EXPECT_EQ(same.userId, std::optional<std::string>("owner"));
  EXPECT_FALSE(same.projectId.has_value());
  // 2,000 of the new target of 5000 are written, from 50,000 to 52,000, so the completed goal
  // becomes active again.
  EXPECT_EQ(same.status, GoalStatus::active);
  EXPECT_EQ(same.startingWords, 50'000);
  EXPECT_EQ(same.currentWords, 52'000);
  EXPECT_EQ(same.startDate, old.startDate);
  EXPECT_EQ(same.createdAt, old.createdAt);
  EXPECT_EQ(same.updatedAt, now);
  // Switched to final documents, it counts from the final documents now.
  const GoalEntity switched = buildGoal(GoalForm{.metric = GoalMetric::scenes, .target = 2}, context);
  // Keeping the old start would compare 3 documents with 50,000 words and give a large negative
  // progress.
  EXPECT_EQ(switched.startingWords, 3);
  EXPECT_EQ(switched.currentWords, 3);
}

}  // namespace
}  // namespace tellwick::goals
