/*
 * Hashes a frame from the five fields its equality compares, and writes it as text.
 */
#include "features/page_layout/domain/entities/proposed_frame.h"

#include <functional>

namespace tellwick::page_layout {

std::size_t FrameSpec::hash() const {
  std::size_t seed = std::hash<int>{}(page);
  // Each step mixes in the seed so far, so swapping x and y generally changes the hash.
  for (double v : {x, y, width, height}) {
    // 0.0 and -0.0 compare equal, so they hash alike.
    seed ^= std::hash<double>{}(v == 0 ? 0.0 : v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  }
  return seed;
}

QString FrameSpec::toString() const {
  return QStringLiteral("FrameSpec(page: %1, x: %2, y: %3, w: %4, h: %5)")
      .arg(page)
      .arg(x)
      .arg(y)
      .arg(width)
      .arg(height);
}

}  // namespace tellwick::page_layout
