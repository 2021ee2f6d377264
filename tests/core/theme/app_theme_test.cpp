/*
 * Checks theme values by turning them into text and comparing that text with literals. The
 * function readers() maps a key to a function over ThemeData, kThemeRows pairs a mode and a key
 * with the expected string, and the first test joins the two. The later tests cover what such a
 * row cannot say: traits shared across modes, how brightness follows from the mode and the system
 * setting, font replacement, text sizes, colour fallbacks and the stored mode names. Several of
 * them repeat the same pattern of a local Case table walked by a loop, with SCOPED_TRACE naming
 * the entry that failed.
 */
#include "core/theme/app_theme.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace tellwick {
namespace {

using M = AppThemeMode;

// QColor::rgba() packs the colour as alpha, red, green, blue, so alpha comes first in the text:
// 5C6BC0 at alpha 1F reads "1F5C6BC0". The fixed width of eight keeps leading zeros, which the
// "00000000" in the flat press rows relies on.
QString hex(const QColor& c) { return QString::asprintf("%08X", c.rgba()); }
// A border that reports isNone() becomes "none", so its colour and width are not compared in that
// case. Otherwise the text is colour, slash, width, for example "FF000000/2".
QString side(const BorderSide& s) { return s.isNone() ? QStringLiteral("none") : hex(s.color) + "/" + QString::number(s.width); }
// QString::number prints a whole double without a decimal point, so an elevation of 2.0 becomes
// "2" and the rows can say "e2". A width such as 1.5 would appear as "1.5".
QString number(double v) { return QString::number(v); }

// Every value the tables fix, read from a theme as text so that one table can
// hold colours, borders and numbers alike.
const std::map<std::string, std::function<QString(const ThemeData&)>>& readers() {
  // The map is static, so it is built on the first call and later calls return the same object.
  // The table test depends on that: it compares an iterator from one call with end() from another,
  // which is valid only within one container. A key here has to match the spelling used in the
  // rows, and changing the text a reader builds means changing the expected strings with it.
  static const std::map<std::string, std::function<QString(const ThemeData&)>> r = {
      {"brightness", [](const ThemeData& t) { return t.brightness() == Brightness::dark ? "dark" : "light"; }},
      {"primary", [](const ThemeData& t) { return hex(t.colorScheme.primary); }},
      {"onPrimary", [](const ThemeData& t) { return hex(t.colorScheme.onPrimary); }},
      {"secondary", [](const ThemeData& t) { return hex(t.colorScheme.secondary); }},
      {"onSecondary", [](const ThemeData& t) { return hex(t.colorScheme.onSecondary); }},
      {"error", [](const ThemeData& t) { return hex(t.colorScheme.error); }},
      {"onError", [](const ThemeData& t) { return hex(t.colorScheme.onError); }},
      {"surface", [](const ThemeData& t) { return hex(t.colorScheme.surface); }},
      {"onSurface", [](const ThemeData& t) { return hex(t.colorScheme.onSurface); }},
      {"background", [](const ThemeData& t) { return hex(t.colorScheme.background); }},
      {"onBackground", [](const ThemeData& t) { return hex(t.colorScheme.onBackground); }},
      {"page", [](const ThemeData& t) { return hex(t.scaffoldBackgroundColor); }},
      {"appBar", [](const ThemeData& t) { return hex(t.appBarTheme.backgroundColor) + " / " + hex(t.appBarTheme.foregroundColor); }},
      {"appBar.title", [](const ThemeData& t) {
         // Covers just the colour and weight of the title, as in "FF212121 w600". Its size and
         // family are the same in the modes tested by ShapesAreSharedByEveryTheme, so they are
         // checked there.
         return hex(t.appBarTheme.titleTextStyle.color) + " w" + number(t.appBarTheme.titleTextStyle.fontWeight);
       }},
      {"appBar.icons", [](const ThemeData& t) { return hex(t.appBarTheme.iconColor) + " / " + hex(t.appBarTheme.actionsIconColor); }},
      {"titleBar", [](const ThemeData& t) { return hex(t.titleBarColor()); }},
      {"card", [](const ThemeData& t) {
         // Fill, elevation and border go into one string because they change together between
         // looks: light gives "FFFFFFFF e2 none", a shadow without an outline, while highContrast
         // gives "FFFFFFFF e0 FF000000/2", an outline without a shadow.
         return hex(t.cardTheme.color) + " e" + number(t.cardTheme.elevation) + " " + side(t.cardTheme.side);
       }},
      {"input.fill", [](const ThemeData& t) { return hex(t.inputDecorationTheme.fillColor); }},
      {"input.border", [](const ThemeData& t) { return side(t.inputDecorationTheme.border); }},
      {"input.enabled", [](const ThemeData& t) { return side(t.inputDecorationTheme.enabledBorder); }},
      {"input.focused", [](const ThemeData& t) { return side(t.inputDecorationTheme.focusedBorder); }},
      {"input.disabled", [](const ThemeData& t) { return side(t.inputDecorationTheme.disabledBorder); }},
      {"divider", [](const ThemeData& t) { return hex(t.dividerTheme.color) + "/" + number(t.dividerTheme.thickness); }},
      {"snackBar", [](const ThemeData& t) {
         // Holds elevation and border but no colour, so a change of the snack bar's background
         // does not show in these rows.
         return "e" + number(t.snackBarTheme.elevation) + " " + side(t.snackBarTheme.side);
       }},
      {"elevated.side", [](const ThemeData& t) { return side(t.elevatedButtonTheme.side); }},
      {"outlined.side", [](const ThemeData& t) { return side(t.outlinedButtonTheme.side); }},
      {"press", [](const ThemeData& t) { return (t.inkRipple ? "ripple " : "flat ") + hex(t.highlightColor); }},
      {"iconButton", [](const ThemeData& t) { return hex(t.iconButtonTheme.foregroundColor); }},
      {"rail.selected", [](const ThemeData& t) {
         // Icon and label are read separately, so the row fails if just one of them stops using
         // the expected colour.
         return hex(t.navigationRailTheme.selectedIconColor) + " / " + hex(t.navigationRailTheme.selectedLabelColor);
       }},
      {"rail.unselected", [](const ThemeData& t) {
         return hex(t.navigationRailTheme.unselectedIconColor) + " / " + hex(t.navigationRailTheme.unselectedLabelColor);
       }},
      {"drawer.indicator", [](const ThemeData& t) { return hex(t.navigationDrawerTheme.indicatorColor); }},
  };
  return r;
}

// One expectation about one mode. Modes need not list the same keys: a key without a row for a
// mode is simply not compared for it. For instance, the rail, drawer, icon button and app bar icon
// keys have rows for light alone, and system has no rows, since its direct result is compared with
// the light theme in a later test.
struct Row {
  AppThemeMode mode;
  // Key into readers(), matched exactly, including the dot in names such as "input.fill".
  const char* what;
  // Must follow the reader's format to the character, with upper-case hex digits and the spaces
  // around the slash in pairs such as "FF1E1E1E / FFE0E0E0".
  const char* expected;
};

// clang-format off
const Row kThemeRows[] = {
  {M::light, "brightness", "light"},
  {M::light, "primary", "FF5C6BC0"}, {M::light, "onPrimary", "FFFFFFFF"},
  {M::light, "secondary", "FF26A69A"}, {M::light, "onSecondary", "FFFFFFFF"},
  {M::light, "error", "FFD32F2F"}, {M::light, "onError", "FFFFFFFF"},
  {M::light, "surface", "FFFFFFFF"}, {M::light, "onSurface", "FF212121"},
  {M::light, "background", "FFFFFFFF"}, {M::light, "onBackground", "FF000000"},
  {M::light, "page", "FFFAFAFA"}, {M::light, "appBar", "FFFFFFFF / FF212121"},
  {M::light, "appBar.title", "FF212121 w600"}, {M::light, "titleBar", "FFFFFFFF"},
  {M::light, "card", "FFFFFFFF e2 none"}, {M::light, "input.fill", "FFFAFAFA"},
  {M::light, "input.border", "none"}, {M::light, "input.enabled", "FFE0E0E0/1"},
  {M::light, "input.focused", "FF5C6BC0/2"}, {M::light, "input.disabled", "none"},
  {M::light, "divider", "FFEEEEEE/1"}, {M::light, "snackBar", "e4 none"},
  {M::light, "elevated.side", "none"}, {M::light, "press", "ripple 1F212121"},
  {M::light, "appBar.icons", "FF212121 / FF212121"}, {M::light, "iconButton", "FF212121"},
  {M::light, "rail.selected", "FF5C6BC0 / FF5C6BC0"}, {M::light, "rail.unselected", "FF212121 / FF212121"},
  {M::light, "drawer.indicator", "1F5C6BC0"},

  {M::dark, "brightness", "dark"},
  {M::dark, "primary", "FF7986CB"}, {M::dark, "onPrimary", "FF000000"},
  {M::dark, "secondary", "FF4DB6AC"}, {M::dark, "onSecondary", "FF000000"},
  {M::dark, "error", "FFEF5350"}, {M::dark, "onError", "FF000000"},
  {M::dark, "surface", "FF1E1E1E"}, {M::dark, "onSurface", "FFE0E0E0"},
  {M::dark, "background", "FF121212"}, {M::dark, "onBackground", "FFFFFFFF"},
  {M::dark, "page", "FF121212"}, {M::dark, "appBar", "FF1E1E1E / FFE0E0E0"},
  {M::dark, "appBar.title", "FFE0E0E0 w600"}, {M::dark, "titleBar", "FF1E1E1E"},
  {M::dark, "card", "FF1E1E1E e2 none"}, {M::dark, "input.fill", "FF121212"},
  {M::dark, "input.border", "none"}, {M::dark, "input.enabled", "FF616161/1"},
  {M::dark, "input.focused", "FF7986CB/2"}, {M::dark, "divider", "FF424242/1"},
  {M::dark, "snackBar", "e4 none"}, {M::dark, "press", "ripple 1FE0E0E0"},

  {M::sepia, "brightness", "light"},
  {M::sepia, "primary", "FF766148"}, {M::sepia, "onPrimary", "FFFFFFFF"},
  {M::sepia, "secondary", "FF5B791E"}, {M::sepia, "onSecondary", "FFFFFFFF"},
  {M::sepia, "error", "FFC94C4C"}, {M::sepia, "onError", "FFFFFFFF"},
  {M::sepia, "surface", "FFEBE5D5"}, {M::sepia, "onSurface", "FF352C22"},
  {M::sepia, "background", "FFFFFFFF"}, {M::sepia, "onBackground", "FF000000"},
  {M::sepia, "page", "FFE4D9BF"}, {M::sepia, "appBar", "FFEBE5D5 / FF352C22"},
  {M::sepia, "appBar.title", "FF352C22 w600"}, {M::sepia, "titleBar", "FFEBE5D5"},
  {M::sepia, "card", "FFEBE5D5 e2 none"}, {M::sepia, "input.fill", "FFE4D9BF"},
  {M::sepia, "input.border", "none"}, {M::sepia, "input.enabled", "4D766148/1"},
  {M::sepia, "input.focused", "FF766148/2"}, {M::sepia, "divider", "33766148/1"},
  {M::sepia, "snackBar", "e4 none"},

  {M::deuteranopia, "brightness", "dark"},
  {M::deuteranopia, "primary", "FF3B82F6"}, {M::deuteranopia, "onPrimary", "FFFFFFFF"},
  {M::deuteranopia, "secondary", "FFF59E0B"}, {M::deuteranopia, "onSecondary", "FF000000"},
  {M::deuteranopia, "error", "FFF59E0B"}, {M::deuteranopia, "onError", "FF000000"},
  {M::deuteranopia, "surface", "FF1E1E2A"}, {M::deuteranopia, "onSurface", "FFE0E0E0"},
  {M::deuteranopia, "background", "FF121212"}, {M::deuteranopia, "onBackground", "FFFFFFFF"},
  {M::deuteranopia, "page", "FF121212"}, {M::deuteranopia, "appBar", "FF1E1E2A / FFE0E0E0"},
  {M::deuteranopia, "appBar.title", "FFE0E0E0 w600"}, {M::deuteranopia, "card", "FF1E1E2A e2 none"},
  {M::deuteranopia, "input.fill", "FF121212"}, {M::deuteranopia, "input.border", "none"},
  {M::deuteranopia, "input.enabled", "4D3B82F6/1"}, {M::deuteranopia, "input.focused", "FF3B82F6/2"},
  {M::deuteranopia, "divider", "33E0E0E0/1"}, {M::deuteranopia, "snackBar", "e4 none"},

  {M::protanopia, "brightness", "dark"},
  {M::protanopia, "primary", "FF0EA5E9"}, {M::protanopia, "onPrimary", "FF000000"},
  {M::protanopia, "secondary", "FFFACC15"}, {M::protanopia, "onSecondary", "FF000000"},
  {M::protanopia, "error", "FFFACC15"}, {M::protanopia, "onError", "FF000000"},
  {M::protanopia, "surface", "FF1E1E2A"}, {M::protanopia, "onSurface", "FFE0E0E0"},
  {M::protanopia, "page", "FF121212"}, {M::protanopia, "appBar", "FF1E1E2A / FFE0E0E0"},
  {M::protanopia, "input.fill", "FF121212"}, {M::protanopia, "input.enabled", "4D0EA5E9/1"},
  {M::protanopia, "input.focused", "FF0EA5E9/2"}, {M::protanopia, "divider", "33E0E0E0/1"},

  {M::tritanopia, "brightness", "dark"},
  {M::tritanopia, "primary", "FFEC4899"}, {M::tritanopia, "onPrimary", "FFFFFFFF"},
  {M::tritanopia, "secondary", "FF06B6D4"}, {M::tritanopia, "onSecondary", "FF000000"},
  {M::tritanopia, "error", "FFEC4899"}, {M::tritanopia, "onError", "FF000000"},
  {M::tritanopia, "surface", "FF1E2A2A"}, {M::tritanopia, "onSurface", "FFE0E0E0"},
  {M::tritanopia, "page", "FF121212"}, {M::tritanopia, "appBar", "FF1E2A2A / FFE0E0E0"},
  {M::tritanopia, "card", "FF1E2A2A e2 none"}, {M::tritanopia, "input.enabled", "4DEC4899/1"},
  {M::tritanopia, "input.focused", "FFEC4899/2"}, {M::tritanopia, "divider", "33E0E0E0/1"},

  {M::highContrast, "brightness", "light"},
  {M::highContrast, "primary", "FF000000"}, {M::highContrast, "onPrimary", "FFFFFFFF"},
  {M::highContrast, "secondary", "FF000000"}, {M::highContrast, "onSecondary", "FFFFFFFF"},
  {M::highContrast, "error", "FF000000"}, {M::highContrast, "onError", "FFFFFFFF"},
  {M::highContrast, "surface", "FFFFFFFF"}, {M::highContrast, "onSurface", "FF000000"},
  {M::highContrast, "background", "FFFFFFFF"},
  {M::highContrast, "page", "FFFFFFFF"}, {M::highContrast, "appBar", "FFFFFFFF / FF000000"},
  {M::highContrast, "appBar.title", "FF000000 w800"}, {M::highContrast, "card", "FFFFFFFF e0 FF000000/2"},
  {M::highContrast, "input.fill", "FFFFFFFF"}, {M::highContrast, "input.border", "FF000000/2"},
  {M::highContrast, "input.enabled", "FF000000/2"}, {M::highContrast, "input.focused", "FF000000/3"},
  {M::highContrast, "divider", "FF000000/2"}, {M::highContrast, "snackBar", "e0 FF000000/2"},
  {M::highContrast, "elevated.side", "FF000000/2"}, {M::highContrast, "outlined.side", "FF000000/2"},
  {M::highContrast, "press", "flat 00000000"},

  {M::softHighContrast, "brightness", "dark"},
  {M::softHighContrast, "primary", "FFE6B800"}, {M::softHighContrast, "onPrimary", "FF000000"},
  {M::softHighContrast, "secondary", "FF4DD4D4"}, {M::softHighContrast, "onSecondary", "FF000000"},
  {M::softHighContrast, "error", "FFE65050"}, {M::softHighContrast, "onError", "FF000000"},
  {M::softHighContrast, "surface", "FF141414"}, {M::softHighContrast, "onSurface", "FFE8E8E8"},
  {M::softHighContrast, "background", "FF121212"},
  {M::softHighContrast, "page", "FF0A0A0A"}, {M::softHighContrast, "appBar", "FF141414 / FFE8E8E8"},
  {M::softHighContrast, "appBar.title", "FFE8E8E8 w700"}, {M::softHighContrast, "titleBar", "FF141414"},
  {M::softHighContrast, "card", "FF141414 e0 FFE8E8E8/2"}, {M::softHighContrast, "input.fill", "FF141414"},
  {M::softHighContrast, "input.border", "FFE8E8E8/2"}, {M::softHighContrast, "input.enabled", "FFE8E8E8/2"},
  {M::softHighContrast, "input.focused", "FFE8E8E8/3"}, {M::softHighContrast, "divider", "FFE8E8E8/2"},
  {M::softHighContrast, "snackBar", "e0 FFE8E8E8/2"}, {M::softHighContrast, "elevated.side", "FFE8E8E8/2"},
  {M::softHighContrast, "outlined.side", "FFE8E8E8/2"}, {M::softHighContrast, "press", "flat 00000000"},

  {M::einkLight, "brightness", "light"},
  {M::einkLight, "primary", "FF000000"}, {M::einkLight, "onPrimary", "FFFFFFFF"},
  {M::einkLight, "secondary", "FF000000"}, {M::einkLight, "onSecondary", "FFFFFFFF"},
  {M::einkLight, "error", "FF000000"}, {M::einkLight, "onError", "FFFFFFFF"},
  {M::einkLight, "surface", "FFFFFFFF"}, {M::einkLight, "onSurface", "FF000000"},
  {M::einkLight, "page", "FFFFFFFF"}, {M::einkLight, "appBar", "FFFFFFFF / FF000000"},
  {M::einkLight, "appBar.title", "FF000000 w600"}, {M::einkLight, "card", "FFFFFFFF e0 FFBDBDBD/1"},
  {M::einkLight, "input.fill", "FFFFFFFF"}, {M::einkLight, "input.border", "FFBDBDBD/1"},
  {M::einkLight, "input.enabled", "FFBDBDBD/1"}, {M::einkLight, "input.focused", "FF000000/2"},
  {M::einkLight, "divider", "FFBDBDBD/1"}, {M::einkLight, "snackBar", "e0 FFBDBDBD/1"},
  {M::einkLight, "elevated.side", "FFBDBDBD/1"}, {M::einkLight, "outlined.side", "FFBDBDBD/1"},
  {M::einkLight, "press", "flat 00000000"},

  {M::einkDark, "brightness", "dark"},
  {M::einkDark, "primary", "FFFFFFFF"}, {M::einkDark, "onPrimary", "FF000000"},
  {M::einkDark, "secondary", "FFFFFFFF"}, {M::einkDark, "onSecondary", "FF000000"},
  {M::einkDark, "error", "FFFFFFFF"}, {M::einkDark, "onError", "FF000000"},
  {M::einkDark, "surface", "FF000000"}, {M::einkDark, "onSurface", "FFFFFFFF"},
  {M::einkDark, "background", "FF121212"}, {M::einkDark, "onBackground", "FFFFFFFF"},
  {M::einkDark, "page", "FF000000"}, {M::einkDark, "appBar", "FF000000 / FFFFFFFF"},
  {M::einkDark, "appBar.title", "FFFFFFFF w600"}, {M::einkDark, "titleBar", "FF000000"},
  {M::einkDark, "card", "FF000000 e0 FF757575/1"}, {M::einkDark, "input.fill", "FF000000"},
  {M::einkDark, "input.border", "FF757575/1"}, {M::einkDark, "input.enabled", "FF757575/1"},
  {M::einkDark, "input.focused", "FFFFFFFF/2"}, {M::einkDark, "divider", "FF757575/1"},
  {M::einkDark, "snackBar", "e0 FF757575/1"}, {M::einkDark, "elevated.side", "FF757575/1"},
  {M::einkDark, "press", "flat 00000000"},
};
// clang-format on

TEST(AppTheme, EveryThemeMatchesItsTables) {
  // The theme is fetched afresh for each row, so rows do not depend on their order and can be
  // added anywhere in the table.
  for (const Row& row : kThemeRows) {
    // Every row fails at the same source line, so the trace carries the mode and key, for example
    // "AppThemeMode.einkDark primary".
    SCOPED_TRACE(toString(row.mode).toStdString() + " " + row.what);
    const auto reader = readers().find(row.what);
    // An unknown key gives end(), which must not be dereferenced on the next line. ASSERT
    // therefore leaves the test at once, and the rows after a misspelt key are not run.
    ASSERT_NE(reader, readers().end());
    // EXPECT lets the loop go on, so a single run lists all the values that differ. The
    // std::string on the left makes this a comparison of characters, not of pointers.
    EXPECT_EQ(reader->second(AppTheme::getTheme(row.mode)).toStdString(), row.expected);
  }
}

// Holds the traits that must not vary with the mode, checked on the entries of kAppThemeModes. A
// mode that needs a different radius, padding or default font would have to be taken out of this
// loop and given its own expectation.
TEST(AppTheme, ShapesAreSharedByEveryTheme) {
  for (AppThemeMode mode : kAppThemeModes) {
    SCOPED_TRACE(toString(mode).toStdString());
    const ThemeData t = AppTheme::getTheme(mode);
    EXPECT_EQ(t.appBarTheme.elevation, 0);
    EXPECT_FALSE(t.appBarTheme.centerTitle);
    EXPECT_EQ(t.appBarTheme.titleTextStyle.fontSize, 20);
    // The braces form an initializer list, whose elements must share one type, so these radii have
    // to be declared alike for the loop to compile. The trace names the mode but not the
    // component, so a failure here means looking at the five in turn.
    for (double radius : {t.cardTheme.borderRadius, t.elevatedButtonTheme.borderRadius,
                          t.outlinedButtonTheme.borderRadius, t.inputDecorationTheme.borderRadius,
                          t.snackBarTheme.borderRadius}) {
      EXPECT_EQ(radius, 8);
    }
    // Buttons stay flat even where cards are raised: in light the card has elevation 2 and this is
    // still 0.
    EXPECT_EQ(t.elevatedButtonTheme.elevation, 0);
    EXPECT_EQ(t.elevatedButtonTheme.paddingHorizontal, 24);
    EXPECT_EQ(t.elevatedButtonTheme.paddingVertical, 12);
    EXPECT_TRUE(t.inputDecorationTheme.filled);
    // The resting border has to exist even in modes whose general input border is none. Light, for
    // example, has "none" for input.border but "FFE0E0E0/1" for input.enabled.
    EXPECT_FALSE(t.inputDecorationTheme.enabledBorder.isNone());
    EXPECT_EQ(t.snackBarTheme.behavior, SnackBarBehavior::floating);
    EXPECT_TRUE(t.snackBarTheme.showCloseIcon);
    // The family is held by the theme and again by its text styles, so it is read at the top, in a
    // body style and in the app bar title. The font replacement test below uses this same default
    // to get back to its starting theme.
    EXPECT_EQ(t.fontFamily, "Merriweather");
    EXPECT_EQ(t.textTheme.bodyMedium.fontFamily, "Merriweather");
    EXPECT_EQ(t.appBarTheme.titleTextStyle.fontFamily, "Merriweather");
    // Text sits on the surface, primary text on the primary colour.
    EXPECT_EQ(t.textTheme.bodyLarge.color, t.colorScheme.onSurface);
    // The two text themes must not be swapped. In dark they give FFE0E0E0 for text on the surface
    // and FF000000 for text on the primary colour, so a mix-up shows.
    EXPECT_EQ(t.primaryTextTheme.bodyLarge.color, t.colorScheme.onPrimary);
  }
}

// The flags cover more than the two modes with eink in their names: highContrast and
// softHighContrast are expected to set them as well.
TEST(AppTheme, OnlyTheEinkFamilyCarriesTheFlags) {
  // The modes are written out by hand and are not tied to kAppThemeModes, so a new mode is covered
  // here only once it has its own entry.
  const std::map<AppThemeMode, bool> eink = {
      {M::system, false},      {M::light, false},          {M::dark, false},       {M::sepia, false},
      {M::deuteranopia, false}, {M::protanopia, false},    {M::tritanopia, false}, {M::highContrast, true},
      {M::softHighContrast, true}, {M::einkLight, true},   {M::einkDark, true},
  };
  for (auto [mode, expected] : eink) {
    SCOPED_TRACE(toString(mode).toStdString());
    const TellwickThemeExtension ext = AppTheme::getTheme(mode).extension;
    EXPECT_EQ(ext.isEink, expected);
    EXPECT_EQ(ext.reduceMotion, expected);
    // The ripple is the exact opposite of the flags, in line with the "press" rows: "ripple
    // 1F212121" for light, "flat 00000000" for einkLight. A change to one has to be made together
    // with the other.
    EXPECT_EQ(AppTheme::getTheme(mode).inkRipple, !expected);
  }
}

// Checks three routes to the brightness against one table: the theme that themeFor() picks,
// brightness() without a theme, and fixedBrightness(), which knows nothing of the system setting.
// They have to agree, or code that asks one and paints with another would mix light and dark.
TEST(AppTheme, ModeRulesFollowTheSystemOnlyInSystemMode) {
  // Expected brightness of a mode under a light and under a dark system. Two equal columns mean
  // that the mode ignores the system.
  struct Case {
    AppThemeMode mode;
    Brightness underLightOs;
    Brightness underDarkOs;
  };
  const Brightness L = Brightness::light, D = Brightness::dark;
  // Only the system entry has differing columns. Sepia, for example, stays light under a dark
  // system, and einkDark stays dark under a light one.
  const Case cases[] = {
      {M::system, L, D},       {M::light, L, L},      {M::sepia, L, L},           {M::highContrast, L, L},
      {M::einkLight, L, L},    {M::dark, D, D},       {M::deuteranopia, D, D},    {M::protanopia, D, D},
      {M::tritanopia, D, D},   {M::softHighContrast, D, D}, {M::einkDark, D, D},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.mode).toStdString());
    // The second argument says whether the system is dark, so false belongs to the underLightOs
    // column and true to underDarkOs.
    EXPECT_EQ(AppTheme::themeFor(c.mode, false).brightness(), c.underLightOs);
    EXPECT_EQ(AppTheme::themeFor(c.mode, true).brightness(), c.underDarkOs);
    EXPECT_EQ(AppTheme::brightness(c.mode, false), c.underLightOs);
    EXPECT_EQ(AppTheme::brightness(c.mode, true), c.underDarkOs);
    // The system mode is left out because its theme depends on the flag and it has no fixed
    // brightness. It gets its own checks after the loop.
    if (c.mode != M::system) {
      // Compares whole themes, since brightness alone could not tell einkDark from dark.
      EXPECT_EQ(AppTheme::themeFor(c.mode, true), AppTheme::getTheme(c.mode));
      EXPECT_EQ(AppTheme::themeFor(c.mode, false), AppTheme::getTheme(c.mode));
      // Either column would do here, as they are equal for the modes that reach this line.
      EXPECT_EQ(AppTheme::fixedBrightness(c.mode), c.underLightOs);
    }
  }
  // System mode has to resolve to exactly the dark or light theme, not merely to one with the
  // right brightness.
  EXPECT_EQ(AppTheme::themeFor(M::system, true), AppTheme::darkTheme());
  EXPECT_EQ(AppTheme::themeFor(M::system, false), AppTheme::lightTheme());
  // An empty optional marks the mode as having no brightness of its own. Returning light or dark
  // here would hide from a caller that the system setting still has to be asked.
  EXPECT_EQ(AppTheme::fixedBrightness(M::system), std::nullopt);
  // Asked directly, `system` is the light theme whatever the OS says.
  EXPECT_EQ(AppTheme::getTheme(M::system), AppTheme::lightTheme());
}

