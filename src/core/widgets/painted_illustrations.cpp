/*
 * Draws small pictures out of one base colour, each shape taking that colour at its own opacity.
 * The widgets hold the colour and a fixed square size, and their paint events open a painter and
 * either call a free paint function or draw in a space 100 units wide. The quill, manuscript and
 * book stack functions save the painter and restore it at the end, while most of the smaller
 * helpers leave their pen or brush set. Shapes go down back to front, so the order of the calls
 * decides what covers what.
 */
#include "core/widgets/painted_illustrations.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "core/widgets/home_style.h"

namespace tellwick::projects {

namespace {

// The colour at `percent` % opacity.
QColor at(const QColor& color, double percent) { return withOpacity(color, percent / 100.0); }

// Round caps carry a stroke half its width past both end points.
QPen roundPen(const QColor& color, double width) { return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Leaves the painter without a pen and with `color` as its brush, so a caller that wants an
// outline next must clear the brush and set a pen, as drawOpenBook does.
void fillPath(QPainter& painter, const QPainterPath& path, const QColor& color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawPath(path);
}

void fillCircle(QPainter& painter, const QPointF& centre, double radius, const QColor& color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(centre, radius, radius);
}

// From `start` a curve through `outControl` to `outEnd`, a straight edge to
// `backStart`, then a curve through `backControl` to `end`: a feather's vane,
// or a page of an open book once closed.
QPainterPath curvedBlade(QPointF start, QPointF outControl, QPointF outEnd, QPointF backStart, QPointF backControl,
                         QPointF end) {
  // The path is left open. A vane ends where it started, so nothing is missing, but a page ends
  // below its start and needs closeSubpath before it is stroked, or its spine edge would have no
  // line.
  QPainterPath blade;
  blade.moveTo(start);
  blade.quadTo(outControl, outEnd);
  blade.lineTo(backStart);
  blade.quadTo(backControl, end);
  return blade;
}

// A pen's nib, filled.
void fillNib(QPainter& painter, QPointF tip, QPointF left, QPointF right, const QColor& color) {
  QPainterPath nib;
  nib.moveTo(tip);
  nib.lineTo(left);
  nib.lineTo(right);
  nib.closeSubpath();
  fillPath(painter, nib, color);
}

void drawBook(QPainter& painter, double w, double h, const QColor& color, double y, double angle) {
  painter.save();
  painter.translate(0.5 * w, y);
  painter.rotate(angle * 180.0 / M_PI);
  const QRectF book(-0.3 * w, -0.06 * h, 0.6 * w, 0.12 * h);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRoundedRect(book, 2, 2);
  painter.setBrush(Qt::NoBrush);
  // The outline is twice as opaque as the fill, so a fill at 20 % gets an edge at 40 %; the cap
  // matters once the fill is above half.
  painter.setPen(QPen(withOpacity(color, std::min(1.0, color.alphaF() * 2.0)), 1));
  painter.drawRoundedRect(book, 2, 2);
  painter.restore();
}

// Has no save of its own: it leaves its last pen and an empty brush for the caller to restore.
void drawOpenBook(QPainter& painter, double w, double h, const QColor& c) {
  const double d = 0.35 * h;
  // A page from the spine at `spine` out to its edge at `edge`, bowing through `bow`.
  auto pageAt = [&](double spine, double bow, double edge) {
    // With h = 100, d is 35: the top edge starts at 31 by the spine and bends down to 35 at the
    // outer edge, which drops to 49, and the lower edge returns to 47. The two calls below mirror
    // each other around 0.5 w.
    QPainterPath path = curvedBlade(QPointF(spine * w, d - 0.04 * h), QPointF(bow * w, d - 0.08 * h),
                                    QPointF(edge * w, d), QPointF(edge * w, d + 0.14 * h),
                                    QPointF(bow * w, d + 0.10 * h), QPointF(spine * w, d + 0.12 * h));
    path.closeSubpath();
    return path;
  };
  for (const QPainterPath& page : {pageAt(0.48, 0.35, 0.20), pageAt(0.52, 0.65, 0.80)}) {
    fillPath(painter, page, at(c, 12));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(at(c, 35), 1));
    painter.drawPath(page);
  }
  painter.setPen(QPen(at(c, 40), 1.5));
  painter.drawLine(QPointF(0.5 * w, d - 0.05 * h), QPointF(0.5 * w, d + 0.13 * h));
  painter.setPen(QPen(at(c, 15), 0.8));
  // Three text lines on each page, at 0.02, 0.05 and 0.08 h below d, which stay inside the page's
  // outer edge of 0.14 h.
  for (int i = 0; i < 3; ++i) {
    const double y = d + (0.02 + 0.03 * i) * h;
    painter.drawLine(QPointF(0.25 * w, y), QPointF(0.44 * w, y));
    painter.drawLine(QPointF(0.56 * w, y), QPointF(0.75 * w, y));
  }
}

}  // namespace

// The caps add 0.15 `size` to each arm. The strokes are drawn one after the other, so a
// translucent colour comes out denser where they cross. The pen stays changed afterwards.
void paintSparkle(QPainter& painter, const QPointF& centre, const QColor& color, double size) {
  painter.setPen(roundPen(color, 0.3 * size));
  painter.drawLine(QPointF(centre.x() - size, centre.y()), QPointF(centre.x() + size, centre.y()));
  painter.drawLine(QPointF(centre.x(), centre.y() - size), QPointF(centre.x(), centre.y() + size));
}

void paintQuillPen(QPainter& painter, const QSizeF& size, const QColor& c) {
  const double w = size.width(), h = size.height();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(at(c, 15));
  painter.drawEllipse(QPointF(0.45 * w, 0.88 * h), 0.25 * w, 0.05 * h);

  // The shaft's two ends are repeated below as the vanes' `tip` and the nib's first corner; move
  // them together or the pen falls apart.
  painter.setPen(roundPen(at(c, 80), 0.025 * w));
  painter.drawLine(QPointF(0.30 * w, 0.85 * h), QPointF(0.75 * w, 0.15 * h));

  auto p = [&](double x, double y) { return QPointF(x * w, y * h); };
  const QPointF tip = p(0.75, 0.15);
  fillPath(painter, curvedBlade(tip, p(0.45, 0.25), p(0.55, 0.50), p(0.58, 0.45), p(0.60, 0.30), tip), at(c, 25));
  fillPath(painter, curvedBlade(tip, p(0.85, 0.30), p(0.68, 0.50), p(0.63, 0.45), p(0.72, 0.28), tip), at(c, 25));
  fillNib(painter, p(0.30, 0.85), p(0.25, 0.92), p(0.35, 0.88), at(c, 60));

  fillCircle(painter, QPointF(0.22 * w, 0.93 * h), 0.015 * w, at(c, 30));
  fillCircle(painter, QPointF(0.28 * w, 0.95 * h), 0.01 * w, at(c, 30));

  paintSparkle(painter, QPointF(0.82 * w, 0.12 * h), at(c, 40), 0.03 * w);
  paintSparkle(painter, QPointF(0.15 * w, 0.20 * h), at(c, 25), 0.02 * w);
  paintSparkle(painter, QPointF(0.88 * w, 0.40 * h), at(c, 20), 0.015 * w);
  painter.restore();
}

void paintManuscript(QPainter& painter, const QSizeF& size, const QColor& c) {
  const double w = size.width(), h = size.height();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(at(c, 8));
  painter.drawRoundedRect(QRectF(0.18 * w, 0.22 * h, 0.68 * w, 0.64 * h), 4, 4);

  // Moving to the canvas centre, turning and moving back tilts the rear sheet by 0.05 radians,
  // about 2.9 degrees, around that centre. The inner save keeps the tilt away from the front sheet
  // and the quill.
  painter.save();
  painter.translate(0.5 * w, 0.5 * h);
  painter.rotate(0.05 * 180.0 / M_PI);
  painter.translate(-0.5 * w, -0.5 * h);
  painter.setBrush(at(c, 12));
  painter.drawRoundedRect(QRectF(0.18 * w, 0.15 * h, 0.64 * w, 0.65 * h), 3, 3);
  painter.restore();

  const QRectF front(0.20 * w, 0.15 * h, 0.6 * w, 0.65 * h);
  painter.setPen(Qt::NoPen);
  painter.setBrush(at(c, 6));
  painter.drawRoundedRect(front, 2, 2);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(at(c, 25), 1.5));
  painter.drawRoundedRect(front, 2, 2);

