/*
 * Layers text styles and turns the result into what Qt draws with. A merge lays a newer style over
 * an older one; a style then becomes either a QFont, where an unset size gets a default, or a
 * QTextCharFormat, where an unset property is left out so that the layout's own font shows
 * through. Both conversions round sizes and clamp weights alike, so a change to one needs the same
 * change in the other. Neither carries the line height, which has to be read from the style
 * itself.
 */
#include "brava_editor/presentation/text_style.h"

#include <QStringList>

namespace tellwick::editor {

// Copies this style, then overwrites what the newer one sets: size 14 with weight 700, merged with
// size 20 alone, gives size 20 and weight 700. A new field needs a line below, or a merge would
// drop the newer style's value for it.
TextStyle TextStyle::merge(const TextStyle& newer) const {
  TextStyle out = *this;
  auto take = [](auto& into, const auto& from) {
    if (from) into = from;
  };
  take(out.fontFamily, newer.fontFamily);
  take(out.fontSize, newer.fontSize);
  take(out.fontWeight, newer.fontWeight);
  take(out.italic, newer.italic);
  // The set is replaced whole, not joined: underline merged with line-through leaves only
  // line-through, and a set but empty decoration removes the underline.
  take(out.decoration, newer.decoration);
  take(out.color, newer.color);
  take(out.lineHeight, newer.lineHeight);
  take(out.verticalAlignment, newer.verticalAlignment);
  take(out.backgroundColor, newer.backgroundColor);
  take(out.letterSpacing, newer.letterSpacing);
  take(out.wordSpacing, newer.wordSpacing);
  take(out.decorationColor, newer.decorationColor);
  take(out.decorationStyle, newer.decorationStyle);
  return out;
}

QFont TextStyle::toFont() const {
  QFont font;
  if (fontFamily) font.setFamilies({*fontFamily});
  // QFont wants a whole pixel size above zero, so 14.5 becomes 15 and 0.3 becomes 1.
  font.setPixelSize(qMax(1, qRound(fontSize.value_or(14.0))));
  if (fontWeight) font.setWeight(static_cast<QFont::Weight>(qBound(1, *fontWeight, 1000)));
  if (italic) font.setItalic(*italic);
  if (decoration) {
    font.setUnderline(decoration->has(TextDecoration::underline));
    font.setStrikeOut(decoration->has(TextDecoration::lineThrough));
  }
  if (letterSpacing) font.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
  if (wordSpacing) font.setWordSpacing(*wordSpacing);
  return font;
}

QTextCharFormat TextStyle::toCharFormat() const {
  QTextCharFormat format;
  if (fontFamily) format.setFontFamilies(QStringList{*fontFamily});
  // Pixel sizes are whole numbers in Qt's formats: round as the font does.
  if (fontSize) format.setProperty(QTextFormat::FontPixelSize, qMax(1, qRound(*fontSize)));
  if (fontWeight) format.setFontWeight(qBound(1, *fontWeight, 1000));
  if (italic) format.setFontItalic(*italic);
  if (decoration) {
    format.setFontUnderline(decoration->has(TextDecoration::underline));
    format.setFontStrikeOut(decoration->has(TextDecoration::lineThrough));
    // Must follow setFontUnderline, which writes the same format property and would reset the
    // stroke to a single line. Without an underline in the set the stroke is skipped, since
    // setting one would itself draw an underline.
    if (decoration->has(TextDecoration::underline) && decorationStyle) {
      switch (*decorationStyle) {
        case TextDecorationStyle::solid: format.setUnderlineStyle(QTextCharFormat::SingleUnderline); break;
        case TextDecorationStyle::dashed: format.setUnderlineStyle(QTextCharFormat::DashUnderline); break;
        case TextDecorationStyle::dotted: format.setUnderlineStyle(QTextCharFormat::DotLine); break;
        case TextDecorationStyle::wavy: format.setUnderlineStyle(QTextCharFormat::WaveUnderline); break;
      }
    }
  }
  // Qt strokes only the underline in its own colour; a line-through keeps the text's.
  if (decorationColor) format.setUnderlineColor(*decorationColor);
  if (color) format.setForeground(*color);
  // The layout fills a format's background behind its glyphs when it draws a line.
  if (backgroundColor) format.setBackground(*backgroundColor);
  if (letterSpacing) {
    // Qt reads letter spacing as a percentage unless told otherwise; a spacing of 2 would then
    // mean 2 percent rather than 2 pixels.
    format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    format.setFontLetterSpacing(*letterSpacing);
  }
  if (wordSpacing) format.setFontWordSpacing(*wordSpacing);
  if (verticalAlignment) {
    switch (*verticalAlignment) {
      case TextVerticalAlignment::normal: format.setVerticalAlignment(QTextCharFormat::AlignNormal); break;
      case TextVerticalAlignment::superscript: format.setVerticalAlignment(QTextCharFormat::AlignSuperScript); break;
      case TextVerticalAlignment::subscript: format.setVerticalAlignment(QTextCharFormat::AlignSubScript); break;
    }
  }
  return format;
}

QString TextStyle::toString() const {
  QStringList parts;
  if (fontFamily) parts << QStringLiteral("family: ") + *fontFamily;
  if (fontSize) parts << QStringLiteral("size: %1").arg(*fontSize);
  if (fontWeight) parts << QStringLiteral("weight: %1").arg(*fontWeight);
  if (italic) parts << QStringLiteral("italic: %1").arg(*italic ? "yes" : "no");
  if (decoration) {
    QStringList d;
    if (decoration->has(TextDecoration::underline)) d << QStringLiteral("underline");
    if (decoration->has(TextDecoration::lineThrough)) d << QStringLiteral("lineThrough");
    // An empty set prints as none, which tells an explicitly cleared decoration from an unset one,
    // as that prints nothing.
    parts << QStringLiteral("decoration: ") + (d.isEmpty() ? QStringLiteral("none") : d.join(QLatin1Char('+')));
  }
  // Alpha comes first and zeros pad to eight digits: opaque red prints as 0xffff0000.
  if (color) parts << QStringLiteral("color: 0x%1").arg(color->rgba(), 8, 16, QLatin1Char('0'));
  if (lineHeight) parts << QStringLiteral("height: %1").arg(*lineHeight);
  if (verticalAlignment) parts << QStringLiteral("vertical: %1").arg(static_cast<int>(*verticalAlignment));
  if (backgroundColor) parts << QStringLiteral("background: 0x%1").arg(backgroundColor->rgba(), 8, 16, QLatin1Char('0'));
  if (letterSpacing) parts << QStringLiteral("letterSpacing: %1").arg(*letterSpacing);
  if (wordSpacing) parts << QStringLiteral("wordSpacing: %1").arg(*wordSpacing);
  if (decorationColor)
    parts << QStringLiteral("decorationColor: 0x%1").arg(decorationColor->rgba(), 8, 16, QLatin1Char('0'));
  if (decorationStyle) parts << QStringLiteral("decorationStyle: %1").arg(static_cast<int>(*decorationStyle));
  return QStringLiteral("TextStyle(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

}  // namespace tellwick::editor
