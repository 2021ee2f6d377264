/*
 * Keeps a dragged point away from the viewport's top and bottom edges by scrolling the document.
 * ensureOffsetIsVisible does so in one jump; the monitoring methods drive a continuous scroll
 * instead, in the order start, update on each movement, stop. Offsets are measured from the
 * viewport's top, and the scroll position is looked up anew on each call, so it may be absent.
 */
#include "brava_editor/infrastructure/drag_handle_auto_scroller.h"

#include "brava_editor/infrastructure/gesture_loggers.h"

#include <algorithm>

namespace tellwick::editor {

DragHandleAutoScroller::DragHandleAutoScroller(std::function<ScrollPosition*()> position,
                                               std::function<double()> viewportHeight,
                                               std::unique_ptr<RepeatingTimer> ticker)
    : autoScroller_(std::move(ticker)), position_(std::move(position)), viewportHeight_(std::move(viewportHeight)) {}

// Scrolling stops before the position is detached, as in stopAutoScrollHandleMonitoring.
DragHandleAutoScroller::~DragHandleAutoScroller() {
  autoScroller_.stopScrolling();
  autoScroller_.setScrollPosition(nullptr);
}

void DragHandleAutoScroller::ensureOffsetIsVisible(const QPointF& offset) {
  const Logger& log = editorGesturesLog();
  if (log.isLoggable(Level::FINE)) {
    log.fine(QStringLiteral("Ensuring content offset is visible in scrollable: (%1, %2)").arg(offset.x()).arg(offset.y()));
  }
  ScrollPosition* position = position_ ? position_() : nullptr;
  if (!position) return;
  const double h = viewportHeight_();
  const double p = position->pixels();
  double target = p;
  if (offset.y() < kBoundaryLeading) {
    if (log.isLoggable(Level::FINE)) log.fine(QStringLiteral("The scrollable needs to scroll up to make offset visible."));
    // Moves by just what the point lacks: with a margin of 50, a point at y = 10 and the document
    // at 200, the target is 160.
    if (p > 0) target = p - (kBoundaryLeading - offset.y());
  } else if (offset.y() > h - kBoundaryTrailing) {
    if (log.isLoggable(Level::FINE)) log.fine(QStringLiteral("The scrollable needs to scroll down to make offset visible."));
    if (p < position->maxScrollExtent()) target = p + (offset.y() + kBoundaryTrailing - h);
  }
  // The inner max keeps the upper bound from falling below the lower, which std::clamp does not
  // allow.
  target = std::clamp(target, position->minScrollExtent(), std::max(position->minScrollExtent(), position->maxScrollExtent()));
  if (target != p) position->jumpTo(target);
}

void DragHandleAutoScroller::startAutoScrollHandleMonitoring() {
  // Attaches the position that the later updates scroll.
  autoScroller_.setScrollPosition(position_ ? position_() : nullptr);
}

void DragHandleAutoScroller::updateAutoScrollHandleMonitoring(const QPointF& offset) {
  ScrollPosition* position = position_ ? position_() : nullptr;
  if (!position) return;
  const Logger& log = editorGesturesLog();
  const double h = viewportHeight_();
  const double p = position->pixels();
  if (offset.y() < kBoundaryLeading && p > position->minScrollExtent()) {
    if (log.isLoggable(Level::FINEST)) log.finest(QStringLiteral("Metrics say we should try to scroll up"));
    // The speed factor grows from 0 at the margin's inner edge to 1 at the viewport's top and
    // stays 1 beyond it.
    autoScroller_.startScrollingUp(std::clamp(1 - std::clamp(offset.y(), 0.0, kBoundaryLeading) / kBoundaryLeading, 0.0, 1.0));
  } else {
    // Also reached when the document hits its start, so the scroll ends there even if the finger
    // stays in the margin.
    autoScroller_.stopScrollingUp();
  }
  if (h - offset.y() < kBoundaryTrailing && p < position->maxScrollExtent()) {
    if (log.isLoggable(Level::FINEST)) log.finest(QStringLiteral("Metrics say we should try to scroll down"));
    autoScroller_.startScrollingDown(
        std::clamp(1 - std::clamp(h - offset.y(), 0.0, kBoundaryTrailing) / kBoundaryTrailing, 0.0, 1.0));
  } else {
    autoScroller_.stopScrollingDown();
  }
}

void DragHandleAutoScroller::stopAutoScrollHandleMonitoring() {
  autoScroller_.stopScrolling();
  autoScroller_.setScrollPosition(nullptr);
}

}  // namespace tellwick::editor
