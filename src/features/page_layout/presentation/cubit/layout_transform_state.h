#pragma once

// The state of a move drag on the layout canvas, and what a finished drag or
// an arrow-key nudge hands to the editor.

#include <QPointF>
#include <QString>
#include <cstdint>
#include <optional>

namespace tellwick::page_layout {

struct LayoutTransformState {
  std::optional<QString> draggingElementId;
  bool isDragging = false;
  QPointF dragStartPosition;  // element-local, where the drag began
  QPointF dragOffset;         // points moved since the drag began
  bool axisLocked = false;    // the last update was held to one axis
  std::int64_t version = 0;

  friend bool operator==(const LayoutTransformState&, const LayoutTransformState&) = default;

  // Keeps the element, the flag and the start; takes the rest.
  LayoutTransformState copyWith(QPointF offset, bool locked, std::int64_t nextVersion) const {
    LayoutTransformState next = *this;
    next.dragOffset = offset;
    next.axisLocked = locked;
    next.version = nextVersion;
    return next;
  }
};

// Where a move leaves an element: the old and the page-bound new position.
struct DragEndResult {
  QString elementId;
  double oldX = 0, oldY = 0, newX = 0, newY = 0;
  friend bool operator==(const DragEndResult&, const DragEndResult&) = default;
};

struct NudgeResult {
  QString elementId;
  double oldX = 0, oldY = 0, newX = 0, newY = 0;
  friend bool operator==(const NudgeResult&, const NudgeResult&) = default;
};

}  // namespace tellwick::page_layout
