#pragma once

// One day of a calendar's week.

#include <optional>
#include <string>

#include "features/calendar/domain/models/calendar_json.h"
#include "platform/json/json_fwd.h"

namespace tellwick::calendar {

struct WeekdayDefinition {
  std::string name{};
  std::string abbreviation{};

  // None when either key is missing or not a text.
  static std::optional<WeekdayDefinition> fromJson(const Json& json);
  static std::optional<WeekdayDefinition> fromRecord(const FlatRecord& record);
  Json toJson() const;

  friend bool operator==(const WeekdayDefinition&, const WeekdayDefinition&) = default;
};

}  // namespace tellwick::calendar
