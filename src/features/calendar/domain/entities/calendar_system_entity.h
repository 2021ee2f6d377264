#pragma once

// A custom calendar of a project or a series: its months, weekdays, eras,
// leap-year rule, hours per day and optional moons, with the date arithmetic
// every calendar screen and timeline view uses. Every function answers for
// any stored definition (no months, negative lengths, years near the ends of
// 64 bits): none loops over years, divides by zero or overflows; a count
// beyond the 64-bit range is held at its end.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/calendar/domain/models/era_definition.h"
#include "features/calendar/domain/models/leap_rules.h"
#include "features/calendar/domain/models/month_definition.h"
#include "features/calendar/domain/models/moon_definition.h"
#include "features/calendar/domain/models/weekday_definition.h"
#include "platform/time/date_time.h"

namespace tellwick::calendar {

struct CalendarSystemChanges {
  std::optional<std::string> name{};
  std::optional<std::string> description{};
  std::optional<std::vector<MonthDefinition>> months{};
  std::optional<std::vector<WeekdayDefinition>> weekdays{};
  std::optional<std::vector<EraDefinition>> eras{};
  std::optional<std::int64_t> hoursPerDay{};
  std::optional<LeapRules> leapRules{};
  std::optional<std::vector<MoonDefinition>> moons{};  // cannot make the moons absent
  std::optional<bool> isDefault{};
  std::optional<DateTime> updatedAt{};
};

struct CalendarSystemEntity {
  std::string id{};
  std::string userId{};
  std::optional<std::string> projectId{};
  std::optional<std::string> seriesId{};  // a series calendar is seen by every project of the series
  std::string name{};
  std::string description{};
  std::vector<MonthDefinition> months{};  // a date's month is an index into this list
  std::vector<WeekdayDefinition> weekdays{};  // index 0 is the weekday of day count 0
  std::vector<EraDefinition> eras{};  // searched in order
  std::int64_t hoursPerDay = 24;
  LeapRules leapRules{};
  std::optional<std::vector<MoonDefinition>> moons{};  // none: no moons (stored as NULL)
  bool isDefault = false;
  DateTime createdAt{};
  DateTime updatedAt{};

  CalendarSystemEntity copyWith(const CalendarSystemChanges& changes) const;

  // Compact JSON, keys in their fixed order.
  std::string monthsJsonString() const;
  std::string weekdaysJsonString() const;
  std::string erasJsonString() const;
  std::string leapRulesJsonString() const;
  std::optional<std::string> moonsJsonString() const;

  std::int64_t totalDaysInYear() const;
  std::int64_t totalDaysInLeapYear() const;
  bool isLeapYear(std::int64_t year) const;
  // 0 for an index outside the months.
  std::int64_t daysInMonth(std::int64_t year, std::int64_t month) const;
  // Days from day 1 of the first month of year 1 (day count 0). The day is
  // not checked against the month: day 0 is the last day of the month before.
  std::int64_t absoluteTick(std::int64_t year, std::int64_t month, std::int64_t day) const;
  // An index into `weekdays`, 0 when there are none.
  std::int64_t dayOfWeek(std::int64_t year, std::int64_t month, std::int64_t day) const;
  // The first era in list order that holds the year; null when none does.
  const EraDefinition* eraOfYear(std::int64_t year) const;
  // "15 March, Year 2024 AD, Hour 14"; a month outside the list reads "Month <index>".
  std::string formatDate(std::int64_t year, std::int64_t month, std::int64_t day,
                         std::optional<std::int64_t> hour = std::nullopt) const;

  friend bool operator==(const CalendarSystemEntity&, const CalendarSystemEntity&) = default;
};

}  // namespace tellwick::calendar
