#pragma once

// The part of a flow chain's text that falls into one frame, as the PDF
// output caches it per frame. Filled in by the flow-text work.

#include <QString>

namespace tellwick::page_layout {

struct FrameTextSegment {
  QString elementId;  // the flow frame
  QString text;

  friend bool operator==(const FrameTextSegment&, const FrameTextSegment&) = default;
};

}  // namespace tellwick::page_layout
