#pragma once

// A named span of years. The bounds are inclusive and in the calendar's
// absolute year numbering: an era does not renumber years. `direction` is
// kept for the calendar editor; no arithmetic reads it.

#include <cstdint>
#include <optional>
#include <string>

#include "features/calendar/domain/models/calendar_json.h"
#include "platform/json/json_fwd.h"

namespace tellwick::calendar {

struct EraDefinition {
  std::string name{};
  std::string abbreviation{};
  std::optional<std::int64_t> startYear{};  // none: open towards the past
  std::optional<std::int64_t> endYear{};    // none: open towards the future
  std::string direction = "forward";      // "forward" or "backward"

  bool contains(std::int64_t year) const {
    return (!startYear || *startYear <= year) && (!endYear || *endYear >= year);
  }

  // None when a required key is missing or any key is of the wrong kind.
  static std::optional<EraDefinition> fromJson(const Json& json);
  static std::optional<EraDefinition> fromRecord(const FlatRecord& record);
  // Both years are always written, as null when absent.
  Json toJson() const;

  friend bool operator==(const EraDefinition&, const EraDefinition&) = default;
};

}  // namespace tellwick::calendar
