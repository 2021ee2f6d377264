#pragma once

// A plot point: what happens in one scene on one plotline, one cell of the
// plot grid. A changed plot point is built whole; there is no copy helper.

#include <optional>
#include <string>

#include "platform/time/date_time.h"

namespace tellwick::plotting {

struct PlotPointEntity {
  std::string id{};
  std::string projectId{};
  std::string sceneId{};  // the scene's document id
  std::string plotlineId{};
  std::string synopsis{};
  std::string notes{};
  std::optional<std::string> colorOverride{};  // read from the row; no writer sets it
  bool isKeyMoment = false;
  DateTime createdAt{};
  DateTime updatedAt{};

  friend bool operator==(const PlotPointEntity&, const PlotPointEntity&) = default;
};

}  // namespace tellwick::plotting
