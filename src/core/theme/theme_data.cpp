/*
 * Supplies the title bar's colour and swaps the font family in a theme.
 */
#include "core/theme/theme_data.h"

namespace tellwick {

QColor ThemeData::titleBarColor() const {
  return appBarTheme.backgroundColor.isValid() ? appBarTheme.backgroundColor : colorScheme.surface;
}

ThemeData ThemeData::withFontFamily(const QString& family) const {
  ThemeData t = *this;
  // The family is stored in four places, and all must change together or parts of the screen keep
  // the old font.
  t.fontFamily = family;
  t.textTheme = textTheme.withFontFamily(family);
  t.primaryTextTheme = primaryTextTheme.withFontFamily(family);
  t.appBarTheme.titleTextStyle = appBarTheme.titleTextStyle.withFontFamily(family);
  return t;
}

}  // namespace tellwick
