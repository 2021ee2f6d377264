/*
 * Reads colour texts strictly, checking length and characters as well as the number.
 */
#include "features/page_layout/domain/usecases/pdf_layout_color.h"

namespace tellwick::page_layout {

// "FF0000" gets full alpha and becomes 0xFFFF0000, while "80FF0000" keeps its alpha of 0x80.
// "+12345" has six characters and parses, so the digit check has to refuse it.
pdf::PdfColor pdfColorFromHex(const QString& hex) {
  QString digits = hex.startsWith(QLatin1Char('#')) ? hex.mid(1) : hex;
  bool ok = false;
  const uint value = digits.toUInt(&ok, 16);
  if (!ok || (digits.size() != 6 && digits.size() != 8)) return pdf::PdfColor::black();
  // toUInt accepts a sign or spaces; only hexadecimal digits are a colour.
  for (QChar c : digits) {
    if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) return pdf::PdfColor::black();
  }
  if (digits.size() == 6) return pdf::PdfColor::fromRgb(0xFF000000u | value);
  return pdf::PdfColor::fromArgb(value);
}

// A missing text stays missing; an unreadable one becomes black.
std::optional<pdf::PdfColor> pdfColorFromHex(const std::optional<QString>& hex) {
  if (!hex) return std::nullopt;
  return pdfColorFromHex(*hex);
}

}  // namespace tellwick::page_layout
