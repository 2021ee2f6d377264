#pragma once

// One series: a named group of projects that are the books of a larger work.
// Compared by value over its seven fields.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/time/date_time.h"

namespace tellwick::series {

struct SeriesEntity {
  std::string id;
  std::string name;
  std::string description;
  std::optional<std::string> coverImagePath;
  std::int64_t sortOrder = 0;  // place among series on the home grid, smaller first
  DateTime createdAt;
  DateTime updatedAt;

  friend bool operator==(const SeriesEntity&, const SeriesEntity&) = default;
};

}  // namespace tellwick::series
