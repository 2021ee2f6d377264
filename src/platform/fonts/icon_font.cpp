#include "platform/fonts/icon_font.h"

#include <QPainter>
#include <QRectF>
#include <algorithm>
#include <cmath>

namespace tellwick::fonts {

QFont iconFont(bool outlined, int pixelSize) {
  QFont font(QString::fromLatin1(outlined ? kMaterialIconsOutlinedFamily : kMaterialIconsFamily));
  font.setPixelSize(std::max(1, pixelSize));
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
  // Marked as set so that a widget font with capitals or spacing, resolved
  // into this one, cannot break the ligature.
  font.setCapitalization(QFont::MixedCase);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
  return font;
}

void paintIcon(QPainter& painter, const QRectF& rect, const QString& name, bool outlined) {
  const int size = static_cast<int>(std::floor(std::min(rect.width(), rect.height())));
  if (size <= 0 || name.isEmpty()) return;
  // Names such as "inventory_2_outlined" are the outlined font's glyph of
  // the bare name: neither font has a ligature with the suffix.
  static const QLatin1StringView suffix("_outlined");
  const bool suffixed = name.endsWith(suffix) && name.size() > suffix.size();
  painter.save();
  painter.setFont(iconFont(outlined || suffixed, size));
  painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, suffixed ? name.chopped(suffix.size()) : name);
  painter.restore();
}

}  // namespace tellwick::fonts
