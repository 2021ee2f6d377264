#pragma once

// The looks a user can pick, plus `system`, which follows the operating
// system between light and dark. Stored by name ("sepia"); the order below is
// the order settings lists show.

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace tellwick {

enum class AppThemeMode {
  system,
  light,
  dark,
  sepia,
  deuteranopia,
  protanopia,
  tritanopia,
  highContrast,
  softHighContrast,
  einkLight,
  einkDark,
};

inline constexpr std::array<AppThemeMode, 11> kAppThemeModes = {
    AppThemeMode::system,       AppThemeMode::light,        AppThemeMode::dark,
    AppThemeMode::sepia,        AppThemeMode::deuteranopia, AppThemeMode::protanopia,
    AppThemeMode::tritanopia,   AppThemeMode::highContrast, AppThemeMode::softHighContrast,
    AppThemeMode::einkLight,    AppThemeMode::einkDark,
};

// The stored form: "system", "einkDark", ...
QString appThemeModeName(AppThemeMode mode);

// "AppThemeMode.<name>", the form used in logs and diagnostics.
QString toString(AppThemeMode mode);

// The mode of a stored name; nothing for an unknown or differently cased name.
std::optional<AppThemeMode> appThemeModeFromName(QStringView name);

}  // namespace tellwick
