/*
 * Holds the fixed table behind the theme drop-down and looks rows up in it by mode. The table is
 * built on the first call and shared from then on, so the references both functions hand out stay
 * valid until the program ends.
 */
#include "features/settings/domain/theme_option.h"

namespace tellwick {

const std::vector<ThemeOption>& themeOptions() {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static const std::vector<ThemeOption> options = [] {
    const QString standard = QStringLiteral("Standard");
    const QString accessibility = QStringLiteral("Accessibility");
    const QString eink = QStringLiteral("E-Ink");
    // The fields follow ThemeOption's order, with the description before the label; both are
    // strings, so swapping them would still compile.
    return std::vector<ThemeOption>{
        {standard, QStringLiteral("Follow system theme"), QStringLiteral("System"), AppThemeMode::system},
        {standard, QStringLiteral("Clean and bright"), QStringLiteral("Light"), AppThemeMode::light},
        {standard, QStringLiteral("Easy on the eyes"), QStringLiteral("Dark"), AppThemeMode::dark},
        {standard, QStringLiteral("Warm and paper-like"), QStringLiteral("Sepia"), AppThemeMode::sepia},
        {accessibility, QStringLiteral("Red-green (no red) — blue/orange"), QStringLiteral("Deuteranopia"),
         AppThemeMode::deuteranopia},
        {accessibility, QStringLiteral("Red-green (no green) — blue/yellow"), QStringLiteral("Protanopia"),
         AppThemeMode::protanopia},
        {accessibility, QStringLiteral("Blue-yellow — magenta/cyan"), QStringLiteral("Tritanopia"),
         AppThemeMode::tritanopia},
        {accessibility, QStringLiteral("Maximum contrast, bold borders"), QStringLiteral("High Contrast"),
         AppThemeMode::highContrast},
        {accessibility, QStringLiteral("No harsh black/white"), QStringLiteral("Soft High Contrast"),
         AppThemeMode::softHighContrast},
        {eink, QStringLiteral("Black on white, no animations"), QStringLiteral("E-Ink Light"),
         AppThemeMode::einkLight},
        {eink, QStringLiteral("White on black, no animations"), QStringLiteral("E-Ink Dark"),
         AppThemeMode::einkDark},
    };
  }();
  return options;
}

const ThemeOption& themeOptionFor(AppThemeMode mode) {
  const auto& options = themeOptions();
  for (const ThemeOption& option : options) {
    if (option.mode == mode) return option;
  }
  // The fallback is whatever row comes first, so the "System" row has to stay at the top of the
  // table.
  return options.front();
}

}  // namespace tellwick