  // Line lengths as fractions of the width. The longest ends at 0.28 + 0.48 = 0.76, short of the
  // sheet's right edge at 0.80, and the last line lies at 0.67 h, above its lower edge. The loop's
  // count must match this array.
  static constexpr double kLengths[] = {0.42, 0.48, 0.35, 0.46, 0.30, 0.44, 0.25};
  painter.setPen(roundPen(at(c, 20), 1.5));
  for (int i = 0; i < 7; ++i) {
    const double y = (0.28 + 0.065 * i) * h;
    painter.drawLine(QPointF(0.28 * w, y), QPointF(0.28 * w + kLengths[i] * w, y));
  }

  // Drawn after the sheets and text so that the quill lies over them.
  painter.setPen(roundPen(at(c, 50), 0.018 * w));
  painter.drawLine(QPointF(0.55 * w, 0.72 * h), QPointF(0.82 * w, 0.08 * h));

  auto p = [&](double x, double y) { return QPointF(x * w, y * h); };
  const QPointF tip = p(0.82, 0.08);
  fillPath(painter, curvedBlade(tip, p(0.72, 0.18), p(0.74, 0.35), p(0.76, 0.32), p(0.77, 0.20), tip), at(c, 18));
  fillNib(painter, p(0.55, 0.72), p(0.52, 0.78), p(0.57, 0.75), at(c, 45));

