#pragma once

// A writing goal: a target count for one project, or for every project when
// it has none (a global goal).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time/date_time.h"

namespace tellwick::goals {

enum class GoalType { daily, weekly, monthly, project, custom };
enum class GoalStatus { active, completed, missed, paused };
enum class GoalMetric { words, pages, scenes, custom };

// The stored texts are the value names; any other stored text reads as the
// fallback (`custom`, `active`, `words`).
std::string_view goalTypeName(GoalType type);
GoalType goalTypeFromName(std::string_view name);
std::string_view goalStatusName(GoalStatus status);
GoalStatus goalStatusFromName(std::string_view name);
std::string_view goalMetricName(GoalMetric metric);
GoalMetric goalMetricFromName(std::string_view name);

// What a metric's counts are called in every progress text: "words",
// "pages", "scenes", "units".
std::string_view goalUnitWord(GoalMetric metric);

// Pages goals keep word counts; a page is this many words.
inline constexpr std::int64_t kWordsPerPage = 250;

struct GoalEntity {
  std::string id;
  std::optional<std::string> userId;
  std::optional<std::string> projectId;  // none for a global goal
  GoalType type = GoalType::custom;
  GoalStatus status = GoalStatus::active;
  GoalMetric metric = GoalMetric::words;
  std::int64_t targetWords = 0;
  std::int64_t currentWords = 0;
  std::int64_t startingWords = 0;
  DateTime startDate;
  std::optional<DateTime> endDate;
  std::optional<std::string> title;
  bool notificationsEnabled = true;
  DateTime createdAt;
  DateTime updatedAt;

  // The same goal with a new count, changed at `now`.
  GoalEntity copyWith(std::int64_t newCurrentWords, DateTime now = DateTime::now()) const;

  // Counted from the starting count; may be negative when text was deleted.
  std::int64_t written() const { return currentWords - startingWords; }
  bool isAchieved() const { return written() >= targetWords; }
  bool isPastDeadline(DateTime now = DateTime::now()) const;
  // 0…1; 0 for a target below 1.
  double progress() const;
  // In the unit shown: whole pages (floored) for a pages goal, else the count.
  std::int64_t progressDisplay() const;
  std::int64_t targetDisplay() const;
  // Whole days to the deadline, never below 0; none without one.
  std::optional<std::int64_t> daysRemaining(DateTime now = DateTime::now()) const;
  // 0…targetWords.
  std::int64_t wordsRemaining() const;
  // None without a deadline or once nothing remains.
  std::optional<std::int64_t> requiredDailyWords(DateTime now = DateTime::now()) const;

  friend bool operator==(const GoalEntity&, const GoalEntity&) = default;
};

// Floor division: -120 words is page -1.
inline std::int64_t floorPages(std::int64_t words) {
  return words >= 0 ? words / kWordsPerPage : -((-words + kWordsPerPage - 1) / kWordsPerPage);
}

}  // namespace tellwick::goals
