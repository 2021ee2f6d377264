#pragma once

// Walks the Tab chain of a screen and finds the stops that look the same
// with the keyboard focus as without it: a keyboard user cannot see where
// they are on those.

#include <QStringList>

#include <utility>
#include <vector>

#include "core/theme/app_theme.h"

class QWidget;

namespace tellwick::testing {

// Starts at the first Tab stop inside `root` and tabs until the chain leaves
// `root` or comes round again. Each stop is described by its accessible name,
// class and object name.
QStringList tabStopsWithoutAFocusMark(QWidget* root, int limit = 400);

// The Tab stops inside `root` a screen reader would announce without a name
// (a scroll area or an empty frame the keys land on), each described as above.
QStringList unnamedTabStops(QWidget* root);

// Every look a writer can choose, by name.
inline std::vector<std::pair<const char*, ThemeData>> everyLook() {
  return {{"sepia", AppTheme::sepiaTheme()},
          {"light", AppTheme::lightTheme()},
          {"dark", AppTheme::darkTheme()},
          {"high contrast", AppTheme::highContrastTheme()},
          {"deuteranopia", AppTheme::deuteranopiaTheme()},
          {"protanopia", AppTheme::protanopiaTheme()},
          {"tritanopia", AppTheme::tritanopiaTheme()},
          {"soft high contrast", AppTheme::softHighContrastTheme()},
          {"e-ink light", AppTheme::einkLightTheme()},
          {"e-ink dark", AppTheme::einkDarkTheme()}};
}

}  // namespace tellwick::testing
