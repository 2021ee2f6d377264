/*
 * Fills a square and sets a plus sign on it that is laid out once, in the constructor.
 */
#include "features/page_layout/presentation/widgets/element_renderers/overset_indicator.h"

#include <QPainter>

namespace tellwick::page_layout {

QString OversetIndicator::tooltip() {
  return QStringLiteral("Text overflows this frame. Enlarge the frame or add a linked frame.");
}

OversetIndicator::OversetIndicator()
    : plus_(QStringLiteral("+"), layoutFont(std::nullopt, 8, 700), Qt::white, kSize,
            RenderTextOptions{.alignment = Qt::AlignHCenter, .wrap = false, .lineHeight = 1.0}) {}

void OversetIndicator::paint(QPainter& painter, const QRectF& rect) const {
  painter.fillRect(rect, QColor::fromRgba(kColor));
  // The layout centres the plus across kSize from the left edge, so only its height is worked out
  // here.
  plus_.paint(painter, QPointF(rect.left(), rect.center().y() - plus_.height() / 2));
}

}  // namespace tellwick::page_layout
