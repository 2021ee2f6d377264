#pragma once

// The one text filter of all PDF output: removes invisible control
// characters and, with the basic fonts (Latin-1 only), replaces what those
// fonts cannot show.

#include <QString>

namespace tellwick::export_pdf {

class PdfTextSanitizer {
 public:
  // `hasTtfFonts`: true when the PDF's fonts are TrueType faces; false for
  // the basic fonts.
  static QString sanitize(const QString& text, bool hasTtfFonts);
};

}  // namespace tellwick::export_pdf
