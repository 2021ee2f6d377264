/*
 * Does the date arithmetic of a calendar, and its copying, JSON encoding and formatting. Day
 * totals are summed in 128-bit Wide values through addWide and mulWide, and toInt64 brings the
 * results back to 64 bits. absoluteTick adds up the days of whole years, of the months before and
 * of the day, and dayOfWeek reduces that count to a weekday. isLeapYear and leapYearsBetween hold
 * the same leap rule, one for a single year and one for a range, so a change to either needs the
 * same change in the other.
 */
#include "features/calendar/domain/entities/calendar_system_entity.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "features/calendar/domain/models/calendar_json.h"
#include "platform/json/stored_json.h"

namespace tellwick::calendar {
namespace {

// Every count is worked in 128 bits and held within ±2^120: far outside the
// 64-bit results, yet clear of overflow for one more sum or product.
__extension__ typedef __int128 Wide;
constexpr Wide kWideLimit = Wide(1) << 120;
// Shifted years lie within ±2^64, so a divisor this large has 0 as its only
// multiple among them; larger lowest common multiples are held here.
constexpr Wide kDivisorCap = Wide(1) << 100;

Wide clampWide(Wide v) { return std::clamp(v, -kWideLimit, kWideLimit); }
Wide addWide(Wide a, Wide b) { return clampWide(clampWide(a) + clampWide(b)); }
Wide mulWide(Wide a, Wide b) {
  a = clampWide(a);
  b = clampWide(b);
  if (a == 0 || b == 0) return 0;
  const Wide magA = a < 0 ? -a : a;
  const Wide magB = b < 0 ? -b : b;
  // Dividing the limit tests the size before the product exists, since a * b could itself overflow
  // 128 bits. The sign of a product that is held comes from the operands.
  if (magA > kWideLimit / magB) return (a < 0) != (b < 0) ? -kWideLimit : kWideLimit;
  return a * b;
}
std::int64_t toInt64(Wide v) {
  constexpr Wide lo = std::numeric_limits<std::int64_t>::min();
  constexpr Wide hi = std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(std::clamp(v, lo, hi));
}

// Widened before the negation, because the lowest 64-bit value has no positive counterpart in 64
// bits.
Wide calendarMagnitude(std::int64_t v) { return v < 0 ? -Wide(v) : Wide(v); }
// A pattern of 0 is no pattern.
std::optional<Wide> patternOf(const std::optional<std::int64_t>& pattern) {
  if (!pattern || *pattern == 0) return std::nullopt;
  return calendarMagnitude(*pattern);
}

// C++ division rounds toward zero, which miscounts below year 0: -7 / 4 gives -1 where the floor
// is -2. multiplesIn needs the floor: for 4 in [-7, 0] it takes 0 - (-2) = 2, the multiples -4 and
// 0.
Wide floorDivWide(Wide a, Wide b) {  // b > 0
  const Wide q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
Wide gcdWide(Wide a, Wide b) {
  while (b != 0) {
    const Wide t = a % b;
    a = b;
    b = t;
  }
  return a;
}
Wide lcmWide(Wide a, Wide b) {  // both > 0, at most kDivisorCap
  // Dividing by the gcd first keeps the numbers small, and q is tested against the cap before
  // multiplying: 2^100 times 2^63 would not fit in 128 bits. For 4 and 6, q is 2 and the result
  // 12.
  const Wide q = a / gcdWide(a, b);
  return q > kDivisorCap / b ? kDivisorCap : std::min(q * b, kDivisorCap);
}
// Multiples of k (> 0) in [lo, hi].
Wide multiplesIn(Wide k, Wide lo, Wide hi) { return floorDivWide(hi, k) - floorDivWide(lo - 1, k); }

bool divides(Wide k, Wide y) { return y % k == 0; }

template <class T>
std::string calendarListJson(const std::vector<T>& items) {
  // Starts as an array so that an empty list is still written as an array; a default Json value is
  // null.
  Json list = Json::array();
  for (const T& item : items) list.push_back(item.toJson());
  return compactJson(list);
}

}  // namespace

// An absent change keeps the present value. The ids, the owner and createdAt carry over, as no
// change is applied to them, and updatedAt stays old unless the caller sets it.
CalendarSystemEntity CalendarSystemEntity::copyWith(const CalendarSystemChanges& c) const {
  CalendarSystemEntity copy = *this;
  if (c.name) copy.name = *c.name;
  if (c.description) copy.description = *c.description;
  if (c.months) copy.months = *c.months;
  if (c.weekdays) copy.weekdays = *c.weekdays;
  if (c.eras) copy.eras = *c.eras;
  if (c.hoursPerDay) copy.hoursPerDay = *c.hoursPerDay;
  if (c.leapRules) copy.leapRules = *c.leapRules;
  if (c.moons) copy.moons = *c.moons;
  if (c.isDefault) copy.isDefault = *c.isDefault;
  if (c.updatedAt) copy.updatedAt = *c.updatedAt;
  return copy;
}

std::string CalendarSystemEntity::monthsJsonString() const { return calendarListJson(months); }
std::string CalendarSystemEntity::weekdaysJsonString() const { return calendarListJson(weekdays); }
std::string CalendarSystemEntity::erasJsonString() const { return calendarListJson(eras); }
std::string CalendarSystemEntity::leapRulesJsonString() const { return compactJson(leapRules.toJson()); }
std::optional<std::string> CalendarSystemEntity::moonsJsonString() const {
  // An absent list gives no text, while a present but empty one gives an empty JSON array, so the
  // two stay distinct.
  if (!moons) return std::nullopt;
  return calendarListJson(*moons);
}

namespace {

// Sums the first `count` months; `count` must not exceed the list's size, as the index is not
// checked here.
Wide sumOfMonths(const std::vector<MonthDefinition>& months, bool leap, std::size_t count) {
  Wide total = 0;
  for (std::size_t i = 0; i < count; ++i) total = addWide(total, leap ? months[i].daysLeap : months[i].daysNormal);
  return total;
}

// Leap years among the years [first, last] (first <= last), counted over
// whole cycles: multiples of the interval, less those of the interval with
// the exclude pattern, plus those of all three.
Wide leapYearsBetween(const LeapRules& rules, Wide first, Wide last) {
  // An interval of 0 or less means no leap years, and it must return before the divisions by the
  // interval.
  if (rules.interval <= 0) return 0;
  const Wide lo = first - rules.offset;
  const Wide hi = last - rules.offset;
  const Wide interval = rules.interval;
  Wide count = multiplesIn(interval, lo, hi);
  const std::optional<Wide> exclude = patternOf(rules.excludePattern);
  if (!exclude) return count;
  // A year loses its leap day only when both interval and exclude pattern divide it, hence the
  // lowest common multiple. With interval 4, exclude 100, include 400 and offset 0, years 1 to
  // 2000 give 500 - 20 + 5 = 485.
  const Wide withExclude = lcmWide(interval, std::min(*exclude, kDivisorCap));
  count -= multiplesIn(withExclude, lo, hi);
  if (const std::optional<Wide> include = patternOf(rules.includePattern)) {
    count += multiplesIn(lcmWide(withExclude, std::min(*include, kDivisorCap)), lo, hi);
  }
  return count;
}

}  // namespace

std::int64_t CalendarSystemEntity::totalDaysInYear() const { return toInt64(sumOfMonths(months, false, months.size())); }
std::int64_t CalendarSystemEntity::totalDaysInLeapYear() const {
  return toInt64(sumOfMonths(months, true, months.size()));
}

bool CalendarSystemEntity::isLeapYear(std::int64_t year) const {
  if (leapRules.interval <= 0) return false;
  const Wide y = Wide(year) - leapRules.offset;
  if (!divides(leapRules.interval, y)) return false;
  const std::optional<Wide> exclude = patternOf(leapRules.excludePattern);
  // The include pattern is asked only about years that the exclude pattern hits; it never makes a
  // leap year of one the interval misses.
  if (!exclude || !divides(*exclude, y)) return true;
  const std::optional<Wide> include = patternOf(leapRules.includePattern);
  return include && divides(*include, y);
}

std::int64_t CalendarSystemEntity::daysInMonth(std::int64_t year, std::int64_t month) const {
  // The negative test comes first, since the cast would turn a negative index into a huge one.
  if (month < 0 || static_cast<std::uint64_t>(month) >= months.size()) return 0;
  const MonthDefinition& m = months[static_cast<std::size_t>(month)];
  return isLeapYear(year) ? m.daysLeap : m.daysNormal;
}

std::int64_t CalendarSystemEntity::absoluteTick(std::int64_t year, std::int64_t month, std::int64_t day) const {
  const Wide normal = sumOfMonths(months, false, months.size());
  const Wide leap = sumOfMonths(months, true, months.size());
  // Years 1 .. year-1 count forward; years year .. 0 count backward.
  Wide yearPart = 0;
  // Year 1 has no whole years before it. Year 0 covers the range 0 to 0, one year, negated below:
  // with twelve 30-day months and no leap rule its first day is -360, and its last is -360 + 330 +
  // 29 = -1.
  if (year != 1) {
    const Wide first = year > 1 ? Wide(1) : Wide(year);
    const Wide last = year > 1 ? Wide(year) - 1 : Wide(0);
    const Wide years = last - first + 1;
    const Wide leapYears = leapYearsBetween(leapRules, first, last);
    yearPart = addWide(mulWide(years - leapYears, normal), mulWide(leapYears, leap));
    if (year < 1) yearPart = -yearPart;
  }
  // A negative month counts as the first, and one past the end adds the days of all months, so
  // sumOfMonths stays inside the list.
  const std::size_t before =
      month <= 0 ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(month), months.size()));
  const Wide monthPart = sumOfMonths(months, isLeapYear(year), before);
  return toInt64(addWide(addWide(yearPart, monthPart), Wide(day) - 1));
}

