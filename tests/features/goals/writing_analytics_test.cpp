/*
 * Checks the calculations that turn a list of writing sessions into streaks, averages, daily
 * totals and best hours, with no database involved. Results depend on local dates, so each test
 * first fixes the local time zone and passes today in as a date. Sessions are listed newest first,
 * the order the calculations are given them in.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "features/goals/domain/writing_analytics.h"

namespace tellwick::goals {
namespace {

// Splits the net count into its two sides: -4 becomes 0 words written and 4 deleted. The static
// counter gives each session of the run its own id.
WritingSession session(DateTime start, std::int64_t net, int minutes = 30) {
  static int n = 0;
  return WritingSession{.id = "s" + std::to_string(++n), .projectId = "p", .startTime = start,
                        .endTime = start.addSeconds(minutes * 60), .wordsWritten = std::max<std::int64_t>(net, 0),
                        .wordsDeleted = std::max<std::int64_t>(-net, 0), .netWords = net};
}

TEST(WritingAnalyticsTest, StreaksTotalsAndAverages) {
  const ScopedLocalTimeZone zone(0);
  const QDate today(2024, 3, 20);
  struct Case {
    const char* name;
    std::vector<WritingSession> sessions;
    std::int64_t current, longest, perDay;
  };
  // Today is 20 March, and a run that ends on the 19th still counts as current. The average
  // divides by days that have sessions, not by the calendar span: 40 words on four days make 10,
  // though they lie between the 1st and the 10th. Division drops the fraction towards zero, so 7 /
  // 2 gives 3 and -7 / 2 gives -3. Days with a negative net still extend a streak.
  const Case cases[] = {
      {"none", {}, 0, 0, 0},
      {"yesterday and the two days before",
       {session(DateTime::local(2024, 3, 19, 9), 10), session(DateTime::local(2024, 3, 18, 9), 10),
        session(DateTime::local(2024, 3, 17, 9), 10)},
       3, 3, 10},
      {"only older days keep the longest",
       {session(DateTime::local(2024, 3, 10, 9), 10), session(DateTime::local(2024, 3, 9, 9), 10),
        session(DateTime::local(2024, 3, 8, 9), 10), session(DateTime::local(2024, 3, 1, 9), 10)},
       0, 3, 10},
      {"7 net over 2 days", {session(DateTime::local(2024, 3, 20, 9), 4), session(DateTime::local(2024, 3, 19, 9), 3)}, 2, 2, 3},
      {"-7 net over 2 days", {session(DateTime::local(2024, 3, 20, 9), -4), session(DateTime::local(2024, 3, 19, 9), -3)}, 2, 2, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WritingAnalytics a = computeWritingAnalytics(c.sessions, today);
    EXPECT_EQ(a.currentStreak, c.current);
    EXPECT_EQ(a.longestStreak, c.longest);
    EXPECT_EQ(a.averageWordsPerDay, c.perDay);
    EXPECT_EQ(a.sessionCount, std::int64_t(c.sessions.size()));
  }
  const WritingAnalytics empty = computeWritingAnalytics({}, today);
  EXPECT_EQ(empty, WritingAnalytics{});
  EXPECT_FALSE(empty.bestHour());
  EXPECT_FALSE(empty.bestDayOfWeek());
}

TEST(WritingAnalyticsTest, ASessionCountsWhereItStartedAndTiesGoToTheNewest) {
  const ScopedLocalTimeZone zone(0);
  // Newest first, as stored: 14:00 and 09:00 tie at 50; the 14:00 one is newer.
  const std::vector<WritingSession> sessions = {
      session(DateTime::local(2024, 3, 6, 14), 50), session(DateTime::local(2024, 3, 5, 23, 30), 20, 60),
      session(DateTime::local(2024, 3, 5, 9), 50)};
  // The session from 23:30 runs 60 minutes, past midnight, yet belongs wholly to the 5th: 20 + 50
  // = 70 words and 60 + 30 = 90 minutes there.
  const WritingAnalytics a = computeWritingAnalytics(sessions, QDate(2024, 3, 6));
  EXPECT_EQ(a.bestHour(), 14);
  ASSERT_EQ(a.dailyStats.size(), 2u);
  EXPECT_EQ(a.dailyStats[1].date, QDate(2024, 3, 5));
  EXPECT_EQ(a.dailyStats[1].sessionCount, 2);
  EXPECT_EQ(a.dailyStats[1].netWords, 70);
  EXPECT_EQ(a.dailyStats[1].duration, std::chrono::minutes(90));
  // Hours stand in the order the sessions bring them up (14, 23, 9), not sorted, which is how the
  // newest wins a tie.
  EXPECT_EQ(a.wordsByHour.at(1), (std::pair<int, std::int64_t>(23, 20)));
  // Nothing above 0: midnight and Monday.
  const WritingAnalytics none = computeWritingAnalytics({session(DateTime::local(2024, 3, 6, 14), -5)}, QDate(2024, 3, 6));
  EXPECT_EQ(none.bestHour(), 0);
  EXPECT_EQ(none.bestDayOfWeek(), 1);
  struct Hour {
    int hour;
    const char* text;
  };
  for (const Hour& h : {Hour{0, "12 AM"}, Hour{9, "9 AM"}, Hour{12, "12 PM"}, Hour{23, "11 PM"}}) {
    EXPECT_EQ(WritingAnalytics::formatHour(h.hour), h.text);
  }
}

TEST(WritingAnalyticsTest, StoredTimesCountOnTheirLocalDateAcrossClockChanges) {
  const ScopedLocalTimeZone zone{QTimeZone(QByteArray("America/New_York"))};
  // 01:30 UTC on the 6th is the evening of the 5th in New York.
  const auto utc = *DateTime::fromSqlText("2024-03-06T01:30:00.000Z");
  // 03:30 at +02:00 is 01:30 UTC, the same instant as above, so the stored offset must not change
  // the day.
  const auto offset = *DateTime::fromSqlText("2024-03-06T03:30:00.000 +02:00");
  EXPECT_EQ(sessionDay(session(utc, 1)), QDate(2024, 3, 5));
  EXPECT_EQ(sessionDay(session(offset, 1)), QDate(2024, 3, 5));
  const WritingAnalytics evening = computeWritingAnalytics({session(utc, 5)}, QDate(2024, 3, 5));
  EXPECT_EQ(evening.bestHour(), 20);
  struct Change {
    const char* name;
    int month, first;
  };
  // New York's clocks change on 10 March and 3 November 2024, the middle day of each run. From
  // 00:30 on 10 March to 00:30 on the 11th is only 23 hours, so counting days in blocks of 24
  // hours would break the streak.
  for (const Change& c : {Change{"spring", 3, 9}, Change{"autumn", 11, 2}}) {
    SCOPED_TRACE(c.name);
    std::vector<WritingSession> days;
    for (int d = c.first + 2; d >= c.first; --d) days.push_back(session(DateTime::local(2024, c.month, d, 0, 30), 10));
    EXPECT_EQ(currentStreak(days, QDate(2024, c.month, c.first + 2)), 3);
    EXPECT_EQ(longestStreak(days), 3);
  }
}

TEST(WritingAnalyticsTest, ACancelledRunStopsBetweenItsPasses) {
  const ScopedLocalTimeZone zone(0);
  const std::vector<WritingSession> sessions = {session(DateTime::local(2024, 3, 6, 9), 10)};
  // Counts how often the run asks whether to stop. A yes to the first question gives no result,
  // and the run asks no further.
  int asked = 0;
  EXPECT_FALSE(computeWritingAnalytics(sessions, QDate(2024, 3, 6), [&] { return ++asked >= 1; }));
  EXPECT_EQ(asked, 1);
  asked = 0;
  // A yes to the second question still gives no result, so what the earlier pass worked out is
  // dropped rather than returned half done.
  const auto late = computeWritingAnalytics(sessions, QDate(2024, 3, 6), [&] { return ++asked >= 2; });
  EXPECT_FALSE(late);
  const auto whole = computeWritingAnalytics(sessions, QDate(2024, 3, 6), [] { return false; });
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, computeWritingAnalytics(sessions, QDate(2024, 3, 6)));
}

}  // namespace
}  // namespace tellwick::goals
