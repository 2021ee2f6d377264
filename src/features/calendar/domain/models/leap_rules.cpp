/*
 * Converts leap-year rules between their stored object and a typed value, taking numbers more
 * loosely than the other definitions do.
 */
#include "features/calendar/domain/models/leap_rules.h"

#include <nlohmann/json.hpp>

#include "features/calendar/domain/models/calendar_json.h"

namespace tellwick::calendar {

std::optional<LeapRules> LeapRules::fromJson(const Json& json) {
  const std::optional<FlatRecord> record = flatRecordOf(json);
  return record ? fromRecord(*record) : std::nullopt;
}

std::optional<LeapRules> LeapRules::fromRecord(const FlatRecord& record) {
  // Reals are accepted here and cut toward zero, so an interval of 4.7 becomes 4.
  const auto interval = readTruncatedKey(record, "interval");
  const auto offset = readTruncatedKey(record, "offset");
  const auto exclude = readTruncatedKey(record, "excludePattern");
  const auto include = readTruncatedKey(record, "includePattern");
  if (interval.wrongKind || offset.wrongKind || exclude.wrongKind || include.wrongKind) return std::nullopt;
  // A missing interval becomes 0, which means no leap years, so an empty object is a valid rule.
  // Absent patterns stay absent, which keeps them apart from a stored 0.
  return LeapRules{.interval = interval.value.value_or(0),
                   .offset = offset.value.value_or(0),
                   .excludePattern = exclude.value,
                   .includePattern = include.value};
}

Json LeapRules::toJson() const {
  Json json{{"interval", interval}, {"offset", offset}};
  if (excludePattern) json["excludePattern"] = *excludePattern;
  if (includePattern) json["includePattern"] = *includePattern;
  return json;
}

}  // namespace tellwick::calendar
