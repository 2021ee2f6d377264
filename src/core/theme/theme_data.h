#pragma once

// One complete look: a colour scheme and the values of every component that
// screens draw. Widgets and the derived Qt palette and style sheet read these
// values; nothing else holds a colour of its own.

#include "core/theme/brightness.h"
#include "core/theme/color_scheme.h"
#include "core/theme/tellwick_theme_extension.h"
#include "core/theme/text_theme.h"
#include "platform/process/target_platform.h"

#include <QColor>
#include <QString>

namespace tellwick {

// A border line. Width 0 means no line at all.
struct BorderSide {
  QColor color;
  double width = 1;

  static BorderSide none() { return BorderSide{QColor(Qt::transparent), 0}; }
  bool isNone() const { return width <= 0; }

  friend bool operator==(const BorderSide&, const BorderSide&) = default;
};

struct AppBarTheme {
  QColor backgroundColor;
  QColor foregroundColor;
  QColor iconColor;         // leading icons
  QColor actionsIconColor;  // trailing action icons
  double elevation = 0;
  bool centerTitle = false;
  TextStyle titleTextStyle;

  friend bool operator==(const AppBarTheme&, const AppBarTheme&) = default;
};

struct CardTheme {
  QColor color;
  double elevation = 2;
  double borderRadius = 8;
  BorderSide side = BorderSide::none();

  friend bool operator==(const CardTheme&, const CardTheme&) = default;
};

struct ButtonTheme {
  QColor backgroundColor;
  QColor foregroundColor;
  double elevation = 0;
  double borderRadius = 8;
  double paddingHorizontal = 24;
  double paddingVertical = 12;
  BorderSide side = BorderSide::none();

  friend bool operator==(const ButtonTheme&, const ButtonTheme&) = default;
};

struct IconButtonTheme {
  QColor foregroundColor;

  friend bool operator==(const IconButtonTheme&, const IconButtonTheme&) = default;
};

struct InputDecorationTheme {
  bool filled = true;
  QColor fillColor;
  double borderRadius = 8;
  // The border of field states that have none of their own.
  BorderSide border = BorderSide::none();
  BorderSide enabledBorder;
  BorderSide focusedBorder;
  BorderSide errorBorder;
  BorderSide focusedErrorBorder;
  BorderSide disabledBorder;

  friend bool operator==(const InputDecorationTheme&, const InputDecorationTheme&) = default;
};

struct DividerTheme {
  QColor color;
  double thickness = 1;

  friend bool operator==(const DividerTheme&, const DividerTheme&) = default;
};

enum class SnackBarBehavior { fixed, floating };

struct SnackBarTheme {
  SnackBarBehavior behavior = SnackBarBehavior::floating;
  bool showCloseIcon = true;
  double elevation = 4;
  double borderRadius = 8;
  BorderSide side = BorderSide::none();
  QColor backgroundColor;
  QColor contentColor;
  QColor actionColor;
  QColor closeIconColor;

  friend bool operator==(const SnackBarTheme&, const SnackBarTheme&) = default;
};

struct NavigationRailTheme {
  QColor selectedIconColor;
  QColor selectedLabelColor;
  QColor unselectedIconColor;
  QColor unselectedLabelColor;
  QColor indicatorColor;

  friend bool operator==(const NavigationRailTheme&, const NavigationRailTheme&) = default;
};

struct NavigationDrawerTheme {
  QColor indicatorColor;

  friend bool operator==(const NavigationDrawerTheme&, const NavigationDrawerTheme&) = default;
};

struct ThemeData {
  ColorScheme colorScheme;
  QString fontFamily;
  QColor scaffoldBackgroundColor;  // the page background

  AppBarTheme appBarTheme;
  CardTheme cardTheme;
  ButtonTheme elevatedButtonTheme;
  ButtonTheme filledButtonTheme;
  ButtonTheme outlinedButtonTheme;
  ButtonTheme textButtonTheme;
  IconButtonTheme iconButtonTheme;
  InputDecorationTheme inputDecorationTheme;
  DividerTheme dividerTheme;
  SnackBarTheme snackBarTheme;
  NavigationRailTheme navigationRailTheme;
  NavigationDrawerTheme navigationDrawerTheme;

  // Press feedback: whether a ripple spreads, and the translucent layers laid
  // over a pressed or hovered control. E-ink looks keep both layers
  // transparent, since every repaint costs a panel refresh.
  bool inkRipple = true;
  QColor highlightColor;
  QColor hoverColor;

  TextTheme textTheme;         // on the surface colour
  TextTheme primaryTextTheme;  // on the primary colour

  TellwickThemeExtension extension;

  // The platform whose looks the views take (the scrollbar's, for one).
  TargetPlatform platform = currentPlatform();

  Brightness brightness() const { return colorScheme.brightness; }

  // The native title bar's colour: the app bar's background, or the surface
  // when a theme leaves the app bar uncoloured.
  QColor titleBarColor() const;

  // A copy whose text styles (both text themes and the app-bar title) use
  // `family`; every other value stays.
  ThemeData withFontFamily(const QString& family) const;

  friend bool operator==(const ThemeData&, const ThemeData&) = default;
};

}  // namespace tellwick
