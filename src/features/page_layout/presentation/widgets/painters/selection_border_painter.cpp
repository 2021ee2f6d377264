/*
 * Strokes the box outline once and restores the painter's state; a size that is not finite or a
 * stroke width that is not positive draws nothing.
 */
#include "features/page_layout/presentation/widgets/painters/selection_border_painter.h"

#include <QPainter>
#include <cmath>

namespace tellwick::page_layout {

void SelectionBorderPainter::paint(QPainter& painter, QSizeF size) const {
  if (!std::isfinite(strokeWidth) || strokeWidth <= 0 || !std::isfinite(size.width()) ||
      !std::isfinite(size.height())) {
    return;
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(QColor::fromRgba(kColor), strokeWidth);
  // Qt's default bevel join would cut off the corners.
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(QPointF(0, 0), size));
  painter.restore();
}

}  // namespace tellwick::page_layout
