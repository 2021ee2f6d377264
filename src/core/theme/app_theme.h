#pragma once

// The ten looks of the application and the rules that pick one for a mode.

#include "core/theme/app_theme_mode.h"
#include "core/theme/brightness.h"
#include "core/theme/theme_data.h"

#include <optional>

namespace tellwick {

class AppTheme {
 public:
  AppTheme() = delete;

  // The base family of every text style until the interface font replaces it.
  static QString baseFontFamily();

  // Each built anew on every call.
  static ThemeData lightTheme();
  static ThemeData darkTheme();
  static ThemeData sepiaTheme();
  static ThemeData deuteranopiaTheme();
  static ThemeData protanopiaTheme();
  static ThemeData tritanopiaTheme();
  static ThemeData highContrastTheme();
  static ThemeData softHighContrastTheme();
  static ThemeData einkLightTheme();
  static ThemeData einkDarkTheme();

  // The theme of a mode; `system` gives the light theme without looking at
  // the operating system (see themeFor).
  static ThemeData getTheme(AppThemeMode mode);

  // The theme shown for a mode: `system` follows the operating system, every
  // other mode shows its own theme whatever the operating system prefers.
  static ThemeData themeFor(AppThemeMode mode, bool systemIsDark);

  // The brightness a mode always has; nothing for `system`.
  static std::optional<Brightness> fixedBrightness(AppThemeMode mode);

  // The brightness of what themeFor shows.
  static Brightness brightness(AppThemeMode mode, bool systemIsDark);
};

}  // namespace tellwick
