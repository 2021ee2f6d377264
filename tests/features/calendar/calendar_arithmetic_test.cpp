/*
 * Tests the date arithmetic of configurable calendars: day numbers, weekdays, leap years,
 * formatting, eras and comparison. Most tests start from the Gregorian preset and change its
 * rules, months or weekdays. Known values come first, then extreme calendars that must still give
 * an answer. Finally, day numbers of random calendars are compared with a plain year-by-year sum.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "features/calendar/data/presets/calendar_presets.h"
#include "features/calendar/domain/entities/calendar_date.h"
#include "features/calendar/domain/entities/calendar_system_entity.h"

namespace tellwick::calendar {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// Also stands for "weekday not checked" in the first test's table.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

CalendarSystemEntity gregorian() { return CalendarPresets::gregorian("g", "u"); }

// Gregorian months, weekdays and eras with other leap rules, so that a difference in the result
// comes from the rules alone.
CalendarSystemEntity withRules(LeapRules rules) {
  CalendarSystemEntity c = gregorian();
  c.leapRules = rules;
  return c;
}

// Tick 0 is the first day of year 1. Months count from 0 and days from 1, and year 0 exists.
TEST(CalendarArithmetic, GregorianDatesCountFromYearOne) {
  const CalendarSystemEntity g = gregorian();
  struct Case {
    std::int64_t year, month, day, tick, weekday;
  } cases[] = {
      {1, 0, 1, 0, 0},        {2024, 0, 1, 738885, 0}, {0, 0, 1, -366, 5},
      {0, 11, 31, -1, 6},     {-1, 0, 1, -731, kMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "/" + std::to_string(c.month) + "/" + std::to_string(c.day));
    EXPECT_EQ(g.absoluteTick(c.year, c.month, c.day), c.tick);
    if (c.weekday != kMin) {
      EXPECT_EQ(g.dayOfWeek(c.year, c.month, c.day), c.weekday);
    }
  }
  EXPECT_EQ(g.dayOfWeek(2024, 1, 29), 3);
  EXPECT_EQ(g.dayOfWeek(1900, 1, 28), 2);
  // The day is not held to its month: day 0 and day 32 run into the neighbours.
  EXPECT_EQ(g.absoluteTick(2024, 1, 0), g.absoluteTick(2024, 0, 31));
  EXPECT_EQ(g.absoluteTick(2024, 0, 32), g.absoluteTick(2024, 1, 1));
  // An index past the months adds the whole year.
  EXPECT_EQ(g.absoluteTick(2023, 12, 1), g.absoluteTick(2024, 0, 1));
  EXPECT_EQ(g.absoluteTick(2023, 99, 1), g.absoluteTick(2024, 0, 1));
  // A negative month index adds no months, so the date falls in the first month.
  EXPECT_EQ(g.absoluteTick(2023, -3, 1), g.absoluteTick(2023, 0, 1));

  EXPECT_EQ(g.daysInMonth(2024, 1), 29);
  EXPECT_EQ(g.daysInMonth(2023, 1), 28);
  // An index outside the months has no days, in contrast to `absoluteTick`, which still answers
  // for it.
  EXPECT_EQ(g.daysInMonth(2024, 12), 0);
  EXPECT_EQ(g.daysInMonth(2024, -1), 0);
  EXPECT_EQ(g.totalDaysInYear(), 365);
  EXPECT_EQ(g.totalDaysInLeapYear(), 366);
}

TEST(CalendarArithmetic, LeapRulesShiftByTheOffsetAndTestPatternsOnTheShiftedYear) {
  const CalendarSystemEntity g = gregorian();
  for (std::int64_t y : {1900, 2023, 1, 3, -1, -100}) EXPECT_FALSE(g.isLeapYear(y)) << y;
  for (std::int64_t y : {2000, 2024, 4, 0, -4, -400}) EXPECT_TRUE(g.isLeapYear(y)) << y;

  // The offset is subtracted before the test: year 5 becomes 4 and is a leap year, year 4 becomes
  // 3 and isn't.
  const CalendarSystemEntity shifted = withRules({.interval = 4, .offset = 1});
  EXPECT_TRUE(shifted.isLeapYear(1));
  EXPECT_TRUE(shifted.isLeapYear(5));
  EXPECT_TRUE(shifted.isLeapYear(9));
  EXPECT_FALSE(shifted.isLeapYear(4));
  // Exclude 100 on the shifted year: 101 is out, 401 back in.
  const CalendarSystemEntity shiftedGregorian =
      withRules({.interval = 4, .offset = 1, .excludePattern = 100, .includePattern = 400});
  EXPECT_FALSE(shiftedGregorian.isLeapYear(101));
  EXPECT_TRUE(shiftedGregorian.isLeapYear(401));
  // Shifted to 399, which isn't a multiple of 4, so the include pattern never comes into play.
  EXPECT_FALSE(shiftedGregorian.isLeapYear(400));

  // An interval of zero or less means no leap years at all, so the four years before year 5 are
  // 365 days each.
  for (std::int64_t interval : {0, -4}) {
    const CalendarSystemEntity none = withRules({.interval = interval});
    for (std::int64_t y : {0, 4, 8, -4, 2000}) EXPECT_FALSE(none.isLeapYear(y)) << interval << " " << y;
    EXPECT_EQ(none.absoluteTick(5, 0, 1), 4 * 365);
  }
  // A zero pattern is no pattern; a negative one divides like its magnitude.
  EXPECT_TRUE(withRules({.interval = 4, .excludePattern = 0}).isLeapYear(1900));
  // With no include pattern, nothing brings 2000 back once the exclude pattern has taken it out.
  EXPECT_FALSE(withRules({.interval = 4, .excludePattern = 100, .includePattern = 0}).isLeapYear(2000));
  EXPECT_FALSE(withRules({.interval = 4, .excludePattern = -100, .includePattern = -400}).isLeapYear(1900));
  EXPECT_TRUE(withRules({.interval = 4, .excludePattern = -100, .includePattern = -400}).isLeapYear(2000));
}

// The eleventh month has no days in 1373 and one in 1372. Without days, the first of that month
// and the first of the next share a tick; in the leap year they are one day apart.
TEST(CalendarArithmetic, AMonthOfNoNormalDaysAddsNothingOutsideLeapYears) {
  const CalendarSystemEntity f = CalendarPresets::festivalReckoning("f", "u");
  ASSERT_EQ(f.months[10].daysNormal, 0);
  EXPECT_EQ(f.daysInMonth(1373, 10), 0);
  EXPECT_EQ(f.daysInMonth(1372, 10), 1);
  EXPECT_EQ(f.absoluteTick(1373, 11, 1), f.absoluteTick(1373, 10, 1));
  EXPECT_EQ(f.absoluteTick(1372, 11, 1), f.absoluteTick(1372, 10, 1) + 1);
}

TEST(CalendarArithmetic, DatesFormatOnOneLine) {
  const CalendarSystemEntity g = gregorian();
  // The month is an index, so 2 is March. An hour is printed when given, even 0, and left out when
  // absent. An index without a month is printed as "Month" and the number.
  EXPECT_EQ(g.formatDate(2024, 2, 15, 14), "15 March, Year 2024 AD, Hour 14");
  EXPECT_EQ(g.formatDate(0, 0, 1), "1 January, Year 0 BC");
  EXPECT_EQ(g.formatDate(2024, 12, 1), "1 Month 12, Year 2024 AD");
  EXPECT_EQ(g.formatDate(-5, 0, 3, 0), "3 January, Year -5 BC, Hour 0");
  EXPECT_EQ(g.formatDate(2024, -1, 1), "1 Month -1, Year 2024 AD");

  CalendarSystemEntity bare = g;
  bare.months.clear();
  bare.eras.clear();
  // With neither months nor eras, the month falls back to its index and the year stands without a
  // suffix.
  EXPECT_EQ(bare.formatDate(7, 0, 2), "2 Month 0, Year 7");
  ASSERT_NE(g.eraOfYear(0), nullptr);
  EXPECT_EQ(g.eraOfYear(0)->abbreviation, "BC");
  EXPECT_EQ(g.eraOfYear(1)->abbreviation, "AD");
  // Overlapping eras: the first in list order wins; a reversed range holds no year.
  CalendarSystemEntity overlapping = g;
  // Year 5 lies in both Wide and Narrow, and Wide is listed first. Reversed runs from 10 down to
  // 5, so it doesn't match even at its own end.
  overlapping.eras = {{"Reversed", "R", 10, 5, "forward"}, {"Wide", "W", 0, 100, "forward"}, {"Narrow", "N", 5, 6, "forward"}};
  EXPECT_EQ(overlapping.eraOfYear(5)->abbreviation, "W");
  EXPECT_EQ(overlapping.eraOfYear(101), nullptr);
}

TEST(CalendarArithmetic, DatesCompareByFieldsWithAnAbsentHourAsZero) {
  const CalendarDate a{2024, 1, 3, std::nullopt};
  const CalendarDate b{2024, 1, 3, 0};
  EXPECT_EQ(a.compareTo(b), 0);
  // Dates that compare as 0 can still be unequal, so the ordering can't stand in for equality.
  EXPECT_NE(a, b);
  EXPECT_LT((CalendarDate{2023, 11, 31, 23}).compareTo(a), 0);
  EXPECT_GT((CalendarDate{2024, 2, 1, std::nullopt}).compareTo(a), 0);
  EXPECT_LT(a.compareTo(CalendarDate{2024, 1, 3, 1}), 0);
  EXPECT_EQ(a.copyWith(5), (CalendarDate{2024, 5, 3, std::nullopt}));
}

// Calendars that sync or the editor can store: each function answers without
// a crash, a division by zero or an overflow (checked under the sanitizers).
TEST(CalendarArithmetic, AbsurdCalendarsStillAnswer) {
  CalendarSystemEntity zeroPattern = withRules({.interval = 4, .excludePattern = 0, .includePattern = 0});
  EXPECT_TRUE(zeroPattern.isLeapYear(100));
  // Zero patterns drop nobody, so every fourth of the 1000 years before year 1001 is a leap year,
  // which adds 250 days.
  EXPECT_EQ(zeroPattern.absoluteTick(1001, 0, 1), 1000 * 365 + 250);

  CalendarSystemEntity huge = gregorian();
  huge.months.assign(100000, MonthDefinition{"M", "M", 1000000000, 1000000000, 0});
  EXPECT_EQ(huge.totalDaysInYear(), 100000LL * 1000000000LL);
  EXPECT_EQ(huge.absoluteTick(2, 0, 1), 100000LL * 1000000000LL);
  // A year has 10^14 days here, so 10^12 years would need about 10^26, far past the 64-bit range.
  // The result stops at the limit instead of wrapping round, in both directions.
  EXPECT_EQ(huge.absoluteTick(1000000000000LL, 0, 1), kMax);
  EXPECT_EQ(huge.absoluteTick(-1000000000000LL, 0, 1), kMin);
  EXPECT_GE(huge.dayOfWeek(1000000000000LL, 5, 1), 0);

  const CalendarSystemEntity g = gregorian();
  const std::int64_t years = 1000000000000LL - 1;
  // Counts the leap years from 1 to `years` directly, as a loop over 10^12 years would not finish
  // in useful time.
  const std::int64_t leaps = years / 4 - years / 100 + years / 400;
  EXPECT_EQ(g.absoluteTick(1000000000000LL, 0, 1), years * 365 + leaps);
  EXPECT_TRUE(g.isLeapYear(1000000000000LL));

  struct Case {
    const char* name;
    LeapRules rules;
    std::int64_t monthDays;
  } cases[] = {
      {"offsets at the ends", {.interval = 4, .offset = kMin}, 30},
      {"offset at the top", {.interval = kMax, .offset = kMax, .excludePattern = kMin, .includePattern = kMax}, 30},
      {"patterns at the ends", {.interval = 3, .offset = -7, .excludePattern = kMin, .includePattern = kMin}, -5},
      {"interval of one", {.interval = 1, .excludePattern = kMax, .includePattern = 1}, kMax},
      {"negative lengths", {.interval = 2}, kMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CalendarSystemEntity calendar = withRules(c.rules);
    // Halving before negating matters: -kMin doesn't fit in 64 bits, but -(kMin / 2) does. The
    // second length has the opposite sign, so a calendar can mix positive and negative months.
    calendar.months.assign(3, MonthDefinition{"M", "M", c.monthDays, -(c.monthDays / 2), 0});
    calendar.weekdays.resize(7);
    // Combines both ends of the range, and values near them, with ordinary ones. The results of
    // most calls are dropped, since it's enough that they return; only the weekday has a range to
    // check.
    for (std::int64_t year : {kMin, kMin + 1, std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}, kMax - 1, kMax}) {
      for (std::int64_t month : {kMin, std::int64_t{0}, std::int64_t{2}, kMax}) {
        for (std::int64_t day : {kMin, std::int64_t{1}, kMax}) {
          (void)calendar.isLeapYear(year);
          (void)calendar.daysInMonth(year, month);
          (void)calendar.absoluteTick(year, month, day);
          const std::int64_t weekday = calendar.dayOfWeek(year, month, day);
          EXPECT_TRUE(weekday >= 0 && weekday < 7);
          (void)calendar.formatDate(year, month, day, day);
        }
      }
    }
  }
  CalendarSystemEntity empty = gregorian();
  empty.months.clear();
  empty.weekdays.clear();
  EXPECT_EQ(empty.totalDaysInYear(), 0);
  // Without months the years have no length, so just the day counts: 17 - 1 = 16. Without weekdays
  // the weekday is 0, with no division by their number.
  EXPECT_EQ(empty.absoluteTick(2024, 3, 17), 16);
  EXPECT_EQ(empty.dayOfWeek(2024, 3, 17), 0);
  EXPECT_EQ(empty.daysInMonth(2024, 0), 0);
}

// The Part's year-by-year sum, kept as a running total from year 0 outward,
// against the closed form over whole leap cycles.
TEST(CalendarArithmetic, TheClosedFormEqualsTheYearByYearSum) {
  // A fixed seed repeats the same calendars on each run, so the calendar number in a failure
  // message can be found again.
  std::mt19937_64 random(20261217);
  auto between = [&](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(random);
  };
  // About one pattern in ten is absent and one in ten is zero. The rest may be negative.
  auto pattern = [&]() -> std::optional<std::int64_t> {
    const std::int64_t roll = between(0, 9);
    if (roll == 0) return std::nullopt;
    if (roll == 1) return 0;
    return between(-500, 500);
  };
  constexpr std::int64_t kFirst = -5000;
  constexpr std::int64_t kLast = 5000;
  int mismatches = 0;
  // Stops after five mismatches, so one broken rule doesn't flood the output.
  for (int n = 0; n < 1000 && mismatches < 5; ++n) {
    CalendarSystemEntity c = gregorian();
    c.months.clear();
    // Every fiftieth calendar has no months, and every seventh below has no weekdays, so the empty
    // cases are sure to come up.
    const std::int64_t monthCount = n % 50 == 0 ? 0 : between(1, 20);
    for (std::int64_t i = 0; i < monthCount; ++i) c.months.push_back({"M", "M", between(0, 40), between(0, 40), i});
    if (n % 7 == 0) c.weekdays.clear();
    // The interval's range includes zero and negative values, which stand for calendars without
    // leap years.
    c.leapRules = LeapRules{.interval = between(-3, 10), .offset = between(-10, 10), .excludePattern = pattern(),
                            .includePattern = pattern()};
    const std::int64_t normal = c.totalDaysInYear();
    const std::int64_t leap = c.totalDaysInLeapYear();
    auto length = [&](std::int64_t year) { return c.isLeapYear(year) ? leap : normal; };
    std::int64_t forward = 0;  // days of years 1 .. y-1
    for (std::int64_t y = 1; y <= kLast && mismatches < 5; ++y) {
      if (c.absoluteTick(y, 0, 1) != forward) {
        ++mismatches;
        ADD_FAILURE() << "calendar " << n << " year " << y << ": " << c.absoluteTick(y, 0, 1) << " != " << forward;
      }
      // Added after the check, because a year's first day lies behind the earlier years but not
      // its own.
      forward += length(y);
    }
    std::int64_t backward = 0;  // days of years y .. 0
    for (std::int64_t y = 0; y >= kFirst && mismatches < 5; --y) {
      // Added before the check, the reverse of the loop above: the start of year 0 already lies
      // one whole year before tick 0, at -366 in the Gregorian calendar.
      backward += length(y);
      if (c.absoluteTick(y, 0, 1) != -backward) {
        ++mismatches;
        ADD_FAILURE() << "calendar " << n << " year " << y << ": " << c.absoluteTick(y, 0, 1) << " != " << -backward;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace tellwick::calendar
