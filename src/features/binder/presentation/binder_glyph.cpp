#include "features/binder/presentation/binder_glyph.h"

#include <QPainter>
#include <QPixmap>

#include "platform/fonts/icon_font.h"

namespace tellwick::binder {

QIcon binderGlyphIcon(const QString& name, const QColor& color, int size) {
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2.0);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    painter.setPen(color);
    fonts::paintIcon(painter, QRectF(0, 0, size, size), name, false);
  }
  return QIcon(pixmap);
}

QIcon binderDotIcon(const QColor& color, int size) {
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2.0);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, size, size));
  }
  return QIcon(pixmap);
}

}  // namespace tellwick::binder
