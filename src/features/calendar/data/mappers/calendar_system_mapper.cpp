/*
 * Converts a stored calendar row into the feature's entity, parsing its JSON text columns on the
 * way. Lists go through one all-or-nothing reader, and the small wrappers around it decide what
 * unreadable text becomes for each column, so fromEntry has no failure to report. The repository
 * uses it for rows it reads and rows it watches.
 */
#include "features/calendar/data/mappers/calendar_system_mapper.h"

#include "core/database/tables/calendar_systems_table.h"
#include "platform/json/stored_json.h"

namespace tellwick::calendar {
namespace {

// The list when every element reads; none otherwise.
template <class T>
std::optional<std::vector<T>> calendarRecords(std::string_view text) {
  std::optional<FlatDocument> document = readFlatJson(text);
  if (!document || document->shape != FlatDocument::Shape::list) return std::nullopt;
  std::vector<T> items;
  items.reserve(document->elements.size());
  for (const std::optional<FlatRecord>& element : document->elements) {
    // An element that is no flat record and a record that T rejects end the same way: the whole
    // list is refused. With twelve months and one unreadable, the result is none, not eleven, as a
    // shorter list would silently change the length of the year.
    std::optional<T> item = element ? T::fromRecord(*element) : std::nullopt;
    if (!item) return std::nullopt;
    items.push_back(std::move(*item));
  }
  return items;
}

// Unreadable text and a list without elements look alike to the caller: both are an empty vector.
template <class T>
std::vector<T> calendarList(const std::string& text) {
  return calendarRecords<T>(text).value_or(std::vector<T>());
}

// Keeps the difference that calendarList drops: missing or unreadable text gives none, while a
// readable list without elements gives an empty vector.
std::optional<std::vector<MoonDefinition>> calendarMoons(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return calendarRecords<MoonDefinition>(*text);
}

LeapRules calendarRules(const std::string& text) {
  const std::optional<FlatDocument> document = readFlatJson(text);
  // Rules are a single JSON object, so a list in this column counts as unreadable and gives the
  // default rules.
  if (!document || document->shape != FlatDocument::Shape::object) return {};
  return LeapRules::fromRecord(document->object).value_or(LeapRules{});
}

}  // namespace

// Times are turned to local here; the repository turns them back to UTC when it writes.
CalendarSystemEntity CalendarSystemMapper::fromEntry(const database::CalendarSystemEntry& row) {
  return CalendarSystemEntity{.id = row.id,
                              .userId = row.userId,
                              .projectId = row.projectId,
                              .seriesId = row.seriesId,
                              .name = row.name,
                              .description = row.description,
                              .months = calendarList<MonthDefinition>(row.monthsJson),
                              .weekdays = calendarList<WeekdayDefinition>(row.weekdaysJson),
                              .eras = calendarList<EraDefinition>(row.erasJson),
                              .hoursPerDay = row.hoursPerDay,
                              .leapRules = calendarRules(row.leapRulesJson),
                              .moons = calendarMoons(row.moonsJson),
                              .isDefault = row.isDefault,
                              .createdAt = row.createdAt.toLocal(),
                              .updatedAt = row.updatedAt.toLocal()};
}

}  // namespace tellwick::calendar