// Proves both halves of the rule: the loops show that the family is replaced throughout, and the
// final comparison shows that nothing else moved.
TEST(AppTheme, InterfaceFontReplacesEveryFamilyAndNothingElse) {
  const ThemeData before = AppTheme::sepiaTheme();
  // The original is const and is needed again at the end, so the replacement has to come back as a
  // separate theme.
  const ThemeData after = before.withFontFamily("Atkinson Hyperlegible");
  for (const TextTheme* theme : {&after.textTheme, &after.primaryTextTheme}) {
    // Lists the fifteen styles of the type scale by address, which avoids copying them. A style
    // added to TextTheme must be added here too, because the loop cannot discover it.
    for (const TextStyle* s : {&theme->displayLarge, &theme->displayMedium, &theme->displaySmall,
                               &theme->headlineLarge, &theme->headlineMedium, &theme->headlineSmall,
                               &theme->titleLarge, &theme->titleMedium, &theme->titleSmall, &theme->bodyLarge,
                               &theme->bodyMedium, &theme->bodySmall, &theme->labelLarge, &theme->labelMedium,
                               &theme->labelSmall}) {
      EXPECT_EQ(s->fontFamily, "Atkinson Hyperlegible");
    }
  }
  // The app bar title is a TextStyle of its own, outside both text themes, so the loops above do
  // not reach it.
  EXPECT_EQ(after.appBarTheme.titleTextStyle.fontFamily, "Atkinson Hyperlegible");
  // Restoring the family gives back exactly the theme it started from.
  EXPECT_EQ(after.withFontFamily("Merriweather"), before);
}

