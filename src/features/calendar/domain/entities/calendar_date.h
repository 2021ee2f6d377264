#pragma once

// A date in some calendar: the year of any sign (years 0 and below exist),
// the month as a 0-based index into the calendar's months, the day from 1
// and an optional hour. The date does not name its calendar; its holder
// keeps the calendar beside it.

#include <cstdint>
#include <optional>

namespace tellwick::calendar {

struct CalendarDate {
  std::int64_t year = 0;
  std::int64_t month = 0;
  std::int64_t day = 1;
  std::optional<std::int64_t> hour{};

  CalendarDate copyWith(std::int64_t newMonth) const { return CalendarDate{year, newMonth, day, hour}; }

  // Negative when this date is earlier. An absent hour orders as hour 0,
  // although the two are different values.
  int compareTo(const CalendarDate& other) const;

  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

}  // namespace tellwick::calendar
