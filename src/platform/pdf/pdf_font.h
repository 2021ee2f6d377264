#pragma once

// Font faces of the PDF builder. A face is made from font bytes (TrueType,
// OpenType or WOFF); the bytes are registered with the toolkit once per
// process and shared by every document and thread. A character the face
// lacks is drawn from a fallback face found among the installed fonts, so
// nothing shows as an empty box.

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

#include "platform/pdf/pdf_error.h"
#include "platform/result/result.h"

// The toolkit font is Qt Gui: declared only, so that this header stays Qt Core.
class QFont;
class QPaintDevice;

namespace tellwick::pdf {

// The metrics of a string in a face, in units of the font size: multiply by
// the size in points. Ascent is positive above the baseline, descent negative
// below it; top and bottom are the highest and lowest ink points in the same
// sense, left and right the ink's horizontal extent from the pen's start.
struct PdfFontMetrics {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  double ascent = 0;
  double descent = 0;
  double advanceWidth = 0;
  double leftBearing = 0;

  QRectF bounds() const { return QRectF(left, -top, right - left, top - bottom); }
  PdfFontMetrics operator*(double factor) const;
};

class PdfFont {
 public:
  // A face from font bytes. Bytes that are no font give NotAFont.
  static Result<PdfFont, PdfError> fromBytes(const QByteArray& bytes);
  static Result<PdfFont, PdfError> fromFile(const QString& path);
  // The builder's basic fonts, which stand in for the standard Helvetica
  // family: an embedded sans face from the shipped fonts (the installed sans
  // face when those files are missing).
  static PdfFont basic(bool bold = false, bool italic = false);

  QString family() const;
  bool bold() const;
  bool italic() const;
  // True for the basic fonts.
  bool isBasic() const;

  // A toolkit font of this face at `size` points, with glyph fallback, for a
  // 72-dpi device.
  QFont qfont(double size) const;
  // The font for drawing `text`: text of scripts that read right without
  // shaping is set without the font's ligatures and contextual alternates,
  // whose glyphs the PDF's text layer cannot map back to letters ("fi",
  // "Qu"), so copying, searching and screen readers get the words as written.
  QFont qfontFor(double size, const QString& text) const;
  // The same with about `letterSpacing` points between the characters of
  // `text`, as a proportional spacing (the toolkit drops absolute letter
  // spacing on 72-dpi devices): the text's width grows by exactly
  // `letterSpacing` per character.
  QFont qfontSpaced(double size, double letterSpacing, const QString& text) const;
  // `letterSpacing` is in units of the font size, like the result. With a
  // letter spacing the characters are measured one by one, as
  // PdfCanvas::drawString sets them.
  PdfFontMetrics stringMetrics(const QString& text, double letterSpacing = 0) const;

  bool operator==(const PdfFont& other) const;

  struct Face;  // the registered face; internal

 private:
  explicit PdfFont(std::shared_ptr<const Face> face);
  std::shared_ptr<const Face> face_;
};

// A paint device of 72 dpi, so that one device unit is one point; for
// measuring text outside a page. Usable from any thread.
QPaintDevice* pdfMeasureDevice();

// The characters of `text` that neither `font` nor any installed font can
// draw (they would come out as empty boxes, or blank where the only face is
// a colour picture font), each once, in order.
std::vector<char32_t> pdfMissingCharacters(const PdfFont& font, const QString& text);
// The English name of the script of `c` ("Devanagari", "Han"), for messages.
QString pdfScriptName(char32_t c);

// True when no character of `text` needs shaping to be read (Latin, Greek,
// Cyrillic, CJK and the like; no combining marks, no joining scripts).
bool pdfTextReadsUnshaped(const QString& text);
// The user-perceived characters of `text`, in order.
std::vector<QString> pdfFontGraphemes(const QString& text);
int pdfFontCharacterCount(const QString& text);

}  // namespace tellwick::pdf
