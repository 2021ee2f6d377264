#pragma once

// Turns a ThemeData into what Qt Widgets paints with: a palette for the
// widgets the style draws and a style sheet for the ones given the shapes of
// the theme. Screens keep to palette roles and these selectors, so one call
// re-colours everything.

#include <QPalette>
#include <QString>

class QApplication;

namespace tellwick {

struct ThemeData;

// Dynamic properties the style sheet reads. Set them before a widget is shown
// (or re-polish it after a change).
inline constexpr char kButtonVariantProperty[] = "variant";  // "filled", "outlined", "text"
inline constexpr char kCardProperty[] = "card";              // true on a QFrame drawn as a card
inline constexpr char kAppBarTitleObjectName[] = "appBarTitle";  // a QLabel inside an app-bar QToolBar

QPalette toPalette(const ThemeData& theme);
QString toStyleSheet(const ThemeData& theme);

// Sets style, palette, font and style sheet together, within one turn of the
// event loop, so no frame shows parts of two themes.
void applyTheme(QApplication& app, const ThemeData& theme);

}  // namespace tellwick
