#pragma once

// Moves of one element on the layout canvas: a pointer drag (with Shift
// holding it to one axis) and arrow-key nudges. Nothing snaps; the result
// only keeps a tenth of the element on the page.

#include <optional>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/presentation/cubit/layout_transform_state.h"
#include "platform/state/cubit.h"

namespace tellwick::page_layout {

class LayoutTransformCubit final : public Cubit<LayoutTransformState> {
 public:
  LayoutTransformCubit() : Cubit<LayoutTransformState>(LayoutTransformState{}) {}

  // Nothing for a locked element; a drag under way starts afresh.
  void startDrag(const LayoutElement& element, const QString& elementId, QPointF startPosition);
  // Adds `delta` (points); with the lock the smaller component of the total
  // is dropped (the vertical one on a tie).
  void updateDrag(QPointF delta, bool axisLock);
  // The move to record, even when it ends where it began; none when idle.
  std::optional<DragEndResult> endDrag(double elementWidth, double elementHeight, double pageWidth,
                                       double pageHeight);
  void cancelDrag();
  // None for a locked element or when the page bound absorbs the step.
  std::optional<NudgeResult> nudge(const LayoutElement& element, double dx, double dy, double pageWidth,
                                   double pageHeight) const;

  // `value` within -0.9 × size … pageSize − 0.1 × size.
  static double constrainToPage(double value, double size, double pageSize);

 private:
  std::int64_t next() { return ++version_; }

  std::int64_t version_ = 0;
  double startX_ = 0;
  double startY_ = 0;
};

}  // namespace tellwick::page_layout
