#pragma once

// Writing analytics from a project's recorded sessions: totals, streaks of
// writing days, averages, net words by hour and weekday, and one record per
// writing day. A plain function of (sessions, today); the calendar fields of
// a session are its start's local ones, and days are calendar dates, so
// daylight-saving changes neither move a session nor break a streak.

#include <QDate>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/time/date_time.h"

namespace tellwick::goals {

struct WritingSession {
  std::string id;
  std::string projectId;
  std::optional<std::string> documentId{};
  DateTime startTime;
  DateTime endTime;
  std::int64_t wordsWritten = 0;
  std::int64_t wordsDeleted = 0;
  std::int64_t netWords = 0;
  friend bool operator==(const WritingSession&, const WritingSession&) = default;
};

struct DailyStats {
  QDate date;
  std::int64_t netWords = 0;
  std::int64_t sessionCount = 0;
  std::chrono::microseconds duration{0};
  std::int64_t wordsWritten = 0;
  std::int64_t wordsDeleted = 0;
  friend bool operator==(const DailyStats&, const DailyStats&) = default;
};

// A map that keeps the order its keys were first entered in.
using OrderedCounts = std::vector<std::pair<int, std::int64_t>>;

struct WritingAnalytics {
  std::int64_t totalWords = 0;
  std::int64_t sessionCount = 0;
  std::chrono::microseconds totalDuration{0};
  std::int64_t currentStreak = 0;
  std::int64_t longestStreak = 0;
  std::int64_t averageWordsPerDay = 0;
  std::int64_t averageWordsPerSession = 0;
  OrderedCounts wordsByHour{};       // 0…23
  OrderedCounts wordsByDayOfWeek{};  // 1 Monday … 7 Sunday
  std::vector<DailyStats> dailyStats{};  // newest day first

  // The key with the highest total (strictly greater wins, so a tie keeps
  // the key entered first: the newest session's); 0 / Monday when none is
  // above 0; none for an empty map.
  std::optional<int> bestHour() const;
  std::optional<int> bestDayOfWeek() const;
  // "12 AM", "9 AM", "12 PM", "11 PM".
  static QString formatHour(int hour);

  friend bool operator==(const WritingAnalytics&, const WritingAnalytics&) = default;
};

// The local calendar day a session counts on.
QDate sessionDay(const WritingSession& session);
// Sessions newest start first, as stored.
WritingAnalytics computeWritingAnalytics(const std::vector<WritingSession>& sessions, QDate today);
// The same on a worker: `cancelled` is asked between the passes (sums,
// streaks, daily records), and a cancelled run gives none.
std::optional<WritingAnalytics> computeWritingAnalytics(const std::vector<WritingSession>& sessions, QDate today,
                                                        const std::function<bool()>& cancelled);
std::int64_t currentStreak(const std::vector<WritingSession>& sessions, QDate today);
std::int64_t longestStreak(const std::vector<WritingSession>& sessions);

}  // namespace tellwick::goals
