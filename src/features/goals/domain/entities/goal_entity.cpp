#include "features/goals/domain/entities/goal_entity.h"

#include <array>

namespace tellwick::goals {

namespace {

constexpr std::array<std::string_view, 5> kTypeNames = {"daily", "weekly", "monthly", "project", "custom"};
constexpr std::array<std::string_view, 4> kStatusNames = {"active", "completed", "missed", "paused"};
constexpr std::array<std::string_view, 4> kMetricNames = {"words", "pages", "scenes", "custom"};

template <class Enum, std::size_t N>
Enum fromName(const std::array<std::string_view, N>& names, std::string_view name, Enum fallback) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<Enum>(i);
  }
  return fallback;
}

}  // namespace

std::string_view goalTypeName(GoalType type) { return kTypeNames[static_cast<std::size_t>(type)]; }
GoalType goalTypeFromName(std::string_view name) { return fromName(kTypeNames, name, GoalType::custom); }
std::string_view goalStatusName(GoalStatus status) { return kStatusNames[static_cast<std::size_t>(status)]; }
GoalStatus goalStatusFromName(std::string_view name) { return fromName(kStatusNames, name, GoalStatus::active); }
std::string_view goalMetricName(GoalMetric metric) { return kMetricNames[static_cast<std::size_t>(metric)]; }
GoalMetric goalMetricFromName(std::string_view name) { return fromName(kMetricNames, name, GoalMetric::words); }

}  // namespace tellwick::goals
