/*
 * Reads a month from its stored object, filling in what may be left out, and writes every key
 * back.
 */
#include "features/calendar/domain/models/month_definition.h"

#include <nlohmann/json.hpp>

#include "features/calendar/domain/models/calendar_json.h"

namespace tellwick::calendar {

std::optional<MonthDefinition> MonthDefinition::fromJson(const Json& json) {
  const std::optional<FlatRecord> record = flatRecordOf(json);
  return record ? fromRecord(*record) : std::nullopt;
}

std::optional<MonthDefinition> MonthDefinition::fromRecord(const FlatRecord& record) {
  const auto name = readTextKey(record, "name");
  const auto abbreviation = readTextKey(record, "abbreviation");
  const auto daysNormal = readIntegerKey(record, "daysNormal");
  const auto daysLeap = readIntegerKey(record, "daysLeap");
  const auto sortOrder = readIntegerKey(record, "sortOrder");
  // Zero days pass, because only the presence of a value is tested, not its size.
  if (!name.value || !abbreviation.value || !daysNormal.value) return std::nullopt;
  if (daysLeap.wrongKind || sortOrder.wrongKind) return std::nullopt;
  // A month stored with daysNormal 28 and no daysLeap gets 28 for both.
  return MonthDefinition{.name = *name.value,
                         .abbreviation = *abbreviation.value,
                         .daysNormal = *daysNormal.value,
                         .daysLeap = daysLeap.value.value_or(*daysNormal.value),
                         .sortOrder = sortOrder.value.value_or(0)};
}

// A daysLeap filled in on reading is written out as its own number, so from then on a change to
// daysNormal alone no longer carries over to leap years.
Json MonthDefinition::toJson() const {
  return Json{{"name", name},
              {"abbreviation", abbreviation},
              {"daysNormal", daysNormal},
              {"daysLeap", daysLeap},
              {"sortOrder", sortOrder}};
}

}  // namespace tellwick::calendar
