/*
 * Paints a 270 degree arc that an endless animation turns once a second, each step storing the
 * angle and requesting a repaint.
 */
#include "core/widgets/loading_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace tellwick {

LoadingSpinner::LoadingSpinner(const QColor& color, QWidget* parent, int size) : QWidget(parent), color_(color) {
  setFixedSize(size, size);
  setAccessibleName(QStringLiteral("Loading"));
  auto* spin = new QVariantAnimation(this);
  spin->setStartValue(0.0);
  spin->setEndValue(360.0);
  spin->setDuration(1000);
  // -1 loops until the spinner, the animation's parent, is destroyed.
  spin->setLoopCount(-1);
  connect(spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    angle_ = v.toDouble();
    update();
  });
  spin->start();
}

void LoadingSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double inset = width() / 8.0;
  painter.setPen(QPen(color_, std::max(3.0, width() / 12.0), Qt::SolidLine, Qt::RoundCap));
  // drawArc() counts sixteenths of a degree, counterclockwise when positive; the minus turns the
  // arc clockwise, so an angle of 90 starts at -1440.
  painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), static_cast<int>(-angle_ * 16), 270 * 16);
}

void LoadingSpinner::setColor(const QColor& color) {
  color_ = color;
  update();
}

}  // namespace tellwick