  fillCircle(painter, QPointF(0.51 * w, 0.79 * h), 0.01 * w, at(c, 30));
  paintSparkle(painter, QPointF(0.86 * w, 0.06 * h), at(c, 35), 0.025 * w);
  painter.restore();
}

// The heights are chosen to stack: untilted, the lower book spans 0.64 to 0.76 h, the upper one
// 0.49 to 0.61 h, and the open book's outer edges end at 0.49 h. A change to one height opens a
// gap or an overlap.
void paintBookStack(QPainter& painter, const QSizeF& size, const QColor& c) {
  const double w = size.width(), h = size.height();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  drawBook(painter, w, h, at(c, 20), 0.70 * h, 0.02);
  drawBook(painter, w, h, at(c, 30), 0.55 * h, -0.03);
  drawOpenBook(painter, w, h, c);
  painter.restore();
}

// `painter` is called on each paint without a test, so it must not be null.
PaintedIllustration::PaintedIllustration(Painter painter, int size, const QColor& color, QWidget* parent)
    : QWidget(parent), painter_(painter), color_(color) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  markDecorative(this);
}

void PaintedIllustration::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void PaintedIllustration::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter_(painter, QSizeF(size()), color_);
}

StyledIconComposition::StyledIconComposition(const QString& iconName, int size, const QColor& color, QWidget* parent)
    : QWidget(parent), iconName_(iconName), color_(color) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  markDecorative(this);
}

void StyledIconComposition::setColor(const QColor& color) {
  color_ = color;
  update();
}

void StyledIconComposition::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // One unit is a hundredth of the width, so at size 200 the ring of radius 45 is drawn with
  // radius 90. Pen widths scale along with it.
  const double k = width() / 100.0;
  painter.scale(k, k);
  const QPointF centre(50, 50);
  painter.setPen(QPen(at(color_, 15), 1.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(centre, 45, 45);
  painter.setPen(Qt::NoPen);
  painter.setBrush(at(color_, 8));
  painter.drawEllipse(centre, 35, 35);
  paintHomeIcon(painter, QRectF(50 - 17.5, 50 - 17.5, 35, 35), iconName_, at(color_, 70));
  // Each dot's centre is its inset from the nearer edges plus its radius: this one lies at (83,
  // 4), the next at (11.5, 90.5).
  fillCircle(painter, QPointF(100 - 15 - 2, 2 + 2), 2, at(color_, 25));
  fillCircle(painter, QPointF(10 + 1.5, 100 - 8 - 1.5), 1.5, at(color_, 20));
}

}  // namespace tellwick::projects
