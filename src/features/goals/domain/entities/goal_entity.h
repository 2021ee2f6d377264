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

  friend bool operator==(const GoalEntity&, const GoalEntity&) = default;
};

}  // namespace tellwick::goals
