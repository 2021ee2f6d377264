#include "features/export/domain/usecases/pdf/pdf_text_sanitizer.h"

#include <algorithm>

namespace tellwick::export_pdf {

namespace {

bool pdfSanitizerIsControl(char16_t c) {
  if (c == u'\t' || c == u'\n') return false;
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

}  // namespace

QString PdfTextSanitizer::sanitize(const QString& input, bool hasTtfFonts) {
  // Most of a book's text needs nothing: it comes back shared, uncopied.
  const auto changes = [hasTtfFonts](QChar ch) {
    const char16_t u = ch.unicode();
    if (u >= 0x20 && u < 0x7F) return false;
    if (u == u'\t' || u == u'\n') return false;
    if (u < 0xA0) return true;  // the other controls, CR among them
    if (!hasTtfFonts && (u == 0xA0 || u > 0xFF)) return true;
    return u == 0x200B || u == 0x200C || u == 0x200D || u == 0x00AD || u == 0xFEFF || u == 0x2028 || u == 0x2029;
  };
  if (std::none_of(input.cbegin(), input.cend(), changes)) return input;
  // The invisible characters go first, so that a CR and LF they separated
  // still make one line break.
  QString text = input;
  text.removeIf([](QChar c) {
    const char16_t u = c.unicode();
    return u == 0x200B || u == 0x200C || u == 0x200D || u == 0x00AD || u == 0xFEFF;
  });
  QString out;
  out.reserve(text.size());
  const int n = int(text.size());
  for (int i = 0; i < n; ++i) {
    const char16_t c = text.at(i).unicode();
    switch (c) {
      case 0x2028: case 0x2029: out += u'\n'; continue;
      case u'\r':
        // CR LF and a lone CR are one line break.
        out += u'\n';
        if (i + 1 < n && text.at(i + 1) == u'\n') ++i;
        continue;
      default: break;
    }
    if (pdfSanitizerIsControl(c)) continue;
    if (hasTtfFonts || c <= 0xFF) {
      if (!hasTtfFonts && c == 0xA0) {
        out += u' ';
      } else {
        out += QChar(c);
      }
      continue;
    }
    switch (c) {
      case 0x2014: case 0x2013: case 0x2015: case 0x2012: case 0x2010: case 0x2011: out += u'-'; break;
      case 0x2018: case 0x2019: out += u'\''; break;
      case 0x201C: case 0x201D: out += u'"'; break;
      case 0x2026: out += QStringLiteral("..."); break;
      case 0x2022: out += u'-'; break;
      default: out += u'?'; break;  // one per UTF-16 code unit, so two for a surrogate pair
    }
  }
  return out;
}

}  // namespace tellwick::export_pdf