std::int64_t CalendarSystemEntity::dayOfWeek(std::int64_t year, std::int64_t month, std::int64_t day) const {
  if (weekdays.empty()) return 0;
  const Wide count = static_cast<Wide>(weekdays.size());
  const Wide r = Wide(absoluteTick(year, month, day)) % count;
  // The remainder takes the sign of the count, so days before day 0 need a shift: with 7 weekdays,
  // -1 gives -1 + 7 = 6, the last weekday.
  return static_cast<std::int64_t>(r < 0 ? r + count : r);
}

const EraDefinition* CalendarSystemEntity::eraOfYear(std::int64_t year) const {
  const auto found = std::find_if(eras.begin(), eras.end(), [&](const EraDefinition& era) { return era.contains(year); });
  // Points into this entity's own list, so it is valid only while the entity lives and `eras` is
  // not changed.
  return found == eras.end() ? nullptr : &*found;
}

std::string CalendarSystemEntity::formatDate(std::int64_t year, std::int64_t month, std::int64_t day,
                                             std::optional<std::int64_t> hour) const {
  // Only the month is checked, because it indexes a list; day, year and hour are printed as given.
  const bool known = month >= 0 && static_cast<std::uint64_t>(month) < months.size();
  std::string text = std::to_string(day) + ' ';
  text += known ? months[static_cast<std::size_t>(month)].name : "Month " + std::to_string(month);
  text += ", Year " + std::to_string(year);
  if (const EraDefinition* era = eraOfYear(year)) text += ' ' + era->abbreviation;
  if (hour) text += ", Hour " + std::to_string(*hour);
  return text;
}

}  // namespace tellwick::calendar
