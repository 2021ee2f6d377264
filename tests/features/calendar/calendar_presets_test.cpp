/*
 * Pins down the built-in calendars, since their names, lengths and JSON texts are what users and
 * stored rows end up with. The first test walks the list of presets and compares each one with a
 * table of expected values, and makes it twice to show that the result depends on its arguments
 * and the clock alone. The second calls the preset functions directly and checks dates, leap years
 * and the texts for eras and moons.
 */
#include <gtest/gtest.h>

#include "features/calendar/data/presets/calendar_presets.h"

namespace tellwick::calendar {
namespace {

TEST(CalendarPresets, TheFourPresetsInTheirOrderWithTheirYearLengths) {
  const std::vector<CalendarPresetEntry> all = CalendarPresets::all();
  ASSERT_EQ(all.size(), 4u);
  struct Case {
    const char* name;
    const char* description;
    std::size_t months, weekdays;
    std::int64_t normal, leap;
    // The lengths follow from the months: 13 times 28 is 364 and 12 times 30 is 360. The festival
    // calendar has 18 entries, twelve months with 360 days and six more that add 5 days, or 6 in a
    // leap year.
    bool moons;
  } cases[] = {
      {"Earth (Gregorian)", "Standard Earth calendar with 12 months and leap years", 12, 7, 365, 366, true},
      {"Lunar 13-Month", "13 months of 28 days each, aligned to moon cycles", 13, 7, 364, 364, true},
      {"Simple Fantasy", "12 equal months of 30 days, 6-day weeks", 12, 6, 360, 360, false},
      {"Festival Reckoning", "12 months of 30 days plus festival days, 10-day weeks", 18, 10, 365, 366, true},
  };
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(all[i].name, c.name);
    EXPECT_EQ(all[i].description, c.description);
    const CalendarSystemEntity made = all[i].create("id-1", "user-1", std::string("p1"));
    EXPECT_EQ(made.id, "id-1");
    EXPECT_EQ(made.userId, "user-1");
    EXPECT_EQ(made.projectId, "p1");
    EXPECT_FALSE(made.seriesId);
    EXPECT_EQ(made.name, c.name);
    // The calendar's own description is the list's text with a full stop added.
    EXPECT_EQ(made.description, std::string(c.description) + ".");
    EXPECT_EQ(made.hoursPerDay, 24);
    EXPECT_FALSE(made.isDefault);
    EXPECT_EQ(made.createdAt, made.updatedAt);
    EXPECT_EQ(made.months.size(), c.months);
    EXPECT_EQ(made.weekdays.size(), c.weekdays);
    EXPECT_EQ(made.totalDaysInYear(), c.normal);
    EXPECT_EQ(made.totalDaysInLeapYear(), c.leap);
    EXPECT_EQ(made.moons.has_value(), c.moons);
    // A calendar without moons gives no text at all, not an empty list.
    EXPECT_EQ(made.moonsJsonString().has_value(), c.moons);
    if (made.moons) {
      EXPECT_EQ(made.moons->size(), 1u);
    }
    // The sort order counts from 0 without gaps, so it equals the index.
    for (std::size_t m = 0; m < made.months.size(); ++m) EXPECT_EQ(made.months[m].sortOrder, static_cast<std::int64_t>(m));
    // A second call differs at most in its times.
    CalendarSystemEntity again = all[i].create("id-1", "user-1", std::string("p1"));
    again.createdAt = made.createdAt;
    again.updatedAt = made.updatedAt;
    EXPECT_EQ(again, made);
  }
  EXPECT_FALSE(CalendarPresets::lunar13("x", "u").projectId);
}

TEST(CalendarPresets, PresetDefinitionsAsTheCalendarsNeedThem) {
  const CalendarSystemEntity lunar = CalendarPresets::lunar13("l", "u");
  EXPECT_EQ(lunar.months.front().name, "First Moon");
  EXPECT_EQ(lunar.months.back().name, "Thirteenth Moon");
  EXPECT_EQ(lunar.months.back().abbreviation, "M13");
  EXPECT_FALSE(lunar.isLeapYear(4));
  // Months are passed from 0 and days from 1, so month 12 is the thirteenth.
  EXPECT_EQ(lunar.formatDate(3, 12, 28), "28 Thirteenth Moon, Year 3 Y");

  const CalendarSystemEntity fantasy = CalendarPresets::simpleFantasy("s", "u");
  // Day 7 is six days after the first, and 6 modulo the 6-day week is 0 again.
  EXPECT_EQ(fantasy.dayOfWeek(1, 0, 7), 0);
  EXPECT_EQ(fantasy.formatDate(12, 11, 30), "30 Longnight, Year 12 CE");

  const CalendarSystemEntity festival = CalendarPresets::festivalReckoning("f", "u");
  EXPECT_TRUE(festival.isLeapYear(1372));
  EXPECT_FALSE(festival.isLeapYear(1373));
  EXPECT_TRUE(festival.isLeapYear(0));
  // The entry at index 10 exists in leap years only. In other years it stays in the list with 0
  // days, so the indexes of later entries do not move.
  EXPECT_EQ(festival.daysInMonth(1372, 10), 1);
  EXPECT_EQ(festival.daysInMonth(1373, 10), 0);
  // Ten days after the first, the 10-day week starts over: 10 modulo 10 is 0.
  EXPECT_EQ(festival.dayOfWeek(1, 0, 11), 0);
  EXPECT_EQ(festival.moonsJsonString(), R"([{"name":"Silverlamp","phaseLengthDays":30.4375,"phaseOffset":0.0}])");

  const CalendarSystemEntity g = CalendarPresets::gregorian("g", "u");
  // An open end of an era is written as null, not left out. The backward era ends at year 0 and
  // the forward one starts at 1, so no year falls between them.
  EXPECT_EQ(g.erasJsonString(),
            R"([{"name":"Before Christ","abbreviation":"BC","startYear":null,"endYear":0,"direction":"backward"},)"
            R"({"name":"Anno Domini","abbreviation":"AD","startYear":1,"endYear":null,"direction":"forward"}])");
  EXPECT_EQ(g.moonsJsonString(), R"([{"name":"Moon","phaseLengthDays":29.53059,"phaseOffset":0.0}])");
}

}  // namespace
}  // namespace tellwick::calendar
