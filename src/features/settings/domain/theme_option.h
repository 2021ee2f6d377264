#pragma once

// The rows of the theme drop-down: every mode with its label, the one-line
// description shown under the tile's title, and the group it is listed in.

#include "core/theme/app_theme_mode.h"

#include <QString>
#include <vector>

namespace tellwick {

struct ThemeOption {
  QString category;
  QString description;
  QString label;
  AppThemeMode mode = AppThemeMode::system;
};

// In drop-down order; rows of one category are adjacent.
const std::vector<ThemeOption>& themeOptions();

// The row of `mode`; the "System" row when no row has it.
const ThemeOption& themeOptionFor(AppThemeMode mode);

}  // namespace tellwick
