/*
 * Tracks one element's move from pointer down to release, and computes single nudges without
 * touching the state. startDrag stores the element's origin in members, updateDrag adds up the
 * offset in the state, and endDrag joins the two into a page-bound result. updateDrag, endDrag and
 * cancelDrag do nothing unless a drag is under way. Each emitted state carries a higher version
 * than the one before.
 */
#include "features/page_layout/presentation/cubit/layout_transform_cubit.h"

#include <algorithm>
#include <cmath>

namespace tellwick::page_layout {

void LayoutTransformCubit::startDrag(const LayoutElement& element, const QString& elementId, QPointF startPosition) {
  if (element.locked) return;
  startX_ = element.x;
  startY_ = element.y;
  LayoutTransformState next;
  next.draggingElementId = elementId;
  next.isDragging = true;
  next.dragStartPosition = startPosition;
  // The local variable hides the method of the same name, hence this->.
  next.version = this->next();
  emitState(next);
}

void LayoutTransformCubit::updateDrag(QPointF delta, bool axisLock) {
  if (!state().isDragging) return;
  QPointF offset = state().dragOffset + delta;
  if (axisLock) {
    // The dropped part leaves the stored total for good. A total of (5, 0) plus a delta of (1, 8)
    // gives (6, 8), which becomes (0, 8).
    if (std::abs(offset.x()) >= std::abs(offset.y())) {
      offset.setY(0);
    } else {
      offset.setX(0);
    }
  }
  emitState(state().copyWith(offset, axisLock, next()));
}

std::optional<DragEndResult> LayoutTransformCubit::endDrag(double elementWidth, double elementHeight,
                                                           double pageWidth, double pageHeight) {
  if (!state().isDragging) return std::nullopt;
  DragEndResult result;
  result.elementId = state().draggingElementId.value_or(QString());
  result.oldX = startX_;
  result.oldY = startY_;
  // The page bound applies only here; during the drag the offset may run past it.
  result.newX = constrainToPage(startX_ + state().dragOffset.x(), elementWidth, pageWidth);
  result.newY = constrainToPage(startY_ + state().dragOffset.y(), elementHeight, pageHeight);
  LayoutTransformState idle;
  idle.version = next();
  emitState(idle);
  return result;
}

void LayoutTransformCubit::cancelDrag() {
  if (!state().isDragging) return;
  LayoutTransformState idle;
  idle.version = next();
  emitState(idle);
}

std::optional<NudgeResult> LayoutTransformCubit::nudge(const LayoutElement& element, double dx, double dy,
                                                       double pageWidth, double pageHeight) const {
  if (element.locked) return std::nullopt;
  const double newX = constrainToPage(element.x + dx, element.width, pageWidth);
  const double newY = constrainToPage(element.y + dy, element.height, pageHeight);
  if (newX == element.x && newY == element.y) return std::nullopt;
  return NudgeResult{element.id, element.x, element.y, newX, newY};
}

double LayoutTransformCubit::constrainToPage(double value, double size, double pageSize) {
  const double low = -0.9 * size;
  // With size 100 on a page of 400 the range is -90 to 390, so 10 points stay on the page at
  // either end.
  const double high = pageSize - 0.1 * size;
  // A page narrower than a tenth of the element leaves no room: the low end wins.
  return std::max(low, std::min(value, high));
}

}  // namespace tellwick::page_layout
