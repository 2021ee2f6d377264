/*
 * Turns an era's stored object into a typed value and back; fromJson only flattens the object and
 * leaves all checking to fromRecord.
 */
#include "features/calendar/domain/models/era_definition.h"

#include <nlohmann/json.hpp>

#include "features/calendar/domain/models/calendar_json.h"

namespace tellwick::calendar {

std::optional<EraDefinition> EraDefinition::fromJson(const Json& json) {
  const std::optional<FlatRecord> record = flatRecordOf(json);
  return record ? fromRecord(*record) : std::nullopt;
}

std::optional<EraDefinition> EraDefinition::fromRecord(const FlatRecord& record) {
  const auto name = readTextKey(record, "name");
  const auto abbreviation = readTextKey(record, "abbreviation");
  const auto startYear = readIntegerKey(record, "startYear");
  const auto endYear = readIntegerKey(record, "endYear");
  const auto direction = readTextKey(record, "direction");
  // A text key of the wrong kind carries no value, so this test refuses it together with a missing
  // one.
  if (!name.value || !abbreviation.value) return std::nullopt;
  // An absent or null year means an open bound, but a year stored as 31.0 refuses the era instead
  // of quietly opening it.
  if (startYear.wrongKind || endYear.wrongKind || direction.wrongKind) return std::nullopt;
  return EraDefinition{.name = *name.value,
                       .abbreviation = *abbreviation.value,
                       .startYear = startYear.value,
                       .endYear = endYear.value,
                       .direction = direction.value.value_or("forward")};
}

// With startYear 1200 and no endYear, this writes 1200 and null; null reads back as absent, so the
// open bound survives.
Json EraDefinition::toJson() const {
  return Json{{"name", name},
              {"abbreviation", abbreviation},
              {"startYear", startYear ? Json(*startYear) : Json(nullptr)},
              {"endYear", endYear ? Json(*endYear) : Json(nullptr)},
              {"direction", direction}};
}

}  // namespace tellwick::calendar
