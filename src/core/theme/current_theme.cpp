#include "core/theme/current_theme.h"

#include "core/theme/app_theme.h"
#include "core/theme/app_theme_mode.h"
#include "core/theme/apply_theme.h"

#include <QApplication>
#include <QPalette>

namespace tellwick {

namespace {

bool sameAppliedPalette(const QPalette& a, const QPalette& b) {
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                                   QPalette::Highlight, QPalette::Button, QPalette::ToolTipBase}) {
    if (a.color(QPalette::Active, role) != b.color(QPalette::Active, role)) return false;
  }
  return true;
}

}  // namespace

ThemeData currentAppTheme(const std::function<ThemeData()>& provider) {
  if (provider) return provider();
  const QPalette applied = QApplication::palette();
  for (AppThemeMode mode : kAppThemeModes) {
    if (mode == AppThemeMode::system) continue;
    ThemeData theme = AppTheme::getTheme(mode);
    if (sameAppliedPalette(toPalette(theme), applied)) return theme.withFontFamily(QApplication::font().family());
  }
  return AppTheme::sepiaTheme();
}

}  // namespace tellwick
