#pragma once

// Where the first flow frame of an empty document's layout goes: one frame
// filling the area inside the margins of one page.

#include <QString>
#include <vector>

#include "features/page_layout/domain/entities/proposed_frame.h"

namespace tellwick::page_layout {

struct AutoLayoutPlan {
  int pageCount = 1;
  std::vector<FrameSpec> frames;  // frame i on planned page i

  friend bool operator==(const AutoLayoutPlan&, const AutoLayoutPlan&) = default;
  // "AutoLayoutPlan(pageCount: <pageCount>, frames: <number of frames>)"
  QString toString() const;
};

class AutoLayoutGenerator {
 public:
  // All in points; the line height is a multiple of the font size.
  struct Page {
    double fontSize = 0;
    double lineHeight = 0;
    double marginBottom = 0;
    double marginInside = 0;
    double marginOutside = 0;
    double marginTop = 0;
    double pageHeight = 0;
    double pageWidth = 0;
  };
  // The inside margin is on the left; a negative usable size becomes 0.
  AutoLayoutPlan estimate(const Page& page) const;
};

}  // namespace tellwick::page_layout
