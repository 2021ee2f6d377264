#pragma once

// The link that makes a project a book of a series. Book orders are dense
// within a series once reordered (0, 1, 2, ...), but removals leave gaps.

#include <cstdint>
#include <string>

#include "platform/time/date_time.h"

namespace tellwick::series {

struct SeriesBookEntity {
  std::string id;  // the link's own id
  std::string seriesId;
  std::string projectId;
  std::int64_t bookOrder = 0;
  DateTime createdAt;

  friend bool operator==(const SeriesBookEntity&, const SeriesBookEntity&) = default;
};

}  // namespace tellwick::series
