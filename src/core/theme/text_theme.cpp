/*
 * Holds the numbers of the type scale and turns a style into a QFont. material3() fills all the
 * styles with one family and colour, withFontFamily() swaps the family on a copy, and toFont()
 * converts a single style for drawing.
 */
#include "core/theme/text_theme.h"

#include <QFont>

namespace tellwick {

namespace {

TextStyle style(const QString& family, const QColor& color, double size, double lineHeight,
                int weight, double letterSpacing) {
  return TextStyle{family, size, lineHeight, weight, letterSpacing, color};
}

}  // namespace

TextStyle TextStyle::withFontFamily(const QString& family) const {
  TextStyle copy = *this;
  copy.fontFamily = family;
  return copy;
}

QFont toFont(const TextStyle& style) {
  QFont font(style.fontFamily);
  // QFont wants whole pixels above zero: 14.4 becomes 14, and 0.3 would round to 0 but is raised
  // to 1. Line height and colour have no place in a QFont, so the caller applies them itself.
  font.setPixelSize(qMax(1, qRound(style.fontSize)));
  font.setWeight(static_cast<QFont::Weight>(style.fontWeight));
  font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
  return font;
}

TextTheme TextTheme::material3(const QString& family, const QColor& color) {
  const QString& f = family;
  const QColor& c = color;
  TextTheme t;
  // The numbers are size, line height, weight and letter spacing: here 57 px text on 64 px lines,
  // weight 400, drawn 0.25 px closer together.
  t.displayLarge = style(f, c, 57, 64, 400, -0.25);
  t.displayMedium = style(f, c, 45, 52, 400, 0);
  t.displaySmall = style(f, c, 36, 44, 400, 0);
  t.headlineLarge = style(f, c, 32, 40, 400, 0);
  t.headlineMedium = style(f, c, 28, 36, 400, 0);
  t.headlineSmall = style(f, c, 24, 32, 400, 0);
  t.titleLarge = style(f, c, 22, 28, 400, 0);
  t.titleMedium = style(f, c, 16, 24, 500, 0.15);
  t.titleSmall = style(f, c, 14, 20, 500, 0.1);
  t.bodyLarge = style(f, c, 16, 24, 400, 0.5);
  t.bodyMedium = style(f, c, 14, 20, 400, 0.25);
  t.bodySmall = style(f, c, 12, 16, 400, 0.4);
  t.labelLarge = style(f, c, 14, 20, 500, 0.1);
  t.labelMedium = style(f, c, 12, 16, 500, 0.5);
  t.labelSmall = style(f, c, 11, 16, 500, 0.5);
  return t;
}

TextTheme TextTheme::withFontFamily(const QString& family) const {
  TextTheme t = *this;
  // The pointers lead into the copy `t`, so the original stays unchanged. A style added to
  // TextTheme must be listed here too, or it keeps its old family.
  for (TextStyle* s : {&t.displayLarge, &t.displayMedium, &t.displaySmall, &t.headlineLarge,
                       &t.headlineMedium, &t.headlineSmall, &t.titleLarge, &t.titleMedium,
                       &t.titleSmall, &t.bodyLarge, &t.bodyMedium, &t.bodySmall, &t.labelLarge,
                       &t.labelMedium, &t.labelSmall}) {
    s->fontFamily = family;
  }
  return t;
}

}  // namespace tellwick
