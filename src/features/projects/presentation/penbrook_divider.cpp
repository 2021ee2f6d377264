/*
 * Keeps a small tilted icon centred between two equal stretches and paints a one-pixel line on
 * each side of it, taking the line ends from where the layout placed the icon.
 */
#include "features/projects/presentation/penbrook_divider.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

#include "core/widgets/home_style.h"

namespace tellwick::projects {

namespace {
constexpr int kPadX = 32;
constexpr int kDividerPadY = 8;
constexpr int kDividerIconSize = 14;
constexpr int kIconGap = 12;
}  // namespace

PenbrookDivider::PenbrookDivider(QWidget* parent) : QWidget(parent) {
  markDecorative(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kPadX, kDividerPadY, kPadX, kDividerPadY);
  row->setSpacing(kIconGap);
  row->addStretch(1);
  pen_ = new IconView(QStringLiteral("edit"), kDividerIconSize, color_, this);
  pen_->setRotation(-M_PI / 6);
  row->addWidget(pen_);
  row->addStretch(1);
  // Icon plus padding above and below: 14 + 2 * 8 = 30 pixels.
  setFixedHeight(kDividerIconSize + 2 * kDividerPadY);
}

void PenbrookDivider::setColor(const QColor& color) {
  color_ = color;
  pen_->setColor(color);
  update();
}

void PenbrookDivider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(color_, 1));
  const double y = height() / 2.0;
  const QRect icon = pen_->geometry();
  painter.drawLine(QPointF(kPadX, y), QPointF(icon.left() - kIconGap, y));
  // QRect::right() is left + width - 1, so the extra 1 reaches the real edge and both gaps measure
  // 12 pixels.
  painter.drawLine(QPointF(icon.right() + 1 + kIconGap, y), QPointF(width() - kPadX, y));
}

}  // namespace tellwick::projects
