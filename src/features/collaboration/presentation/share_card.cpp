#include "features/collaboration/presentation/share_card.h"

#include <QPainter>

namespace tellwick::collaboration {

ShareCard::ShareCard(const QColor& fill, const QColor& outline, double radius, QWidget* parent)
    : QWidget(parent), fill_(fill), outline_(outline), radius_(radius) {}

void ShareCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(outline_, 1));
  painter.setBrush(fill_);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

}  // namespace tellwick::collaboration
