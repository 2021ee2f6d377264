/*
 * Turns an element's style values into a box that can be drawn, and paints it. FrameBox::of()
 * cleans the numbers once through paintable(); the limits that depend on the box's size are
 * applied at paint time, since the size is passed in only then. A box with neither fill nor border
 * paints nothing, and paintBareOutline() gives callers something to show instead.
 */
#include "features/page_layout/presentation/widgets/element_renderers/frame_box.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/presentation/widgets/layout_element_widget.h"

namespace tellwick::page_layout {

// The finite test comes first because std::clamp would let NaN through. Infinity gives 0 too, not
// `max`.
double paintable(double value, double max) { return std::isfinite(value) ? std::clamp(value, 0.0, max) : 0.0; }

FrameBox FrameBox::of(const LayoutElement& element, std::optional<QColor> defaultFill, bool rounded) {
  FrameBox box;
  if (auto fill = element.fillColorHex()) {
    box.fill = colorFromArgbHex(*fill);
  } else {
    box.fill = defaultFill;
  }
  const double width = paintable(element.borderWidth());
  // A colour with no width sets no border at all, so bare() and inset() need not look at the
  // width.
  if (auto color = element.borderColorHex(); color && width > 0) {
    box.border = colorFromArgbHex(*color);
    box.borderWidth = width;
  }
  if (rounded) box.radius = paintable(element.cornerRadius());
  return box;
}

QPainterPath FrameBox::outline(QSizeF size) const {
  QPainterPath path;
  const QRectF r(QPointF(0, 0), size);
  // At most half the shorter side: a 40 × 10 box with radius 8 is rounded by 5.
  const double rounding = std::min({radius, size.width() / 2, size.height() / 2});
  if (rounding > 0) {
    path.addRoundedRect(r, rounding, rounding);
  } else {
    path.addRect(r);
  }
  return path;
}

void FrameBox::paint(QPainter& painter, QSizeF size) const {
  if (bare()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, radius > 0 || painter.transform().isRotating());
  const QRectF r(QPointF(0, 0), size);
  if (fill) painter.fillPath(outline(size), *fill);
  if (border) {
    // Inside the edge: the stroke's centre line is half its width in.
    const double w = std::min({borderWidth, size.width() / 2, size.height() / 2});
    const double half = w / 2;
    const QRectF inner = r.adjusted(half, half, -half, -half);
    QPen pen(*border, w);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The centre line turns tighter than the outer edge. With radius 10 and a border of 4 it is
    // rounded by 8, which puts the stroke's outer edge back at 10.
    const double rounding = std::min({radius - half, inner.width() / 2, inner.height() / 2});
    if (rounding > 0) {
      painter.drawRoundedRect(inner, rounding, rounding);
    } else {
      painter.drawRect(inner);
    }
  }
  painter.restore();
}

void paintBareOutline(QPainter& painter, QSizeF size, bool ellipse) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Width 0: one device pixel at every zoom.
  QPen pen(QColor::fromRgba(0x999E9E9E), 0);
  pen.setStyle(Qt::DashLine);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const QRectF r(QPointF(0, 0), size);
  if (ellipse) {
    painter.drawEllipse(r);
  } else {
    painter.drawRect(r);
  }
  painter.restore();
}

}  // namespace tellwick::page_layout
