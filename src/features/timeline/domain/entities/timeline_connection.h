#pragma once

// One directed link from a timeline event to another event of its project,
// stored on the source event only. An empty label means no label.

#include <optional>
#include <string>

#include "platform/json/json_fwd.h"

namespace tellwick::timeline {

struct TimelineConnection {
  std::string targetId;
  std::string label;

  // {"targetId": …} with "label" only when it is not empty.
  Json toJson() const;
  // None unless an object with a text "targetId"; a missing or null "label" reads as empty.
  static std::optional<TimelineConnection> fromJson(const Json& json);

  friend bool operator==(const TimelineConnection&, const TimelineConnection&) = default;
};

}  // namespace tellwick::timeline
