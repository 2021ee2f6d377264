/*
 * Draws small icons for the binder at twice their logical size and picks the glyph name for a
 * document type. A name from documentTypeGlyph can be passed to binderGlyphIcon, which paints it
 * in a given colour.
 */
#include "features/binder/presentation/binder_glyph.h"

#include <QPainter>
#include <QPixmap>

#include "platform/fonts/icon_font.h"

namespace tellwick::binder {

QIcon binderGlyphIcon(const QString& name, const QColor& color, int size) {
  QPixmap pixmap(size * 2, size * 2);
  // With the ratio set, painting uses logical units: for size 20 the pixmap has 40 by 40 pixels,
  // yet the glyph is drawn into a 20 by 20 rectangle.
  pixmap.setDevicePixelRatio(2.0);
  // A new pixmap has undefined content, so it is cleared before painting.
  pixmap.fill(Qt::transparent);
  {
    // The block ends the painter before the pixmap is copied into the icon.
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

QString documentTypeGlyph(DocumentType type) {
  switch (type) {
    case DocumentType::chapter:
      return QStringLiteral("article");
    case DocumentType::scene:
      return QStringLiteral("movie");
    case DocumentType::beat:
      return QStringLiteral("flag");
    case DocumentType::note:
      return QStringLiteral("note");
    case DocumentType::character:
      return QStringLiteral("person");
    case DocumentType::location:
      return QStringLiteral("place");
    case DocumentType::folder:
      return QStringLiteral("folder");
    case DocumentType::research:
      return QStringLiteral("science");
    case DocumentType::organization:
      return QStringLiteral("account_balance");
  }
  // Reached only by a value outside the cases above, which is then shown like a chapter.
  return QStringLiteral("article");
}

}  // namespace tellwick::binder
