#pragma once

// A moon of the story world, stored and edited only: nothing computes its
// phases, so a cycle of 0 or below is kept as written.

#include <optional>
#include <string>

#include "features/calendar/domain/models/calendar_json.h"
#include "platform/json/json_fwd.h"

namespace tellwick::calendar {

struct MoonDefinition {
  std::string name{};
  double phaseLengthDays = 0.0;  // one cycle
  double phaseOffset = 0.0;

  // None when the name or the cycle is missing or any key is of the wrong kind.
  static std::optional<MoonDefinition> fromJson(const Json& json);
  static std::optional<MoonDefinition> fromRecord(const FlatRecord& record);
  // Both numbers are written as reals (29.0, not 29).
  Json toJson() const;

  friend bool operator==(const MoonDefinition&, const MoonDefinition&) = default;
};

}  // namespace tellwick::calendar
