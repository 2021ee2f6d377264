/*
 * Plans a single page with one frame inside its margins: 612 wide with 54 on both sides gives 504.
 */
#include "features/page_layout/domain/usecases/auto_layout_generator.h"

#include <algorithm>

namespace tellwick::page_layout {

QString AutoLayoutPlan::toString() const {
  return QStringLiteral("AutoLayoutPlan(pageCount: %1, frames: %2)").arg(pageCount).arg(frames.size());
}

AutoLayoutPlan AutoLayoutGenerator::estimate(const Page& page) const {
  const double width = page.pageWidth - page.marginInside - page.marginOutside;
  const double height = page.pageHeight - page.marginTop - page.marginBottom;
  AutoLayoutPlan plan;
  plan.pageCount = 1;
  if (width > 0 && height > 0 && page.fontSize > 0) {
    for (int i = 0; i < plan.pageCount; ++i) {
      plan.frames.push_back(FrameSpec{i, page.marginInside, page.marginTop, width, height});
    }
  } else {
    // One frame comes out even for an unusable page, so the plan is never empty. A font size of 0
    // also leads here, with width and height kept if positive.
    plan.frames.push_back(
        FrameSpec{0, page.marginInside, page.marginTop, std::max(width, 0.0), std::max(height, 0.0)});
  }
  return plan;
}

}  // namespace tellwick::page_layout
