/*
 * Paints translucent highlight boxes, skipping those outside the exposed area.
 */
#include "features/editor/presentation/widgets/highlight_fills.h"

#include <QPainter>

namespace tellwick::editor {

void paintHighlightFills(QPainter& painter, const QRectF& exposed, const std::vector<HighlightFill>& fills) {
  constexpr double radius = 2;
  // Saved and restored so that the pen, brush and antialiasing do not leak into later painting.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (const HighlightFill& fill : fills) {
    if (!fill.box.intersects(exposed)) continue;
    painter.setBrush(fill.color);
    painter.drawRoundedRect(fill.box, radius, radius);
  }
  painter.restore();
}

}  // namespace tellwick::editor
