/*
 * Maps the goal enums to and from their stored names and derives a goal's figures from its counts
 * and dates. Progress and remaining amounts are measured from the starting count, so text that was
 * there before the goal does not count towards it. No method changes the goal it is called on:
 * copyWith returns a new one, and the date methods take the time as a parameter.
 */
#include "features/goals/domain/entities/goal_entity.h"

#include <algorithm>
#include <array>

namespace tellwick::goals {

namespace {

// Each table is indexed by the enum's numeric value, so its entries must stay in the order the
// enumerators are declared.
constexpr std::array<std::string_view, 5> kTypeNames = {"daily", "weekly", "monthly", "project", "custom"};
constexpr std::array<std::string_view, 4> kStatusNames = {"active", "completed", "missed", "paused"};
constexpr std::array<std::string_view, 4> kMetricNames = {"words", "pages", "scenes", "custom"};
constexpr std::array<std::string_view, 4> kUnitWords = {"words", "pages", "scenes", "units"};
constexpr std::int64_t kMicrosPerDay = 86'400'000'000LL;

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
std::string_view goalUnitWord(GoalMetric metric) { return kUnitWords[static_cast<std::size_t>(metric)]; }

GoalEntity GoalEntity::copyWith(std::int64_t newCurrentWords, DateTime now) const {
  GoalEntity copy = *this;
  // The status is copied as it was, even when the new count reaches the target.
  copy.currentWords = newCurrentWords;
  copy.updatedAt = now;
  return copy;
}

bool GoalEntity::isPastDeadline(DateTime now) const { return endDate && now.isAfter(*endDate); }

double GoalEntity::progress() const {
  if (targetWords < 1) return 0;
  return std::clamp(double(written()) / double(targetWords), 0.0, 1.0);
}

std::int64_t GoalEntity::progressDisplay() const {
  // Progress and target are floored separately: 620 of 1000 words shows as 2 of 4 pages.
  return metric == GoalMetric::pages ? floorPages(written()) : written();
}

std::int64_t GoalEntity::targetDisplay() const {
  return metric == GoalMetric::pages ? floorPages(targetWords) : targetWords;
}

std::optional<std::int64_t> GoalEntity::daysRemaining(DateTime now) const {
  if (!endDate) return std::nullopt;
  const std::int64_t micros = endDate->microsecondsSinceEpoch() - now.microsecondsSinceEpoch();
  // A part day is dropped: 36 hours left gives 1, 23 hours gives 0.
  return micros <= 0 ? 0 : micros / kMicrosPerDay;
}

// With a target of 1000 and a start of 500, a count of 800 leaves 700. A count of 400 would give
// 1100 and is held at 1000.
std::int64_t GoalEntity::wordsRemaining() const {
  // A negative target leaves nothing to write.
  return std::clamp(targetWords + startingWords - currentWords, std::int64_t{0}, std::max<std::int64_t>(targetWords, 0));
}

std::optional<std::int64_t> GoalEntity::requiredDailyWords(DateTime now) const {
  const std::int64_t remaining = wordsRemaining();
  if (!endDate || remaining < 1) return std::nullopt;
  // Safe to dereference: daysRemaining is empty only without an end date, which was ruled out
  // above.
  const std::int64_t days = *daysRemaining(now);
  // Rounded up so the daily amount is enough: 1000 words over 3 days gives 334. With less than a
  // whole day left, all of the remainder is due.
  return days > 0 ? (remaining + days - 1) / days : remaining;
}

}  // namespace tellwick::goals
