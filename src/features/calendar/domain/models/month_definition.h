#pragma once

// One month of a calendar: its name, its days in a normal and in a leap
// year (either may be 0), and the position the calendar editor wrote.

#include <cstdint>
#include <optional>
#include <string>

#include "features/calendar/domain/models/calendar_json.h"
#include "platform/json/json_fwd.h"

namespace tellwick::calendar {

struct MonthDefinition {
  std::string name{};
  std::string abbreviation{};
  std::int64_t daysNormal = 0;
  std::int64_t daysLeap = 0;
  std::int64_t sortOrder = 0;

  // None when a required key is missing or any key is of the wrong kind.
  static std::optional<MonthDefinition> fromJson(const Json& json);
  static std::optional<MonthDefinition> fromRecord(const FlatRecord& record);
  Json toJson() const;

  friend bool operator==(const MonthDefinition&, const MonthDefinition&) = default;
};

}  // namespace tellwick::calendar
