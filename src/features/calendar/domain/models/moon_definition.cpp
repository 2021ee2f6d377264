/*
 * Reads a moon from its stored object and writes it back, checking kinds but not ranges.
 */
#include "features/calendar/domain/models/moon_definition.h"

#include <nlohmann/json.hpp>

#include "features/calendar/domain/models/calendar_json.h"

namespace tellwick::calendar {

std::optional<MoonDefinition> MoonDefinition::fromJson(const Json& json) {
  const std::optional<FlatRecord> record = flatRecordOf(json);
  return record ? fromRecord(*record) : std::nullopt;
}

std::optional<MoonDefinition> MoonDefinition::fromRecord(const FlatRecord& record) {
  const auto name = readTextKey(record, "name");
  // Any JSON number will do, so a cycle stored as 28 reads as 28.0.
  const auto length = readNumberKey(record, "phaseLengthDays");
  const auto offset = readNumberKey(record, "phaseOffset");
  // Only the offset may be left out: absent it becomes 0.0, of the wrong kind it refuses the moon.
  if (!name.value || !length.value || offset.wrongKind) return std::nullopt;
  return MoonDefinition{.name = *name.value, .phaseLengthDays = *length.value, .phaseOffset = offset.value.value_or(0.0)};
}

Json MoonDefinition::toJson() const {
  return Json{{"name", name}, {"phaseLengthDays", phaseLengthDays}, {"phaseOffset", phaseOffset}};
}

}  // namespace tellwick::calendar
