/*
 * Works out the style each piece of rich text is drawn with. A theme's defaultStyle() fills in the
 * starting values, visit() walks the span tree and merges each span's own style onto its parent's,
 * and the resolving getters turn whatever is still unset into a usable value. Styles are passed
 * down as fresh copies, so one span's settings reach its descendants but not its siblings.
 */
#include "platform/pdf/pdf_text_style.h"

#include <cmath>

#include "platform/pdf/pdf_geometry.h"

namespace tellwick::pdf {

namespace {

template <class T>
void pdfStyleTake(std::optional<T>& into, const std::optional<T>& from) {
  if (from) into = from;
}

// NaN and the infinities become 0; a negative value passes through.
double pdfStyleFinite(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace

// Setting a value to false counts as setting it: a child with bold = false inside a bold parent is
// regular, while a child with bold unset stays bold.
PdfTextStyle PdfTextStyle::merge(const PdfTextStyle& child) const {
  PdfTextStyle s = *this;
  pdfStyleTake(s.font, child.font);
  pdfStyleTake(s.fontBold, child.fontBold);
  pdfStyleTake(s.fontItalic, child.fontItalic);
  pdfStyleTake(s.fontBoldItalic, child.fontBoldItalic);
  pdfStyleTake(s.fontSize, child.fontSize);
  pdfStyleTake(s.bold, child.bold);
  pdfStyleTake(s.italic, child.italic);
  pdfStyleTake(s.underline, child.underline);
  pdfStyleTake(s.color, child.color);
  pdfStyleTake(s.letterSpacing, child.letterSpacing);
  pdfStyleTake(s.wordSpacing, child.wordSpacing);
  pdfStyleTake(s.lineSpacing, child.lineSpacing);
  pdfStyleTake(s.superscript, child.superscript);
  return s;
}

PdfFont PdfTextStyle::resolvedFont() const {
  const bool b = isBold();
  const bool i = isItalic();
  if (b && i) {
    if (fontBoldItalic) return *fontBoldItalic;
    if (fontBold) return *fontBold;
    if (fontItalic) return *fontItalic;
  } else if (b) {
    if (fontBold) return *fontBold;
  } else if (i) {
    if (fontItalic) return *fontItalic;
  }
  // A bold style without a bold face ends here and takes the regular face, even when an italic
  // face is set. The basic fonts come in only when `font` is unset too.
  if (font) return *font;
  return PdfFont::basic(b, i);
}

double PdfTextStyle::size() const { return clampSize(fontSize.value_or(12)); }
double PdfTextStyle::resolvedLetterSpacing() const { return pdfStyleFinite(letterSpacing.value_or(0)); }
double PdfTextStyle::resolvedLineSpacing() const { return clampSize(lineSpacing.value_or(0)); }

PdfTextTheme PdfTextTheme::withFont(PdfFont base, PdfFont bold, PdfFont italic, PdfFont boldItalic) {
  PdfTextTheme t;
  t.base = std::move(base);
  t.bold = std::move(bold);
  t.italic = std::move(italic);
  t.boldItalic = std::move(boldItalic);
  return t;
}

PdfTextStyle PdfTextTheme::defaultStyle() const {
  PdfTextStyle s;
  s.font = base;
  s.fontBold = bold;
  s.fontItalic = italic;
  s.fontBoldItalic = boldItalic;
  s.fontSize = fontSize;
  // superscript is left unset, which isSuperscript() reads as false.
  s.bold = false;
  s.italic = false;
  s.underline = false;
  s.color = color;
  s.letterSpacing = 0;
  s.wordSpacing = 1;
  s.lineSpacing = lineSpacing;
  return s;
}

bool PdfTextTheme::usesBasicFonts() const {
  return base.isBasic() && bold.isBasic() && italic.isBasic() && boldItalic.isBasic();
}

void PdfTextSpan::visit(const PdfTextStyle& parentStyle,
                        const std::function<void(const PdfTextSpan&, const PdfTextStyle&)>& visitor) const {
  // The children get this merged style, so values set higher up carry down through spans that have
  // no style.
  const PdfTextStyle effective = style ? parentStyle.merge(*style) : parentStyle;
  visitor(*this, effective);
  for (const PdfTextSpan& child : children) child.visit(effective, visitor);
}

QString PdfTextSpan::plainText() const {
  QString out = text;
  for (const PdfTextSpan& child : children) out += child.plainText();
  return out;
}

}  // namespace tellwick::pdf
