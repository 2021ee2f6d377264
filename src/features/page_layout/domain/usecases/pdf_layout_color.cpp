#include "features/page_layout/domain/usecases/pdf_layout_color.h"

namespace tellwick::page_layout {

QColor pdfColorFromHex(const QString& hex) {
  QString digits = hex.startsWith(QLatin1Char('#')) ? hex.mid(1) : hex;
  bool ok = false;
  const uint value = digits.toUInt(&ok, 16);
  if (!ok || (digits.size() != 6 && digits.size() != 8)) return QColor(Qt::black);
  // toUInt accepts a sign or spaces; only hexadecimal digits are a colour.
  for (QChar c : digits) {
    if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) return QColor(Qt::black);
  }
  if (digits.size() == 6) return QColor::fromRgb(0xFF000000u | value);
  return QColor::fromRgba(value);
}

std::optional<QColor> pdfColorFromHex(const std::optional<QString>& hex) {
  if (!hex) return std::nullopt;
  return pdfColorFromHex(*hex);
}

}  // namespace tellwick::page_layout
