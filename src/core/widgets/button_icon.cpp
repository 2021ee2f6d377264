/*
 * Paints the icon into a pixmap that is wider by the gap and gives that to the button, so the
 * spacing is part of the icon itself.
 */
#include "core/widgets/button_icon.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace tellwick {

void setLabelledButtonIcon(QAbstractButton* button, const QIcon& icon, int size) {
  const QSize drawn(size, size);
  const QSize padded(size + kButtonIconExtraGap, size);
  QIcon result;
  // For a size of 18 this makes pixmaps of 24 by 18 and 48 by 36 pixels.
  for (const qreal dpr : {1.0, 2.0}) {
    QPixmap pixmap(padded * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const bool leftToRight = button->layoutDirection() == Qt::LeftToRight;
    // In a right-to-left layout the gap comes first, as the label is to the left of the icon.
    const QRect at(QPoint(leftToRight ? 0 : kButtonIconExtraGap, 0), drawn);
    icon.paint(&painter, at, Qt::AlignCenter);
    painter.end();
    result.addPixmap(pixmap);
  }
  button->setIcon(result);
  button->setIconSize(padded);
}

}  // namespace tellwick
