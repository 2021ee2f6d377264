/*
 * Reads a weekday from its stored object and writes it back; both texts are required, though
 * either may be empty.
 */
#include "features/calendar/domain/models/weekday_definition.h"

#include <nlohmann/json.hpp>

#include "features/calendar/domain/models/calendar_json.h"

namespace tellwick::calendar {

std::optional<WeekdayDefinition> WeekdayDefinition::fromJson(const Json& json) {
  const std::optional<FlatRecord> record = flatRecordOf(json);
  return record ? fromRecord(*record) : std::nullopt;
}

std::optional<WeekdayDefinition> WeekdayDefinition::fromRecord(const FlatRecord& record) {
  const auto name = readTextKey(record, "name");
  const auto abbreviation = readTextKey(record, "abbreviation");
  if (!name.value || !abbreviation.value) return std::nullopt;
  return WeekdayDefinition{.name = *name.value, .abbreviation = *abbreviation.value};
}

// Each inner pair starts with a string, which is what makes the JSON library build an object here
// and not a list of lists.
Json WeekdayDefinition::toJson() const { return Json{{"name", name}, {"abbreviation", abbreviation}}; }

}  // namespace tellwick::calendar
