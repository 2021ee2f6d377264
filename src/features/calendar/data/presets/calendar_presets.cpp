/*
 * Builds four ready-made calendars in memory and lists them with their names, descriptions and
 * factories. Each factory starts from presetCalendar(), which fills in the ids, texts, day length
 * and times, and then adds months, weekdays and eras, plus leap rules and moons where the calendar
 * has them. Nothing is shared between results, so a caller may change one freely. Month order
 * matters: sortOrder follows the position in the list.
 */
#include "features/calendar/data/presets/calendar_presets.h"

#include <cstdio>

namespace tellwick::calendar {
namespace {

// Each name and text serves twice, in the list from all() and in the calendar itself, so a change
// here alters both.
constexpr const char* kGregorianName = "Earth (Gregorian)";
constexpr const char* kGregorianText = "Standard Earth calendar with 12 months and leap years";
constexpr const char* kLunarName = "Lunar 13-Month";
constexpr const char* kLunarText = "13 months of 28 days each, aligned to moon cycles";
constexpr const char* kFantasyName = "Simple Fantasy";
constexpr const char* kFantasyText = "12 equal months of 30 days, 6-day weeks";
constexpr const char* kFestivalName = "Festival Reckoning";
constexpr const char* kFestivalText = "12 months of 30 days plus festival days, 10-day weeks";

// One row of a month table. The two day counts differ just for months that leap years lengthen,
// and a normal count of 0 makes a month that has days in leap years alone.
struct PresetMonth {
  const char* name;
  const char* abbreviation;
  std::int64_t normal;
  std::int64_t leap;
};

std::vector<MonthDefinition> presetMonths(std::initializer_list<PresetMonth> list) {
  std::vector<MonthDefinition> months;
  for (const PresetMonth& m : list) {
    // size() is read before the new month is added, so the first month gets sortOrder 0 and the
    // twelfth gets 11. Inserting a row in a table renumbers the ones after it.
    months.push_back(MonthDefinition{.name = m.name,
                                     .abbreviation = m.abbreviation,
                                     .daysNormal = m.normal,
                                     .daysLeap = m.leap,
                                     .sortOrder = static_cast<std::int64_t>(months.size())});
  }
  return months;
}

// Shared by the Gregorian and the lunar calendar; the other two bring their own weeks.
std::vector<WeekdayDefinition> sevenDayWeek() {
  return {{"Monday", "Mon"},   {"Tuesday", "Tue"},  {"Wednesday", "Wed"}, {"Thursday", "Thu"},
          {"Friday", "Fri"},   {"Saturday", "Sat"}, {"Sunday", "Sun"}};
}

// The common base of the presets. Months, weekdays, eras, leap rules and moons keep their defaults
// here, so a factory that leaves one out gets the entity's default for it.
CalendarSystemEntity presetCalendar(const std::string& id, const std::string& userId,
                                    const std::optional<std::string>& projectId, const char* name,
                                    const char* description) {
  // Read once, so that the creation and update times of a new preset are equal.
  const DateTime now = DateTime::now();
  return CalendarSystemEntity{.id = id,
                              .userId = userId,
                              .projectId = projectId,
                              .seriesId = std::nullopt,
                              .name = name,
                              .description = std::string(description) + ".",
                              .hoursPerDay = 24,
                              .isDefault = false,
                              .createdAt = now,
                              .updatedAt = now};
}

}  // namespace

std::vector<CalendarPresetEntry> CalendarPresets::all() {
  // A default argument does not carry over into a std::function, so callers of these entries must
  // pass the project id even when it is none.
  return {{kGregorianName, kGregorianText, &CalendarPresets::gregorian},
          {kLunarName, kLunarText, &CalendarPresets::lunar13},
          {kFantasyName, kFantasyText, &CalendarPresets::simpleFantasy},
          {kFestivalName, kFestivalText, &CalendarPresets::festivalReckoning}};
}

CalendarSystemEntity CalendarPresets::gregorian(const std::string& id, const std::string& userId,
                                                const std::optional<std::string>& projectId) {
  CalendarSystemEntity c = presetCalendar(id, userId, projectId, kGregorianName, kGregorianText);
  // The months add up to 365 days, or 366 in a leap year, where February alone grows from 28 to
  // 29.
  c.months = presetMonths({{"January", "Jan", 31, 31},
                           {"February", "Feb", 28, 29},
                           {"March", "Mar", 31, 31},
                           {"April", "Apr", 30, 30},
                           {"May", "May", 31, 31},
                           {"June", "Jun", 30, 30},
                           {"July", "Jul", 31, 31},
                           {"August", "Aug", 31, 31},
                           {"September", "Sep", 30, 30},
                           {"October", "Oct", 31, 31},
                           {"November", "Nov", 30, 30},
                           {"December", "Dec", 31, 31}});
  c.weekdays = sevenDayWeek();
  // The era that counts backward ends at year 0 and the one that counts forward starts at year 1,
  // so their ranges do not overlap.
  c.eras = {EraDefinition{.name = "Before Christ", .abbreviation = "BC", .endYear = 0, .direction = "backward"},
            EraDefinition{.name = "Anno Domini", .abbreviation = "AD", .startYear = 1, .direction = "forward"}};
  // The Gregorian rule: years divisible by 4 are leap years, except full centuries not divisible
  // by 400. So 2024 and 2000 are leap years, while 1900 is not.
  c.leapRules = LeapRules{.interval = 4, .offset = 0, .excludePattern = 100, .includePattern = 400};
  c.moons = std::vector<MoonDefinition>{{"Moon", 29.53059, 0.0}};
  return c;
}

// Thirteen months of 28 days make 364 days, exactly 52 seven-day weeks. Both day counts are equal
// and no leap rules are set, so the year length stays fixed.
CalendarSystemEntity CalendarPresets::lunar13(const std::string& id, const std::string& userId,
                                              const std::optional<std::string>& projectId) {
  CalendarSystemEntity c = presetCalendar(id, userId, projectId, kLunarName, kLunarText);
  static constexpr const char* kOrdinals[] = {"First",   "Second", "Third",    "Fourth",  "Fifth",
                                              "Sixth",   "Seventh", "Eighth",  "Ninth",   "Tenth",
                                              "Eleventh", "Twelfth", "Thirteenth"};
  // The month count comes from the array of ordinals, so adding a word there adds a month.
  for (std::size_t i = 0; i < std::size(kOrdinals); ++i) {
    char abbreviation[8];
    // Counts from 1 and pads to two digits: i = 0 gives "M01" and i = 12 gives "M13". That is
    // three characters and the terminator, which fits the buffer of 8.
    std::snprintf(abbreviation, sizeof abbreviation, "M%02zu", i + 1);
    c.months.push_back(MonthDefinition{.name = std::string(kOrdinals[i]) + " Moon",
                                       .abbreviation = abbreviation,
                                       .daysNormal = 28,
                                       .daysLeap = 28,
                                       .sortOrder = static_cast<std::int64_t>(i)});
  }
  c.weekdays = sevenDayWeek();
  c.eras = {EraDefinition{.name = "Year", .abbreviation = "Y"}};
  c.moons = std::vector<MoonDefinition>{{"Moon", 29.5, 0.0}};
  return c;
}

// Twelve months of 30 days make 360 days. With a six-day week a month is exactly five weeks and
// the year 60, so a change to either length breaks that fit. No leap rules or moons are set.
CalendarSystemEntity CalendarPresets::simpleFantasy(const std::string& id, const std::string& userId,
                                                    const std::optional<std::string>& projectId) {
  CalendarSystemEntity c = presetCalendar(id, userId, projectId, kFantasyName, kFantasyText);
  c.months = presetMonths({{"Deepwinter", "Dw", 30, 30},
                           {"Thawmoon", "Th", 30, 30},
                           {"Seedsow", "Ss", 30, 30},
                           {"Brightbloom", "Bb", 30, 30},
                           {"Highsun", "Hs", 30, 30},
                           {"Goldfield", "Gf", 30, 30},
                           {"Harvestfall", "Hf", 30, 30},
                           {"Redleaf", "Rl", 30, 30},
                           {"Mistweave", "Mw", 30, 30},
                           {"Darkfall", "Df", 30, 30},
                           {"Frostheim", "Fh", 30, 30},
                           {"Longnight", "Ln", 30, 30}});
  c.weekdays = {{"Starday", "Sta"}, {"Moonday", "Moo"}, {"Windsday", "Win"},
                {"Earthday", "Ear"}, {"Fireday", "Fir"}, {"Restday", "Res"}};
  c.eras = {EraDefinition{.name = "Common Era", .abbreviation = "CE"}};
  return c;
}

CalendarSystemEntity CalendarPresets::festivalReckoning(const std::string& id, const std::string& userId,
                                                        const std::optional<std::string>& projectId) {
  CalendarSystemEntity c = presetCalendar(id, userId, projectId, kFestivalName, kFestivalText);
  // Festivals are months of their own, one day long, placed between the long ones. Twelve times 30
  // plus five festivals make 365 days; Oathday has 0 days in a normal year and 1 in a leap year,
  // which then has 366.
  c.months = presetMonths({{"Frostmere", "Frm", 30, 30},
                           {"Hearthfeast", "Hth", 1, 1},
                           {"Icewane", "Icw", 30, 30},
                           {"Thawing", "Thw", 30, 30},
                           {"Rainfall", "Rnf", 30, 30},
                           {"Greening", "Grn", 1, 1},
                           {"Blossom", "Bls", 30, 30},
                           {"Greentide", "Grt", 30, 30},
                           {"Sunreach", "Snr", 30, 30},
                           {"Sunfeast", "Snf", 1, 1},
                           {"Oathday", "Oat", 0, 1},
                           {"Highsun", "Hsn", 30, 30},
                           {"Goldenrod", "Gdr", 30, 30},
                           {"Harvest Home", "Hvh", 1, 1},
                           {"Leaffall", "Lff", 30, 30},
                           {"Mistmarch", "Msm", 30, 30},
                           {"Lantern Night", "Ltn", 1, 1},
                           {"Longdark", "Lgd", 30, 30}});
  static constexpr const char* kDayNames[][2] = {
      {"First-day", "1st"},   {"Second-day", "2nd"}, {"Third-day", "3rd"}, {"Fourth-day", "4th"},
      {"Fifth-day", "5th"},   {"Sixth-day", "6th"},  {"Seventh-day", "7th"}, {"Eighth-day", "8th"},
      {"Ninth-day", "9th"},   {"Tenth-day", "10th"}};
  // Appends to the list, which is still empty because presetCalendar() sets no weekdays.
  for (const auto& day : kDayNames) c.weekdays.push_back({day[0], day[1]});
  c.eras = {EraDefinition{.name = "Founding Reckoning", .abbreviation = "FR"}};
  // Every fourth year from year 0 is a leap year, in which "Oathday" has its day.
  c.leapRules = LeapRules{.interval = 4, .offset = 0};
  // One leap year in four gives an average year of 365.25 days, and a twelfth of that is 30.4375,
  // so the moon completes twelve cycles in an average year.
  c.moons = std::vector<MoonDefinition>{{"Silverlamp", 30.4375, 0.0}};
  return c;
}

}  // namespace tellwick::calendar
