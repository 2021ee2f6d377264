/*
 * Derives all writing statistics from a list of sessions in memory. One pass sums the totals and
 * fills the tallies by hour, weekday and day; the streaks are then counted from the set of
 * distinct writing days, and the averages and daily records come from the sums. The hour and
 * weekday tallies keep the order in which the sessions arrive, so the best hour and weekday depend
 * on that order when totals tie. The streaks and daily records do not.
 */
#include "features/goals/domain/writing_analytics.h"

#include <algorithm>
#include <map>
#include <set>

namespace tellwick::goals {

namespace {

// A linear search is enough for at most 24 hours or 7 weekdays, and appending new keys keeps the
// entry order that best() relies on for ties.
void addTo(OrderedCounts& counts, int key, std::int64_t value) {
  for (auto& [k, total] : counts) {
    if (k == key) {
      total += value;
      return;
    }
  }
  counts.emplace_back(key, value);
}

std::optional<int> best(const OrderedCounts& counts, int fallback) {
  if (counts.empty()) return std::nullopt;
  int candidate = fallback;
  // Starting at 0 keeps a key with a zero or negative net from winning. Totals of 200 at 9, 350 at
  // 14 and 350 at 20 give 14.
  std::int64_t highest = 0;
  for (const auto& [key, total] : counts) {
    if (total > highest) {
      highest = total;
      candidate = key;
    }
  }
  return candidate;
}

// Several sessions on one day count once, and the set's date order is what longestStreak needs to
// compare neighbours.
std::set<QDate> writingDays(const std::vector<WritingSession>& sessions) {
  std::set<QDate> days;
  for (const WritingSession& s : sessions) days.insert(sessionDay(s));
  return days;
}

}  // namespace

// A session that runs past midnight counts wholly on the day it started.
QDate sessionDay(const WritingSession& session) {
  // A time stored in UTC is taken on the writer's own clock.
  const DateTime local = session.startTime.toLocal();
  return QDate(local.year(), local.month(), local.day());
}

std::optional<int> WritingAnalytics::bestHour() const { return best(wordsByHour, 0); }
std::optional<int> WritingAnalytics::bestDayOfWeek() const { return best(wordsByDayOfWeek, 1); }

QString WritingAnalytics::formatHour(int hour) {
  if (hour == 0) return QStringLiteral("12 AM");
  if (hour < 12) return QStringLiteral("%1 AM").arg(hour);
  if (hour == 12) return QStringLiteral("12 PM");
  return QStringLiteral("%1 PM").arg(hour - 12);
}

std::int64_t currentStreak(const std::vector<WritingSession>& sessions, QDate today) {
  const std::set<QDate> days = writingDays(sessions);
  // Alive until the end of the day after the last writing day. It is
  // counted back from today, so a session dated in the future (a device
  // clock far off) neither ends the streak nor starts one.
  QDate expected = days.count(today) ? today : today.addDays(-1);
  std::int64_t count = 0;
  // With today the 10th and writing on the 7th, 8th and 9th, counting starts at the 9th and gives
  // 3. If the last writing day was the 8th, the result is 0.
  while (days.count(expected)) {
    ++count;
    expected = expected.addDays(-1);
  }
  return count;
}

std::int64_t longestStreak(const std::vector<WritingSession>& sessions) {
  const std::set<QDate> days = writingDays(sessions);
  if (days.empty()) return 0;
  std::int64_t run = 1, bestRun = 1;
  for (auto it = std::next(days.begin()); it != days.end(); ++it) {
    // Days 1, 2, 3, 7 and 8 give runs of 1, 2, 3, 1 and 2, so the longest is 3.
    run = std::prev(it)->daysTo(*it) == 1 ? run + 1 : 1;
    bestRun = std::max(bestRun, run);
  }
  return bestRun;
}

WritingAnalytics computeWritingAnalytics(const std::vector<WritingSession>& sessions, QDate today) {
  // The callback never cancels, so the optional always holds a value here.
  return *computeWritingAnalytics(sessions, today, [] { return false; });
}

std::optional<WritingAnalytics> computeWritingAnalytics(const std::vector<WritingSession>& sessions, QDate today,
                                                        const std::function<bool()>& cancelled) {
  WritingAnalytics out;
  // Leaving here also protects the averages below, which divide by the number of days and of
  // sessions.
  if (sessions.empty()) return out;
  std::map<QDate, DailyStats> days;
  for (const WritingSession& s : sessions) {
    const auto duration = s.endTime - s.startTime;  // negative when synced end-before-start: summed as it is
    const DateTime local = s.startTime.toLocal();
    out.totalDuration += duration;
    addTo(out.wordsByHour, local.hour(), s.netWords);
    addTo(out.wordsByDayOfWeek, local.weekday(), s.netWords);
    // The first session of a day creates a zeroed record; its date is filled in when the records
    // are copied out.
    DailyStats& day = days[QDate(local.year(), local.month(), local.day())];
    day.netWords += s.netWords;
    ++day.sessionCount;
    day.duration += duration;
    day.wordsWritten += s.wordsWritten;
    day.wordsDeleted += s.wordsDeleted;
    out.totalWords += s.netWords;
  }
  out.sessionCount = std::int64_t(sessions.size());
  if (cancelled()) return std::nullopt;
  // The same list for both streaks: one read of the rows.
  out.currentStreak = currentStreak(sessions, today);
  out.longestStreak = longestStreak(sessions);
  if (cancelled()) return std::nullopt;
  // Divides by days that have a session, not by calendar days, and drops the fraction: 1000 words
  // over 3 writing days gives 333.
  out.averageWordsPerDay = out.totalWords / std::int64_t(days.size());
  out.averageWordsPerSession = out.totalWords / out.sessionCount;
  // The map is sorted by date, so walking it backwards puts the newest day first whatever the
  // order of the sessions.
  for (auto it = days.rbegin(); it != days.rend(); ++it) {
    DailyStats stats = it->second;
    stats.date = it->first;
    out.dailyStats.push_back(stats);
  }
  return out;
}

}  // namespace tellwick::goals
