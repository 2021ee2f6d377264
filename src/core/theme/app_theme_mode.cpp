/*
 * Converts theme modes to and from the names they are stored under. One switch holds every
 * spelling, and both the diagnostic form and the reverse lookup go through it, so a name changed
 * there changes in all three.
 */
#include "core/theme/app_theme_mode.h"

namespace tellwick {

QString appThemeModeName(AppThemeMode mode) {
  switch (mode) {
    case AppThemeMode::system: return QStringLiteral("system");
    case AppThemeMode::light: return QStringLiteral("light");
    case AppThemeMode::dark: return QStringLiteral("dark");
    case AppThemeMode::sepia: return QStringLiteral("sepia");
    case AppThemeMode::deuteranopia: return QStringLiteral("deuteranopia");
    case AppThemeMode::protanopia: return QStringLiteral("protanopia");
    case AppThemeMode::tritanopia: return QStringLiteral("tritanopia");
    case AppThemeMode::highContrast: return QStringLiteral("highContrast");
    case AppThemeMode::softHighContrast: return QStringLiteral("softHighContrast");
    case AppThemeMode::einkLight: return QStringLiteral("einkLight");
    case AppThemeMode::einkDark: return QStringLiteral("einkDark");
  }
  // Reached only by a value outside the enumerators, which gives a null string.
  return {};
}

QString toString(AppThemeMode mode) {
  return QStringLiteral("AppThemeMode.") + appThemeModeName(mode);
}

// Searches kAppThemeModes, so a mode left out of that array could be written but not read back.
std::optional<AppThemeMode> appThemeModeFromName(QStringView name) {
  for (AppThemeMode mode : kAppThemeModes) {
    if (name == appThemeModeName(mode)) return mode;
  }
  return std::nullopt;
}

}  // namespace tellwick
