/*
 * Paints one layout element on the canvas as a filled, outlined box or ellipse, in page
 * coordinates.
 */
#include "features/page_layout/presentation/widgets/layout_canvas/canvas_layers.h"

#include <QPainter>
#include <cmath>

#include "features/page_layout/domain/usecases/pdf_layout_color.h"

namespace tellwick::page_layout {

void paintMarginsAndGrid(QPainter&, const PageLayersInput&) {}

void paintRulers(QPainter&, const PageLayersInput&) {}

void paintFlowChain(QPainter&, const std::vector<LayoutElement>&, const QString&) {}

void paintCanvasElement(QPainter& painter, const LayoutElement& element, const QHash<QString, QByteArray>&,
                        std::optional<int>, double zoom) {
  // A NaN or infinite size has no drawable box. A broken opacity or rotation is replaced or
  // ignored below.
  if (!std::isfinite(element.width) || !std::isfinite(element.height)) return;
  painter.save();
  painter.setOpacity(std::clamp(std::isfinite(element.opacity) ? element.opacity : 1.0, 0.0, 1.0));
  const QRectF box(0, 0, element.width, element.height);
  // The origin goes to the box's centre for the turn and back afterwards. A 100 by 40 box at (10,
  // 20) turns about (60, 40).
  painter.translate(element.x + box.width() / 2, element.y + box.height() / 2);
  if (std::isfinite(element.rotation)) painter.rotate(element.rotation);
  painter.translate(-box.width() / 2, -box.height() / 2);
  QPen pen(QColor(0x90, 0x90, 0x90));
  // Dividing by the zoom keeps the outline one pixel wide: 0.5 points at zoom 2.
  pen.setWidthF(1 / (zoom > 0 ? zoom : 1));
  painter.setPen(pen);
  const auto fill = element.fillColorHex();
  painter.setBrush(fill ? pdfColorFromHex(*fill) : QColor(0xF4, 0xF4, 0xF4));
  if (element.type == LayoutElementType::shapeEllipse) {
    painter.drawEllipse(box);
  } else {
    painter.drawRect(box);
  }
  painter.restore();
}

void paintCanvasAdornments(QPainter&, const LayoutElement&, std::optional<int>, double) {}

}  // namespace tellwick::page_layout
