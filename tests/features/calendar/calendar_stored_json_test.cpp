/*
 * Tests the JSON texts in which a calendar row keeps its months, weekdays, eras, leap rules and
 * moons. Writing goes from the entity to its texts, and reading goes back through
 * CalendarSystemMapper::fromEntry; rowOf links the two without a database. The tests fix the exact
 * texts, show that a calendar survives the round trip, and show what a damaged text turns into.
 * The last one holds the one-pass reader, readFlatJson, against the general JSON parser.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/database/tables/calendar_systems_table.h"
#include "features/calendar/data/mappers/calendar_system_mapper.h"
#include "features/calendar/data/presets/calendar_presets.h"

namespace tellwick::calendar {
namespace {

// Takes the texts from the entity's own writers, so that fromEntry(rowOf(c)) is a full round trip.
// The times are handed over in UTC.
database::CalendarSystemEntry rowOf(const CalendarSystemEntity& c) {
  return database::CalendarSystemEntry{.id = c.id,
                                       .userId = c.userId,
                                       .projectId = c.projectId,
                                       .seriesId = c.seriesId,
                                       .name = c.name,
                                       .description = c.description,
                                       .monthsJson = c.monthsJsonString(),
                                       .weekdaysJson = c.weekdaysJsonString(),
                                       .erasJson = c.erasJsonString(),
                                       .hoursPerDay = c.hoursPerDay,
                                       .leapRulesJson = c.leapRulesJsonString(),
                                       .moonsJson = c.moonsJsonString(),
                                       .isDefault = c.isDefault,
                                       .createdAt = c.createdAt.toUtc(),
                                       .updatedAt = c.updatedAt.toUtc()};
}

TEST(CalendarStoredJson, TextsKeepTheirKeyOrderAndReadBackToTheSameCalendar) {
  const CalendarSystemEntity g = CalendarPresets::gregorian("g", "u", std::string("p"));
  // rfind with position 0 can match at the start only, so this asks whether the text begins with
  // the given January entry. The key order is part of the check.
  EXPECT_EQ(g.monthsJsonString().rfind(
                R"([{"name":"January","abbreviation":"Jan","daysNormal":31,"daysLeap":31,"sortOrder":0},)", 0),
            0u);
  EXPECT_EQ(g.leapRulesJsonString(), R"({"interval":4,"offset":0,"excludePattern":100,"includePattern":400})");
  // Without the two year patterns their keys are left out, not written as null as an era's open
  // years are.
  EXPECT_EQ(CalendarPresets::simpleFantasy("s", "u").leapRulesJsonString(), R"({"interval":0,"offset":0})");
  EXPECT_EQ(g.weekdaysJsonString().rfind(R"([{"name":"Monday","abbreviation":"Mon"},)", 0), 0u);
  for (const CalendarPresetEntry& preset : CalendarPresets::all()) {
    SCOPED_TRACE(preset.name);
    const CalendarSystemEntity made = preset.create("id", "u", std::string("p"));
    EXPECT_EQ(CalendarSystemMapper::fromEntry(rowOf(made)), made);
  }
  // Moons: absent and empty are different values.
  CalendarSystemEntity noMoons = g;
  noMoons.moons = std::vector<MoonDefinition>();
  EXPECT_EQ(noMoons.moonsJsonString(), "[]");
  EXPECT_EQ(CalendarSystemMapper::fromEntry(rowOf(noMoons)).moons, std::vector<MoonDefinition>());
  // An empty list passed to copyWith replaces the moons, while a list not passed, as in the next
  // check, keeps them.
  EXPECT_EQ(g.copyWith({.moons = std::vector<MoonDefinition>()}).moons, std::vector<MoonDefinition>());
  EXPECT_TRUE(g.copyWith({.name = "Renamed"}).moons);
  EXPECT_EQ(g.copyWith({.name = "Renamed"}).id, "g");
}

TEST(CalendarStoredJson, DamagedTextsFallBackWithoutFailingTheRead) {
  // 300 nested arrays are well-formed JSON but go past the limit of 256 levels.
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  // A row gives the five texts and what must be left after reading. A list is taken whole or not
  // at all: one bad element empties it, and bad moons become absent. Leap rules fall back to their
  // default values. The five are judged apart, so a damaged text does not affect the others.
  struct Case {
    const char* name;
    std::string months, weekdays, eras, rules;
    std::optional<std::string> moons;
    std::size_t monthCount, weekdayCount, eraCount;
    LeapRules expectedRules;
    bool moonsPresent;
  } cases[] = {
      {"a real where an integer is expected",
       R"([{"name":"A","abbreviation":"A","daysNormal":31.0}])", "[]", "[]", "{}", std::nullopt, 0, 0, 0, {}, false},
      {"a number as a text", R"([{"name":"A","abbreviation":"A","daysNormal":"31"}])", "[]", "[]", "{}",
       std::nullopt, 0, 0, 0, {}, false},
      {"one element without daysNormal empties the list",
       R"([{"name":"A","abbreviation":"A","daysNormal":3},{"name":"B","abbreviation":"B"}])", "[]", "[]", "{}",
       std::nullopt, 0, 0, 0, {}, false},
      {"a leap length that is a real", R"([{"name":"A","abbreviation":"A","daysNormal":3,"daysLeap":4.0}])", "[]",
       "[]", "{}", std::nullopt, 0, 0, 0, {}, false},
      {"optional keys absent or null", R"([{"name":"A","abbreviation":"A","daysNormal":3,"daysLeap":null}])",
       R"([{"name":"Mon","abbreviation":"M"}])", R"([{"name":"E","abbreviation":"E"}])", "{}", "[]", 1, 1, 1, {},
       true},
      {"not JSON", "nope", "{", "[1]", "[]", "{", 0, 0, 0, {}, false},
      {"an unsigned integer beyond 64 bits",
       R"([{"name":"A","abbreviation":"A","daysNormal":18446744073709551615}])", "[]", "[]", "{}", std::nullopt, 0, 0,
       0, {}, false},
      {"rules truncate reals toward zero", "[]", "[]", "[]",
       R"({"interval":4.9,"offset":-1.5,"excludePattern":1e300,"includePattern":null})", std::nullopt, 0, 0, 0,
       {.interval = 4, .offset = -1, .excludePattern = std::numeric_limits<std::int64_t>::max()}, false},
      {"rules with a text are no rules", "[]", "[]", "[]", R"({"interval":"4"})", std::nullopt, 0, 0, 0, {}, false},
      {"a moon cycle of zero or below is kept", "[]", "[]", "[]", "{}",
       R"([{"name":"M","phaseLengthDays":0},{"name":"N","phaseLengthDays":-3.5,"phaseOffset":null}])", 0, 0, 0, {},
       true},
      {"a moon without its cycle drops the moons", "[]", "[]", "[]", "{}", R"([{"name":"M"}])", 0, 0, 0, {}, false},
      {"nested deeper than 256 levels", deep, deep, deep, "{}", deep, 0, 0, 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The hours are far beyond a real day, to show that reading keeps the stored number as it is.
    database::CalendarSystemEntry row{.id = "c", .userId = "u", .name = "N", .monthsJson = c.months,
                                      .weekdaysJson = c.weekdays, .erasJson = c.eras, .hoursPerDay = 1000,
                                      .leapRulesJson = c.rules, .moonsJson = c.moons};
    const CalendarSystemEntity read = CalendarSystemMapper::fromEntry(row);
    EXPECT_EQ(read.months.size(), c.monthCount);
    EXPECT_EQ(read.weekdays.size(), c.weekdayCount);
    EXPECT_EQ(read.eras.size(), c.eraCount);
    // Real numbers are cut toward zero here, 4.9 to 4 and -1.5 to -1, and 1e300 stops at the
    // largest 64-bit value. A month's length is stricter: there a real such as 31.0 rejects the
    // list.
    EXPECT_EQ(read.leapRules, c.expectedRules);
    // The text [] gives moons that are present but empty, while a damaged text or none gives no
    // moons.
    EXPECT_EQ(read.moons.has_value(), c.moonsPresent);
    EXPECT_EQ(read.hoursPerDay, 1000);
    (void)read.formatDate(1, 0, 1, 0);
  }
  // An era without a direction is forward and writes both years as null.
  database::CalendarSystemEntry era{.id = "c", .userId = "u", .name = "N", .monthsJson = "[]", .weekdaysJson = "[]",
                                    .erasJson = R"([{"name":"Age","abbreviation":"A"}])", .leapRulesJson = "{}"};
  const CalendarSystemEntity read = CalendarSystemMapper::fromEntry(era);
  EXPECT_EQ(read.erasJsonString(), R"([{"name":"Age","abbreviation":"A","startYear":null,"endYear":null,"direction":"forward"}])");
  const CalendarSystemEntity months = CalendarSystemMapper::fromEntry(database::CalendarSystemEntry{
      .monthsJson = R"([{"name":"A","abbreviation":"A","daysNormal":3}])", .leapRulesJson = "{}"});
  // A missing leap length takes the normal one, 3 here, and a missing sort order becomes 0 for
  // this first month. Both are written out from then on.
  EXPECT_EQ(months.monthsJsonString(), R"([{"name":"A","abbreviation":"A","daysNormal":3,"daysLeap":3,"sortOrder":0}])");
}

// The one-pass reader accepts what the platform's parser accepts (to 256
// levels) and reads the same members; the fuzz target checks this on any bytes.
TEST(CalendarStoredJson, TheOnePassReaderAgreesWithTheJsonParser) {
  // Mixes texts that both readers must accept with ones that both must refuse: escapes, a byte
  // order mark, numbers at and beyond the limits, duplicate keys, broken UTF-8 and misplaced
  // commas.
  const char* texts[] = {
      R"([{"name":"A\u00e9\ud83c\udf19\n","abbreviation":"\"\/"}])",
      "\xEF\xBB\xBF[]",
      R"({"interval":-0,"offset":1E2,"excludePattern":18446744073709551615,"includePattern":-9223372036854775809})",
      R"([{"a":1e300,"b":-1e-400,"c":0.5e-320,"d":123456789012345678901234567890}])",
      R"([{"k":1,"k":"two"}, {"x":{"y":[1,2]}}, 7, null, []])",
      " \t\r\n[ ] ",
      R"(["\ud800"])", R"(["\udc00"])", "[\"\x01\"]", "[\"\xC0\xAF\"]", "[\"\xED\xA0\x80\"]",
      "[1e400]", "[-1e400]", "[01]", "[1.]", "[.5]", "[-]", "[1,]", "{,}", R"({"a" 1})", "[true false]", "nul", "[] []", "", "/*c*/[]",
      "\"text\"", "12", "[\"\xF4\x90\x80\x80\"]", "[\"\xF0\x9F\x8C\x99\"]",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    bool accepted = true;
    Json parsed;
    try {
      // The general parser reports a refusal by throwing, the one-pass reader by an empty result,
      // so the exception is turned into a flag to compare them.
      parsed = Json::parse(std::string_view(text));
    } catch (const Json::exception&) {
      accepted = false;
    }
    const std::optional<FlatDocument> read = readFlatJson(text);
    ASSERT_EQ(read.has_value(), accepted);
    // For a text that is not an array, agreement on accepting it is all that this loop checks. An
    // object's members are read further below.
    if (!accepted || !parsed.is_array()) continue;
    ASSERT_EQ(read->elements.size(), parsed.size());
    for (std::size_t i = 0; i < parsed.size(); ++i) {
      // An element that is no object still takes its place as an empty entry, so the indexes
      // match. In the text with 7, null and [] the last three entries are empty.
      ASSERT_EQ(read->elements[i].has_value(), parsed[i].is_object());
      if (!parsed[i].is_object()) continue;
      const std::optional<FlatRecord> expected = flatRecordOf(parsed[i]);
      for (const auto& [key, value] : *expected) {
        // The one-pass reader may hold a repeated key more than once, while the parser keeps the
        // last value. Searching from the back finds that one: for k given as 1 and then "two", it
        // is "two".
        const auto last = std::find_if(read->elements[i]->rbegin(), read->elements[i]->rend(),
                                       [&key = key](const auto& member) { return member.first == key; });
        // Checked before the value is read, since the end of the search must not be dereferenced.
        ASSERT_NE(last, read->elements[i]->rend());
        EXPECT_EQ(last->second, value) << key;
      }
    }
  }
  // Reads a whole object this time, whose members are in object and not in elements.
  const std::optional<FlatDocument> rules =
      readFlatJson(R"({"interval":-0,"offset":1E2,"excludePattern":18446744073709551615})");
  ASSERT_TRUE(rules);
  // 1E2 becomes 100, and the number beyond the signed 64-bit range stops at its largest value.
  // includePattern is not in the text and stays unset.
  EXPECT_EQ(LeapRules::fromRecord(rules->object),
            (LeapRules{.interval = 0, .offset = 100, .excludePattern = std::numeric_limits<std::int64_t>::max()}));
}

}  // namespace
}  // namespace tellwick::calendar
