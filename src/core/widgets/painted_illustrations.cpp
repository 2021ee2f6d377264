#include "core/widgets/painted_illustrations.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "core/widgets/home_style.h"

namespace tellwick::projects {

namespace {

// The colour at `percent` % opacity.
QColor at(const QColor& color, double percent) { return withOpacity(color, percent / 100.0); }

QPen roundPen(const QColor& color, double width) { return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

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

void drawBook(QPainter& painter, double w, double h, const QColor& color, double y, double angle) {
  painter.save();
  painter.translate(0.5 * w, y);
  painter.rotate(angle * 180.0 / M_PI);
  const QRectF book(-0.3 * w, -0.06 * h, 0.6 * w, 0.12 * h);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRoundedRect(book, 2, 2);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(withOpacity(color, std::min(1.0, color.alphaF() * 2.0)), 1));
  painter.drawRoundedRect(book, 2, 2);
  painter.restore();
}

void drawOpenBook(QPainter& painter, double w, double h, const QColor& c) {
  const double d = 0.35 * h;
  QPainterPath left;
  left.moveTo(0.48 * w, d - 0.04 * h);
  left.quadTo(0.35 * w, d - 0.08 * h, 0.20 * w, d);
  left.lineTo(0.20 * w, d + 0.14 * h);
  left.quadTo(0.35 * w, d + 0.10 * h, 0.48 * w, d + 0.12 * h);
  left.closeSubpath();
  QPainterPath right;
  right.moveTo(0.52 * w, d - 0.04 * h);
  right.quadTo(0.65 * w, d - 0.08 * h, 0.80 * w, d);
  right.lineTo(0.80 * w, d + 0.14 * h);
  right.quadTo(0.65 * w, d + 0.10 * h, 0.52 * w, d + 0.12 * h);
  right.closeSubpath();
  for (const QPainterPath& page : {left, right}) {
    fillPath(painter, page, at(c, 12));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(at(c, 35), 1));
    painter.drawPath(page);
  }
  painter.setPen(QPen(at(c, 40), 1.5));
  painter.drawLine(QPointF(0.5 * w, d - 0.05 * h), QPointF(0.5 * w, d + 0.13 * h));
  painter.setPen(QPen(at(c, 15), 0.8));
  for (int i = 0; i < 3; ++i) {
    const double y = d + (0.02 + 0.03 * i) * h;
    painter.drawLine(QPointF(0.25 * w, y), QPointF(0.44 * w, y));
    painter.drawLine(QPointF(0.56 * w, y), QPointF(0.75 * w, y));
  }
}

}  // namespace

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

  painter.setPen(roundPen(at(c, 80), 0.025 * w));
  painter.drawLine(QPointF(0.30 * w, 0.85 * h), QPointF(0.75 * w, 0.15 * h));

  QPainterPath leftVane;
  leftVane.moveTo(0.75 * w, 0.15 * h);
  leftVane.quadTo(0.45 * w, 0.25 * h, 0.55 * w, 0.50 * h);
  leftVane.lineTo(0.58 * w, 0.45 * h);
  leftVane.quadTo(0.60 * w, 0.30 * h, 0.75 * w, 0.15 * h);
  fillPath(painter, leftVane, at(c, 25));

  QPainterPath rightVane;
  rightVane.moveTo(0.75 * w, 0.15 * h);
  rightVane.quadTo(0.85 * w, 0.30 * h, 0.68 * w, 0.50 * h);
  rightVane.lineTo(0.63 * w, 0.45 * h);
  rightVane.quadTo(0.72 * w, 0.28 * h, 0.75 * w, 0.15 * h);
  fillPath(painter, rightVane, at(c, 25));

  QPainterPath nib;
  nib.moveTo(0.30 * w, 0.85 * h);
  nib.lineTo(0.25 * w, 0.92 * h);
  nib.lineTo(0.35 * w, 0.88 * h);
  nib.closeSubpath();
  fillPath(painter, nib, at(c, 60));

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

  static constexpr double kLengths[] = {0.42, 0.48, 0.35, 0.46, 0.30, 0.44, 0.25};
  painter.setPen(roundPen(at(c, 20), 1.5));
  for (int i = 0; i < 7; ++i) {
    const double y = (0.28 + 0.065 * i) * h;
    painter.drawLine(QPointF(0.28 * w, y), QPointF(0.28 * w + kLengths[i] * w, y));
  }

  painter.setPen(roundPen(at(c, 50), 0.018 * w));
  painter.drawLine(QPointF(0.55 * w, 0.72 * h), QPointF(0.82 * w, 0.08 * h));

  QPainterPath feather;
  feather.moveTo(0.82 * w, 0.08 * h);
  feather.quadTo(0.72 * w, 0.18 * h, 0.74 * w, 0.35 * h);
  feather.lineTo(0.76 * w, 0.32 * h);
  feather.quadTo(0.77 * w, 0.20 * h, 0.82 * w, 0.08 * h);
  fillPath(painter, feather, at(c, 18));

  QPainterPath nib;
  nib.moveTo(0.55 * w, 0.72 * h);
  nib.lineTo(0.52 * w, 0.78 * h);
  nib.lineTo(0.57 * w, 0.75 * h);
  nib.closeSubpath();
  fillPath(painter, nib, at(c, 45));

  fillCircle(painter, QPointF(0.51 * w, 0.79 * h), 0.01 * w, at(c, 30));
  paintSparkle(painter, QPointF(0.86 * w, 0.06 * h), at(c, 35), 0.025 * w);
  painter.restore();
}

void paintBookStack(QPainter& painter, const QSizeF& size, const QColor& c) {
  const double w = size.width(), h = size.height();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  drawBook(painter, w, h, at(c, 20), 0.70 * h, 0.02);
  drawBook(painter, w, h, at(c, 30), 0.55 * h, -0.03);
  drawOpenBook(painter, w, h, c);
  painter.restore();
}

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
  fillCircle(painter, QPointF(100 - 15 - 2, 2 + 2), 2, at(color_, 25));
  fillCircle(painter, QPointF(10 + 1.5, 100 - 8 - 1.5), 1.5, at(color_, 20));
}

}  // namespace tellwick::projects
