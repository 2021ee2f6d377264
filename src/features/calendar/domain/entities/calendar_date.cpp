/*
 * Orders two dates by year, month, day and then hour, the first difference deciding; fields are
 * compared rather than subtracted, so years at opposite ends of 64 bits cannot overflow.
 */
#include "features/calendar/domain/entities/calendar_date.h"

namespace tellwick::calendar {
namespace {

int compareCalendarParts(std::int64_t a, std::int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

int CalendarDate::compareTo(const CalendarDate& other) const {
  if (const int c = compareCalendarParts(year, other.year)) return c;
  if (const int c = compareCalendarParts(month, other.month)) return c;
  if (const int c = compareCalendarParts(day, other.day)) return c;
  return compareCalendarParts(hour.value_or(0), other.hour.value_or(0));
}

}  // namespace tellwick::calendar
