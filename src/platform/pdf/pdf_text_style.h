#pragma once

// Text styles, the text theme of a document and the span tree of rich text.
// A span's style inherits every value it leaves unset from its parent.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "platform/pdf/pdf_color.h"
#include "platform/pdf/pdf_font.h"

namespace tellwick::pdf {

struct PdfTextStyle {
  // The faces per weight and slant; a span may replace any of them.
  std::optional<PdfFont> font;
  std::optional<PdfFont> fontBold;
  std::optional<PdfFont> fontItalic;
  std::optional<PdfFont> fontBoldItalic;
  std::optional<double> fontSize;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<bool> underline;
  std::optional<PdfColor> color;
  std::optional<double> letterSpacing;  // points between characters
  std::optional<double> wordSpacing;    // a multiple of the natural space
  std::optional<double> lineSpacing;    // extra points between lines
  std::optional<bool> superscript;      // smaller, raised above the baseline

  // This style with every value that `child` sets taken from `child`.
  PdfTextStyle merge(const PdfTextStyle& child) const;

  // The face for this style's weight and slant: the matching face, else the
  // nearest one set (bold italic falls back to bold, then italic), else the
  // regular face, else the basic fonts.
  PdfFont resolvedFont() const;
  double size() const;
  bool isBold() const { return bold.value_or(false); }
  bool isItalic() const { return italic.value_or(false); }
  bool isUnderlined() const { return underline.value_or(false); }
  bool isSuperscript() const { return superscript.value_or(false); }
  PdfColor resolvedColor() const { return color.value_or(PdfColor::black()); }
  double resolvedLetterSpacing() const;
  double resolvedLineSpacing() const;
  double resolvedWordSpacing() const { return wordSpacing.value_or(1.0); }

  bool operator==(const PdfTextStyle& other) const = default;
};

// The text theme of a document or a page: four faces and the defaults of
// every text.
struct PdfTextTheme {
  PdfFont base = PdfFont::basic(false, false);
  PdfFont bold = PdfFont::basic(true, false);
  PdfFont italic = PdfFont::basic(false, true);
  PdfFont boldItalic = PdfFont::basic(true, true);
  double fontSize = 12;
  PdfColor color;
  double lineSpacing = 0;

  static PdfTextTheme withFont(PdfFont base, PdfFont bold, PdfFont italic, PdfFont boldItalic);
  // The basic fonts in their four faces.
  static PdfTextTheme basic() { return {}; }

  // The style every text starts from: the four faces, size, colour, spacing.
  PdfTextStyle defaultStyle() const;
  // True when every face is one of the basic fonts.
  bool usesBasicFonts() const;
};

// A node of rich text: its own text, then its children's, in order.
struct PdfTextSpan {
  QString text;
  std::optional<PdfTextStyle> style;
  std::vector<PdfTextSpan> children;

  PdfTextSpan() = default;
  PdfTextSpan(QString text, std::optional<PdfTextStyle> style = std::nullopt,
              std::vector<PdfTextSpan> children = {})
      : text(std::move(text)), style(std::move(style)), children(std::move(children)) {}

  // Visits this span and its descendants in reading order, each with its
  // effective style: its own style merged onto its parent's effective one.
  void visit(const PdfTextStyle& parentStyle,
             const std::function<void(const PdfTextSpan&, const PdfTextStyle&)>& visitor) const;
  QString plainText() const;
};

}  // namespace tellwick::pdf