TEST(AppTheme, TypeScaleIsMaterial3) {
  struct Case {
    const char* name;
    // A pointer to a member, so a table entry can name the style to read without holding a copy of
    // it.
    TextStyle TextTheme::*style;
    // Both values are in the same unit. The line height is an absolute distance, not a factor:
    // displayLarge is 57 with a line of 64, not with a ratio of about 1.12.
    double size, lineHeight;
    int weight;
  };
  // Weight 500 belongs to the two smaller titles and the three labels, and the other styles use
  // 400. Size alone does not identify a style: titleMedium and bodyLarge are both 16 on 24 and
  // differ only in weight.
  const Case cases[] = {
      {"displayLarge", &TextTheme::displayLarge, 57, 64, 400},
      {"displayMedium", &TextTheme::displayMedium, 45, 52, 400},
      {"displaySmall", &TextTheme::displaySmall, 36, 44, 400},
      {"headlineLarge", &TextTheme::headlineLarge, 32, 40, 400},
      {"headlineMedium", &TextTheme::headlineMedium, 28, 36, 400},
      {"headlineSmall", &TextTheme::headlineSmall, 24, 32, 400},
      {"titleLarge", &TextTheme::titleLarge, 22, 28, 400},
      {"titleMedium", &TextTheme::titleMedium, 16, 24, 500},
      {"titleSmall", &TextTheme::titleSmall, 14, 20, 500},
      {"bodyLarge", &TextTheme::bodyLarge, 16, 24, 400},
      {"bodyMedium", &TextTheme::bodyMedium, 14, 20, 400},
      {"bodySmall", &TextTheme::bodySmall, 12, 16, 400},
      {"labelLarge", &TextTheme::labelLarge, 14, 20, 500},
      {"labelMedium", &TextTheme::labelMedium, 12, 16, 500},
      {"labelSmall", &TextTheme::labelSmall, 11, 16, 500},
  };
  // Only the dark theme is measured, so this test says nothing about a mode that would bring its
  // own type scale.
  const TextTheme theme = AppTheme::darkTheme().textTheme;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The dot in c.style binds tighter than the .* operator, so this reads the member of theme
    // that c.style points to, without extra parentheses.
    const TextStyle& s = theme.*c.style;
    EXPECT_EQ(s.fontSize, c.size);
    EXPECT_EQ(s.lineHeight, c.lineHeight);
    EXPECT_EQ(s.fontWeight, c.weight);
  }
}

