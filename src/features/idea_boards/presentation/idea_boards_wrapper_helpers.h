#pragma once

// The positions and viewport that an open board has not written yet.

#include <string>

namespace tellwick::idea_boards {

struct PendingPinUpdate {
  std::string pinId;
  std::string boardId;
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
};

struct PendingViewportUpdate {
  std::string boardId;
  double x = 0.0;
  double y = 0.0;
  double scale = 1.0;
};

}  // namespace tellwick::idea_boards
