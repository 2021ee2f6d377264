#pragma once

// Scrolling for drags of the caret, a handle or a long-press selection: one
// jump that brings an offset out of the 54 px bands at the viewport's top
// and bottom, and continuous scrolling while the drag point is inside a
// band, faster nearer the edge. Offsets are in the viewport's coordinates.

#include "brava_editor/presentation/scrolling.h"

#include <functional>
#include <memory>

namespace tellwick::editor {

class DragHandleAutoScroller {
 public:
  static constexpr double kBoundaryLeading = 54;
  static constexpr double kBoundaryTrailing = 54;

  // `position` answers the scroll position in charge, `viewportHeight` the
  // viewport's height; `ticker` none: a 16 ms QTimer, running only while a
  // direction is active.
  DragHandleAutoScroller(std::function<ScrollPosition*()> position, std::function<double()> viewportHeight,
                         std::unique_ptr<RepeatingTimer> ticker = nullptr);
  ~DragHandleAutoScroller();

  void ensureOffsetIsVisible(const QPointF& offset);
  void startAutoScrollHandleMonitoring();
  void updateAutoScrollHandleMonitoring(const QPointF& offset);
  void stopAutoScrollHandleMonitoring();
  AutoScroller& autoScroller() { return autoScroller_; }

 private:
  AutoScroller autoScroller_;
  std::function<ScrollPosition*()> position_;
  std::function<double()> viewportHeight_;
};

}  // namespace tellwick::editor