TEST(ColorScheme, OpenRolesFollowTheFallbackChain) {
  // Distinct key colours, so a role that falls back to the wrong one shows.
  ColorScheme keys;
  // Needed although no entry in the table mentions it: the background pair checked after the loop
  // is derived from the brightness.
  keys.brightness = Brightness::light;
  // The keys count up from 01 to 08, so the hex text in a failure names the source. FF030303 where
  // FF010101 was expected means that the role fell back to secondary instead of primary.
  keys.primary = QColor(0xFF010101);
  keys.onPrimary = QColor(0xFF020202);
  keys.secondary = QColor(0xFF030303);
  keys.onSecondary = QColor(0xFF040404);
  keys.error = QColor(0xFF050505);
  keys.onError = QColor(0xFF060606);
  keys.surface = QColor(0xFF070707);
  keys.onSurface = QColor(0xFF080808);
  // The filled-in scheme is a separate object. The unresolved keys are still read below, as the
  // source of the expected colours and as the start of the second scheme.
  const ColorScheme s = keys.resolved();

  // Ties a role left open to the key colour it must end up with. The first pointer is applied to
  // the resolved scheme, the second to the keys.
  struct Case {
    const char* role;
    QColor ColorScheme::*member;
    QColor ColorScheme::*expected;
  };
  // Some roles are reached in two steps: tertiaryContainer follows tertiary, which is open as well
  // and follows secondary, so both end at FF030303. The inverse roles swap sides, so
  // inverseSurface takes onSurface, FF080808, and onInverseSurface takes surface, FF070707.
  const Case cases[] = {
      {"primaryContainer", &ColorScheme::primaryContainer, &ColorScheme::primary},
      {"onPrimaryContainer", &ColorScheme::onPrimaryContainer, &ColorScheme::onPrimary},
      {"tertiary", &ColorScheme::tertiary, &ColorScheme::secondary},
      {"onTertiary", &ColorScheme::onTertiary, &ColorScheme::onSecondary},
      {"tertiaryContainer", &ColorScheme::tertiaryContainer, &ColorScheme::secondary},
      {"onTertiaryContainer", &ColorScheme::onTertiaryContainer, &ColorScheme::onSecondary},
      {"errorContainer", &ColorScheme::errorContainer, &ColorScheme::error},
      {"onErrorContainer", &ColorScheme::onErrorContainer, &ColorScheme::onError},
      {"inverseSurface", &ColorScheme::inverseSurface, &ColorScheme::onSurface},
      {"onInverseSurface", &ColorScheme::onInverseSurface, &ColorScheme::surface},
      {"surfaceContainerLowest", &ColorScheme::surfaceContainerLowest, &ColorScheme::surface},
      {"surfaceContainerLow", &ColorScheme::surfaceContainerLow, &ColorScheme::surface},
      {"surfaceContainer", &ColorScheme::surfaceContainer, &ColorScheme::surface},
      {"surfaceContainerHigh", &ColorScheme::surfaceContainerHigh, &ColorScheme::surface},
      {"surfaceContainerHighest", &ColorScheme::surfaceContainerHighest, &ColorScheme::surface},
      {"secondaryContainer", &ColorScheme::secondaryContainer, &ColorScheme::secondary},
      {"onSurfaceVariant", &ColorScheme::onSurfaceVariant, &ColorScheme::onSurface},
      {"inversePrimary", &ColorScheme::inversePrimary, &ColorScheme::onPrimary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    EXPECT_EQ(hex(s.*c.member), hex(keys.*c.expected));
  }
  // The background does not follow the surface, which is FF070707 here. It depends on brightness
  // alone: white with black text when light, FF121212 with white text when dark, as the second
  // scheme shows. That is why the sepia rows expect a white background beside a tinted surface.
  EXPECT_EQ(hex(s.background), "FFFFFFFF");
  EXPECT_EQ(hex(s.onBackground), "FF000000");

  // A role the theme gives is kept, and the roles below it follow it.
  ColorScheme withTertiary = keys;
  // Switches to the other branch of the background rule, so the same scheme can test it below.
  withTertiary.brightness = Brightness::dark;
  // Only tertiary is given and its container stays open. The container must then take FF090909
  // from tertiary, not FF030303 from secondary, which proves that the chain is followed step by
  // step.
  withTertiary.tertiary = QColor(0xFF090909);
  // Gives a role at the end of a chain, which must survive instead of being overwritten with the
  // error colour FF050505.
  withTertiary.errorContainer = QColor(0xFF0A0A0A);
  const ColorScheme t = withTertiary.resolved();
  EXPECT_EQ(hex(t.tertiary), "FF090909");
  EXPECT_EQ(hex(t.tertiaryContainer), "FF090909");
  EXPECT_EQ(hex(t.errorContainer), "FF0A0A0A");
  EXPECT_EQ(hex(t.background), "FF121212");
  EXPECT_EQ(hex(t.onBackground), "FFFFFFFF");
}

TEST(AppThemeMode, NamesAreStoredAndParsedExactly) {
  // The order has to match kAppThemeModes, because the loop pairs the two by index.
  const char* names[] = {"system",     "light",        "dark",             "sepia",
                         "deuteranopia", "protanopia", "tritanopia",       "highContrast",
                         "softHighContrast", "einkLight", "einkDark"};
  // Stops the test when the counts differ, since the loop runs to kAppThemeModes.size() and would
  // read past the end of a shorter names array.
  ASSERT_EQ(std::size(names), kAppThemeModes.size());
  for (std::size_t i = 0; i < kAppThemeModes.size(); ++i) {
    SCOPED_TRACE(names[i]);
    // Checks both directions, so a name that is written can be read back as the same mode.
    // Renaming one would make a value stored earlier unreadable.
    EXPECT_EQ(appThemeModeName(kAppThemeModes[i]), names[i]);
    EXPECT_EQ(appThemeModeFromName(QString::fromLatin1(names[i])), kAppThemeModes[i]);
  }
  // This form carries the type name as a prefix and is not the stored one. The list below expects
  // the parser to refuse a prefixed name.
  EXPECT_EQ(toString(AppThemeMode::einkDark), "AppThemeMode.einkDark");
  // Near misses: a capital letter, the toString() prefix, snake case and a leading space. Parsing
  // neither trims nor ignores case.
  for (const char* bad : {"", "Sepia", "AppThemeMode.sepia", "eink_dark", " sepia"}) {
    SCOPED_TRACE(bad);
    // A bad name gives an empty optional instead of some default mode, which leaves the choice of
    // a fallback to the caller.
    EXPECT_EQ(appThemeModeFromName(QString::fromLatin1(bad)), std::nullopt);
  }
}

}  // namespace
}  // namespace tellwick
