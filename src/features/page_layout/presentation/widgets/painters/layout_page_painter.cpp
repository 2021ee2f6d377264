/*
 * Cuts the four margin lines into separate dashes, gathers them in one path and strokes that path
 * once. A guide that cannot be drawn adds nothing, and the others still appear.
 */
#include "features/page_layout/presentation/widgets/painters/layout_page_painter.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace tellwick::page_layout {

namespace {

// A guide longer than this many dashes is no margin of a real page; it is
// left out rather than looping for ever over a damaged size.
constexpr double kMaxGuideDashes = 100000;

bool guidePointFinite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

}  // namespace

void LayoutPagePainter::addDashedLine(QPainterPath& path, QPointF from, QPointF to) {
  if (!guidePointFinite(from) || !guidePointFinite(to)) return;
  const double length = QLineF(from, to).length();
  // Finite points can still lie so far apart that the length overflows to infinity; the dash limit
  // rejects that too.
  if (!(length > 0) || length / (kDash + kGap) > kMaxGuideDashes) return;
  const QPointF u = (to - from) / length;
  for (double d = 0; d < length; d += kDash + kGap) {
    path.moveTo(from + u * d);
    // The last dash stops at the end point: a length of 16 gives dashes at 0-4, 7-11 and 14-16.
    path.lineTo(from + u * std::min(d + kDash, length));
  }
}

void LayoutPagePainter::paint(QPainter& painter) const {
  QPainterPath path;
  addDashedLine(path, QPointF(0, marginTop), QPointF(pageWidth, marginTop));
  addDashedLine(path, QPointF(0, pageHeight - marginBottom), QPointF(pageWidth, pageHeight - marginBottom));
  addDashedLine(path, QPointF(marginLeft, 0), QPointF(marginLeft, pageHeight));
  addDashedLine(path, QPointF(pageWidth - marginRight, 0), QPointF(pageWidth - marginRight, pageHeight));
  if (path.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(QColor::fromRgba(kColor), kWidth);
  // Qt's default square cap would lengthen each dash by half the pen width at both ends, narrowing
  // the 3-point gaps to 2.5.
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  painter.restore();
}

}  // namespace tellwick::page_layout
