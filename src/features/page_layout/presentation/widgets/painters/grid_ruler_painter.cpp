/*
 * Draws the page grid and the two rulers in page coordinates. Both painters first check the page
 * size against the distance between marks, which bounds their loops. fadeOpacity then judges how
 * close the marks come on screen: the grid takes its alpha from it, the rulers only whether a
 * class of ticks is drawn at all. Each paint restores the painter's state at its end.
 */
#include "features/page_layout/presentation/widgets/painters/grid_ruler_painter.h"

#include <QLineF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "features/page_layout/presentation/widgets/element_renderers/render_text.h"

namespace tellwick::page_layout {

namespace {

// More marks than any real page has: a damaged size draws nothing rather
// than millions of lines.
constexpr double kMaxRulerMarks = 20000;

const QPen& rulerLinePen() {
  static const QPen pen = [] {
    QPen p(QColor::fromRgba(0xFF999999), 0.5);
    p.setCapStyle(Qt::FlatCap);
    return p;
  }();
  return pen;
}

const QPen& tickPen() {
  static const QPen pen = [] {
    QPen p(QColor::fromRgba(0xFF666666), 0.5);
    p.setCapStyle(Qt::FlatCap);
    return p;
  }();
  return pen;
}

// Alpha 0xE0 of 0xFF, so what lies beneath shows through faintly.
QColor rulerBackground() { return QColor::fromRgba(0xE0F5F5F5); }

// The pitch is tested before the division. At a pitch of 9 the limit is reached at 180000 points.
bool rulerDrawable(double extent, double pitch) {
  return std::isfinite(extent) && extent > 0 && std::isfinite(pitch) && pitch > 0 && extent / pitch <= kMaxRulerMarks;
}

}  // namespace

// Linear in between: 8 pixels give 0.5 and 10 give 0.75. An infinite or NaN distance counts as
// invisible.
double fadeOpacity(double pixels) {
  if (!std::isfinite(pixels)) return 0;
  return std::clamp((pixels - 4) / 8, 0.0, 1.0);
}

int GridPainter::alpha() const {
  // Written as a negated comparison so that a NaN spacing is caught too. For example, spacing 18
  // at zoom 0.5 is 9 pixels, a fade of 0.625 and an alpha of 20.
  if (!(spacing > 0) || !std::isfinite(zoom) || zoom <= 0) return 0;
  return int(std::lround(32 * fadeOpacity(spacing * zoom)));
}

void GridPainter::paint(QPainter& painter) const {
  const int a = alpha();
  // An alpha above 0 also proves the zoom finite and positive, which the division for the pen
  // width below relies on.
  if (a == 0 || !rulerDrawable(pageWidth, spacing) || !rulerDrawable(pageHeight, spacing)) return;
  std::vector<QLineF> lines;
  // Multiplying k avoids the drift of repeated adding. A width of 432 at spacing 18 gives 23
  // lines, as the 24th would fall on the page edge.
  for (int k = 1; k * spacing < pageWidth; ++k) lines.emplace_back(k * spacing, 0, k * spacing, pageHeight);
  for (int k = 1; k * spacing < pageHeight; ++k) lines.emplace_back(0, k * spacing, pageWidth, k * spacing);
  if (lines.empty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Kept between paints; colour and width are set anew each time, so nothing of an earlier grid
  // remains.
  static QPen gridPen = [] {
    QPen p;
    p.setCapStyle(Qt::FlatCap);
    return p;
  }();
  gridPen.setColor(QColor(0, 0, 0, a));
  gridPen.setWidthF(1 / zoom);
  painter.setPen(gridPen);
  painter.drawLines(lines.data(), int(lines.size()));
  painter.restore();
}

// Inch ticks are drawn at any zoom. For the others n is the class's distance in eighths: at zoom
// 0.4 the eighths are 3.6 pixels apart and vanish, while the quarters at 7.2 stay.
double RulerPainter::tickLength(int index) const {
  if (index % 8 == 0) return 16;
  int n = 2;
  double length = 8;
  if (index % 4 == 0) {
    n = 4;
    length = 12;
  } else if (index % 2 != 0) {
    n = 1;
    length = 4;
  }
  return fadeOpacity(n * kPitch * zoom) > 0 ? length : 0;
}

void RulerPainter::paint(QPainter& painter) const {
  // One unusable side drops both rulers.
  if (!rulerDrawable(pageWidth, kPitch) || !rulerDrawable(pageHeight, kPitch)) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QFont font = layoutFont(std::nullopt, 10);
  const QColor labelColor = QColor::fromRgba(0xFF666666);
  auto label = [&](int inches, QPointF at, double width) {
    RenderText(QString::number(inches), font, labelColor, width).paint(painter, at);
  };

  // Top ruler.
  painter.fillRect(QRectF(QPointF(kThickness, 0), QPointF(pageWidth, kThickness)), rulerBackground());
  painter.setPen(rulerLinePen());
  painter.drawLine(QLineF(kThickness, kThickness, pageWidth, kThickness));
  // Includes the far edge: 432 points run from i = 0 to 48.
  for (int i = 0; i * kPitch <= pageWidth; ++i) {
    const double x = i * kPitch;
    if (const double length = tickLength(i); length > 0) {
      painter.setPen(tickPen());
      painter.drawLine(QLineF(x, kThickness - length, x, kThickness));
    }
    // Whole inches only, without the zero: i = 16 lies at 144 points and reads 2.
    if (i % 8 == 0 && i >= 8) label(i / 8, QPointF(x + 2, 1), 30);
  }

  // Left ruler.
  painter.fillRect(QRectF(QPointF(0, kThickness), QPointF(kThickness, pageHeight)), rulerBackground());
  painter.setPen(rulerLinePen());
  painter.drawLine(QLineF(kThickness, kThickness, kThickness, pageHeight));
  for (int i = 0; i * kPitch <= pageHeight; ++i) {
    const double y = i * kPitch;
    if (const double length = tickLength(i); length > 0) {
      painter.setPen(tickPen());
      painter.drawLine(QLineF(kThickness - length, y, kThickness, y));
    }
    if (i % 8 == 0 && i >= 8) label(i / 8, QPointF(1, y + 2), 18);
  }

  // The corner square covers the ticks at the origin.
  painter.fillRect(QRectF(0, 0, kThickness, kThickness), rulerBackground());
  // Drawn after the corner fill, which would otherwise tint these lines.
  painter.setPen(rulerLinePen());
  painter.drawLine(QLineF(kThickness, 0, kThickness, kThickness));
  painter.drawLine(QLineF(0, kThickness, kThickness, kThickness));
  painter.restore();
}

}  // namespace tellwick::page_layout
