/*
 * Builds the complete ThemeData for an app theme mode from small tables of colour values. The path
 * is layered: schemeOf turns key colours into a colour scheme, materialDefaults fills in a whole
 * theme from it, and standardTheme or buildEinkTheme then overwrites the parts its look table
 * covers. That order matters, because a later layer keeps whatever it doesn't assign from the one
 * before. The theme functions build a new value on each call and share no state, and getTheme and
 * themeFor choose among them. Whether a mode counts as light or dark is answered separately by
 * fixedBrightness, without building a theme.
 */
#include "core/theme/app_theme.h"
#include "core/theme/color_style.h"

namespace tellwick {

namespace {

// Keeps the alpha byte, which QColor's own constructor from a QRgb ignores. A divider of
// 0x33E0E0E0 therefore stays at 51/255, about 20% opaque, instead of turning solid.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

// Filled by position at the call sites. The eight colours share one type, so two swapped values
// still compile; keep the order of colour, then the colour drawn on it.
struct KeyColors {
  Brightness brightness;
  QRgb primary, onPrimary, secondary, onSecondary, error, onError, surface, onSurface;
};

// Sets just the brightness and the eight key colours. Other roles that materialDefaults reads,
// such as outline or surfaceContainerLow, are not assigned here, so a caller must use the scheme
// that resolved() returns and not a half-filled one.
ColorScheme schemeOf(const KeyColors& k) {
  ColorScheme s;
  s.brightness = k.brightness;
  s.primary = argb(k.primary);
  s.onPrimary = argb(k.onPrimary);
  s.secondary = argb(k.secondary);
  s.onSecondary = argb(k.onSecondary);
  s.error = argb(k.error);
  s.onError = argb(k.onError);
  s.surface = argb(k.surface);
  s.onSurface = argb(k.onSurface);
  return s.resolved();
}

// Every value a theme does not set itself: the Material 3 defaults for its
// scheme. Builders start here and overwrite what their tables give.
ThemeData materialDefaults(const ColorScheme& scheme) {
  const ColorScheme& s = scheme;
  ThemeData t;
  t.colorScheme = s;
  t.fontFamily = AppTheme::baseFontFamily();
  t.scaffoldBackgroundColor = s.surface;

  // Both text themes take the family from t, so fontFamily has to be assigned before this point.
  // They differ in colour: one is for text on surfaces, the other for text on the primary colour.
  t.textTheme = TextTheme::material3(t.fontFamily, s.onSurface);
  t.primaryTextTheme = TextTheme::material3(t.fontFamily, s.onPrimary);

  t.appBarTheme.backgroundColor = s.surface;
  t.appBarTheme.foregroundColor = s.onSurface;
  t.appBarTheme.iconColor = s.onSurface;
  t.appBarTheme.actionsIconColor = s.onSurfaceVariant;
  t.appBarTheme.elevation = 0;
  t.appBarTheme.centerTitle = false;
  // A copy, so the app bar's size and weight don't alter titleLarge in the text theme. setAppBar
  // later replaces the colour and weight, while the size of 20 carries through to the finished
  // themes.
  TextStyle title = t.textTheme.titleLarge;
  title.fontSize = 20;
  title.fontWeight = 600;
  title.color = s.onSurface;
  t.appBarTheme.titleTextStyle = title;

  t.cardTheme = CardTheme{s.surfaceContainerLow, 2, 8, BorderSide::none()};

  t.elevatedButtonTheme = ButtonTheme{s.surfaceContainerLow, s.primary, 0, 8, 24, 12, BorderSide::none()};
  t.filledButtonTheme = ButtonTheme{s.primary, s.onPrimary, 0, 8, 24, 12, BorderSide::none()};
  t.outlinedButtonTheme = ButtonTheme{QColor(Qt::transparent), s.primary, 0, 8, 24, 12, BorderSide{s.outline, 1}};
  t.textButtonTheme = ButtonTheme{QColor(Qt::transparent), s.primary, 0, 8, 12, 12, BorderSide::none()};
  t.iconButtonTheme.foregroundColor = s.onSurfaceVariant;

  // A reference, so these writes land in t. The error, focused-error and disabled borders are not
  // set here; both builders set them through finishInputBorders once their plain border is final.
  InputDecorationTheme& in = t.inputDecorationTheme;
  in.filled = true;
  in.fillColor = s.surfaceContainerHighest;
  in.borderRadius = 8;
  in.border = BorderSide::none();
  in.enabledBorder = BorderSide{s.outline, 1};
  in.focusedBorder = BorderSide{s.primary, 2};

  t.dividerTheme = DividerTheme{s.outlineVariant, 1};

  SnackBarTheme& sb = t.snackBarTheme;
  sb.behavior = SnackBarBehavior::floating;
  sb.showCloseIcon = true;
  sb.elevation = 4;
  sb.borderRadius = 8;
  sb.side = BorderSide::none();
  sb.backgroundColor = s.inverseSurface;
  sb.contentColor = s.onInverseSurface;
  sb.actionColor = s.inversePrimary;
  sb.closeIconColor = s.onInverseSurface;

  t.navigationRailTheme = NavigationRailTheme{s.onSecondaryContainer, s.onSurface, s.onSurfaceVariant,
                                              s.onSurfaceVariant, s.secondaryContainer};
  t.navigationDrawerTheme.indicatorColor = s.secondaryContainer;

  t.inkRipple = true;
  // The overlays are the text colour at low alpha: 0x1F is 31/255, about 12%, for highlight, and
  // 0x14 is 20/255, about 8%, for hover. They thus darken a light theme and lighten a dark one.
  t.highlightColor = withAlpha(s.onSurface, 0x1F);
  t.hoverColor = withAlpha(s.onSurface, 0x14);
  t.extension = TellwickThemeExtension{};
  return t;
}

// Field states without a border of their own draw the plain border.
void finishInputBorders(InputDecorationTheme& in) {
  // Copies the value in.border has now, so call this after assigning it; a later change to the
  // border would not reach these three. With standardTheme's BorderSide::none() they become none,
  // with the e-ink border they become that same line.
  in.errorBorder = in.border;
  in.focusedErrorBorder = in.border;
  in.disabledBorder = in.border;
}

// Edits the title style in place, so t must already come from materialDefaults for the title to
// have its font and size. Elevation and title alignment are left alone.
void setAppBar(ThemeData& t, const QColor& background, const QColor& foreground, int titleWeight) {
  t.appBarTheme.backgroundColor = background;
  t.appBarTheme.foregroundColor = foreground;
  t.appBarTheme.iconColor = foreground;
  t.appBarTheme.actionsIconColor = foreground;
  t.appBarTheme.titleTextStyle.color = foreground;
  t.appBarTheme.titleTextStyle.fontWeight = titleWeight;
}

// The component values of the light, dark, sepia and colour-blind looks.
struct StandardLook {
  // The QColor fields can take a colour computed from the scheme as well as a literal. Wrap
  // literals for them in argb(): a bare QRgb would convert implicitly and lose its alpha.
  // Initialisers must follow the declaration order.
  QRgb pageBackground;
  QColor appBarBackground;
  QRgb appBarForeground;
  std::optional<QRgb> cardColor;  // nothing: the scheme's own card colour
  QRgb inputFill;
  QColor inputBorder;
  QColor inputFocusedBorder;
  QRgb divider;
};

// The look's values win over the scheme's for the page, app bar, inputs and divider. Buttons,
// snack bar colours and navigation still come from the scheme, so changing a key colour shows up
// there even if the look stays the same.
ThemeData standardTheme(const ColorScheme& scheme, const StandardLook& look) {
  ThemeData t = materialDefaults(scheme);
  t.scaffoldBackgroundColor = argb(look.pageBackground);
  setAppBar(t, look.appBarBackground, argb(look.appBarForeground), 600);
  // Tests whether a colour was given, not its value, so a fully transparent 0x00000000 would still
  // replace the scheme's card colour.
  if (look.cardColor) t.cardTheme.color = argb(*look.cardColor);
  t.cardTheme.elevation = 2;
  InputDecorationTheme& in = t.inputDecorationTheme;
  in.fillColor = argb(look.inputFill);
  in.border = BorderSide::none();
  in.enabledBorder = BorderSide{look.inputBorder, 1};
  in.focusedBorder = BorderSide{look.inputFocusedBorder, 2};
  finishInputBorders(in);
  t.dividerTheme = DividerTheme{argb(look.divider), 1};
  t.snackBarTheme.elevation = 4;
  return t;
}

// The parameter order differs from KeyColors: error comes first and onPrimary precedes primary.
// All five are QRgb, so a mix-up compiles silently. These looks share a dark brightness, black on
// the secondary and error colours, and light grey text.
ThemeData buildColorblindTheme(QRgb error, QRgb onPrimary, QRgb primary, QRgb secondary, QRgb surface) {
  const ColorScheme scheme = schemeOf(
      {Brightness::dark, primary, onPrimary, secondary, 0xFF000000, error, 0xFF000000, surface, 0xFFE0E0E0});
  // The input borders follow the primary colour passed in: at 0x4D, 77/255 or about 30%, when
  // idle, and at full strength when focused.
  return standardTheme(scheme, StandardLook{
                                   .pageBackground = 0xFF121212,
                                   .appBarBackground = scheme.surface,
                                   .appBarForeground = 0xFFE0E0E0,
                                   .cardColor = std::nullopt,
                                   .inputFill = 0xFF121212,
                                   .inputBorder = withAlpha(scheme.primary, 0x4D),
                                   .inputFocusedBorder = scheme.primary,
                                   .divider = 0x33E0E0E0,
                               });
}

// Filled by position as well. In the high-contrast values 800, 2, 2, the title weight is 800 and
// both the border and the divider are 2 wide; swapping the last two would compile unnoticed.
struct EinkValues {
  QRgb background;
  QRgb borderColor;
  Brightness brightness;
  QRgb foreground;
  QRgb surface;
  int titleWeight;
  double borderWidth;
  double dividerThickness;
};

// The e-ink family: flat, bordered, no press feedback, no motion. A look may
// bring its own scheme; the components are still drawn from its values.
ThemeData buildEinkTheme(const EinkValues& v, std::optional<ColorScheme> scheme = std::nullopt) {
  if (!scheme) {
    // Primary, secondary and error all become the foreground, with the background as the colour on
    // them. The derived scheme is thus two-tone apart from the surface, and an error can't be told
    // by hue. The brightness in v is read only here, so a caller passing a scheme sets it there.
    scheme = schemeOf({v.brightness, v.foreground, v.background, v.foreground, v.background, v.foreground,
                       v.background, v.surface, v.foreground});
  }
  // A scheme is present by now, given or derived. It still decides what is not overwritten below,
  // such as filled buttons, the snack bar's colours and the navigation colours.
  ThemeData t = materialDefaults(*scheme);
  const QColor background = argb(v.background);
  const QColor foreground = argb(v.foreground);
  const QColor surface = argb(v.surface);
  const BorderSide border{argb(v.borderColor), v.borderWidth};

  t.scaffoldBackgroundColor = background;
  setAppBar(t, surface, foreground, v.titleWeight);
  t.cardTheme = CardTheme{surface, 0, 8, border};
  // Only the side is replaced, so these buttons keep their colours, radius and padding. Filled and
  // text buttons stay without a border.
  t.elevatedButtonTheme.side = border;
  t.outlinedButtonTheme.side = border;

  InputDecorationTheme& in = t.inputDecorationTheme;
  in.fillColor = surface;
  in.border = border;
  in.enabledBorder = border;
  // Focus is shown by one extra unit of width, 1 to 2 or 2 to 3, and by the foreground colour.
  // Where border and foreground are equal, as in the high-contrast look, the width is the sole
  // difference.
  in.focusedBorder = BorderSide{foreground, v.borderWidth + 1};
  finishInputBorders(in);

  t.dividerTheme = DividerTheme{border.color, v.dividerThickness};
  t.snackBarTheme.elevation = 0;
  t.snackBarTheme.side = border;

  // All three go together: with the ripple off but the default highlight or hover colour left in
  // place, a press or a hovering pointer could still tint the control.
  t.inkRipple = false;
  t.highlightColor = QColor(Qt::transparent);
  t.hoverColor = QColor(Qt::transparent);
  t.extension = TellwickThemeExtension{.reduceMotion = true, .isEink = true};
  return t;
}

}  // namespace

QString AppTheme::baseFontFamily() { return QStringLiteral("Merriweather"); }

// Starts from the shared look, then recolours icon buttons and navigation, which standardTheme
// leaves to the scheme. These overrides must come after that call, since it returns a whole new
// theme.
ThemeData AppTheme::lightTheme() {
  const ColorScheme scheme = schemeOf({Brightness::light, 0xFF5C6BC0, 0xFFFFFFFF, 0xFF26A69A, 0xFFFFFFFF,
                                       0xFFD32F2F, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF212121});
  ThemeData t = standardTheme(scheme, StandardLook{
                                          .pageBackground = 0xFFFAFAFA,
                                          .appBarBackground = argb(0xFFFFFFFF),
                                          .appBarForeground = 0xFF212121,
                                          .cardColor = std::nullopt,
                                          .inputFill = 0xFFFAFAFA,
                                          .inputBorder = argb(0xFFE0E0E0),
                                          .inputFocusedBorder = argb(0xFF5C6BC0),
                                          .divider = 0xFFEEEEEE,
                                      });
  const QColor ink = argb(0xFF212121);
  const QColor indigo = argb(0xFF5C6BC0);
  t.appBarTheme.iconColor = ink;
  t.appBarTheme.actionsIconColor = ink;
  t.iconButtonTheme.foregroundColor = ink;
  t.navigationRailTheme.unselectedIconColor = ink;
  t.navigationRailTheme.unselectedLabelColor = ink;
  t.navigationRailTheme.selectedIconColor = indigo;
  t.navigationRailTheme.selectedLabelColor = indigo;
  // The primary colour at 0x1F, about 12%, so the indicator is a faint tint behind the selected
  // entry.
  t.navigationDrawerTheme.indicatorColor = argb(0x1F5C6BC0);
  return t;
}

// The app bar and the scheme's surface share 0xFF1E1E1E, a step lighter than the 0xFF121212 of the
// page and the input fill.
ThemeData AppTheme::darkTheme() {
  const ColorScheme scheme = schemeOf({Brightness::dark, 0xFF7986CB, 0xFF000000, 0xFF4DB6AC, 0xFF000000,
                                       0xFFEF5350, 0xFF000000, 0xFF1E1E1E, 0xFFE0E0E0});
  return standardTheme(scheme, StandardLook{
                                   .pageBackground = 0xFF121212,
                                   .appBarBackground = argb(0xFF1E1E1E),
                                   .appBarForeground = 0xFFE0E0E0,
                                   .cardColor = std::nullopt,
                                   .inputFill = 0xFF121212,
                                   .inputBorder = argb(0xFF616161),
                                   .inputFocusedBorder = argb(0xFF7986CB),
                                   .divider = 0xFF424242,
                               });
}

// The one standard look that sets a card colour: cards take the same value as the surface and app
// bar instead of the scheme's container shade. Its input border and divider are the primary colour
// at about 30% and 20% alpha.
ThemeData AppTheme::sepiaTheme() {
  const ColorScheme scheme = schemeOf({Brightness::light, 0xFF766148, 0xFFFFFFFF, 0xFF5B791E, 0xFFFFFFFF,
                                       0xFFC94C4C, 0xFFFFFFFF, 0xFFEBE5D5, 0xFF352C22});
  return standardTheme(scheme, StandardLook{
                                   .pageBackground = 0xFFE4D9BF,
                                   .appBarBackground = argb(0xFFEBE5D5),
                                   .appBarForeground = 0xFF352C22,
                                   .cardColor = 0xFFEBE5D5,
                                   .inputFill = 0xFFE4D9BF,
                                   .inputBorder = argb(0x4D766148),
                                   .inputFocusedBorder = argb(0xFF766148),
                                   .divider = 0x33766148,
                               });
}

// One amber serves as both error and secondary, set against a blue primary.
ThemeData AppTheme::deuteranopiaTheme() {
  return buildColorblindTheme(0xFFF59E0B, 0xFFFFFFFF, 0xFF3B82F6, 0xFFF59E0B, 0xFF1E1E2A);
}

// The same arrangement with yellow for error and secondary; the primary is a lighter blue and
// carries black text instead of white.
ThemeData AppTheme::protanopiaTheme() {
  return buildColorblindTheme(0xFFFACC15, 0xFF000000, 0xFF0EA5E9, 0xFFFACC15, 0xFF1E1E2A);
}

ThemeData AppTheme::tritanopiaTheme() {
  // Here error shares its value with the primary, not with the secondary as in the other two.
  return buildColorblindTheme(0xFFEC4899, 0xFFFFFFFF, 0xFFEC4899, 0xFF06B6D4, 0xFF1E2A2A);
}

// Border and foreground are both black, so cards, fields and dividers are outlined as strongly as
// the text.
ThemeData AppTheme::highContrastTheme() {
  return buildEinkTheme({0xFFFFFFFF, 0xFF000000, Brightness::light, 0xFF000000, 0xFFFFFFFF, 800, 2, 2});
}

ThemeData AppTheme::softHighContrastTheme() {
  // The e-ink builder's components with a coloured scheme of its own.
  const ColorScheme scheme = schemeOf({Brightness::dark, 0xFFE6B800, 0xFF000000, 0xFF4DD4D4, 0xFF000000,
                                       0xFFE65050, 0xFF000000, 0xFF141414, 0xFFE8E8E8});
  // The values repeat the scheme's surface and text colours because the builder draws app bar,
  // cards and borders from them, not from the scheme. The yellow primary appears in parts the
  // builder leaves alone, such as filled buttons; the focused field border stays light grey.
  return buildEinkTheme({0xFF0A0A0A, 0xFFE8E8E8, Brightness::dark, 0xFFE8E8E8, 0xFF141414, 700, 2, 2}, scheme);
}

// Grey borders at width 1 turn black at width 2 on focus, a clearer change than in the
// high-contrast look.
ThemeData AppTheme::einkLightTheme() {
  return buildEinkTheme({0xFFFFFFFF, 0xFFBDBDBD, Brightness::light, 0xFF000000, 0xFFFFFFFF, 600, 1, 1});
}

// Background and surface are both black, so the grey borders are what sets a card apart from the
// page.
ThemeData AppTheme::einkDarkTheme() {
  return buildEinkTheme({0xFF000000, 0xFF757575, Brightness::dark, 0xFFFFFFFF, 0xFF000000, 600, 1, 1});
}

// With no knowledge of the platform's setting, system resolves to light here; use themeFor when
// that setting should count.
ThemeData AppTheme::getTheme(AppThemeMode mode) {
  switch (mode) {
    case AppThemeMode::system:
    case AppThemeMode::light: return lightTheme();
    case AppThemeMode::dark: return darkTheme();
    case AppThemeMode::sepia: return sepiaTheme();
    case AppThemeMode::deuteranopia: return deuteranopiaTheme();
    case AppThemeMode::protanopia: return protanopiaTheme();
    case AppThemeMode::tritanopia: return tritanopiaTheme();
    case AppThemeMode::highContrast: return highContrastTheme();
    case AppThemeMode::softHighContrast: return softHighContrastTheme();
    case AppThemeMode::einkLight: return einkLightTheme();
    case AppThemeMode::einkDark: return einkDarkTheme();
  }
  // Reached only by a value that matches no enumerator, for example one cast from an integer. The
  // switch has no default, so compilers can warn when a new mode is not handled.
  return lightTheme();
}

// The flag matters for system alone; an explicitly chosen mode ignores it.
ThemeData AppTheme::themeFor(AppThemeMode mode, bool systemIsDark) {
  if (mode == AppThemeMode::system) return systemIsDark ? darkTheme() : lightTheme();
  return getTheme(mode);
}

// Keeps its own list, so it must agree with the brightness in each theme's scheme: a new mode
// needs an entry here as well as in getTheme. An empty result means the mode follows the platform.
std::optional<Brightness> AppTheme::fixedBrightness(AppThemeMode mode) {
  switch (mode) {
    case AppThemeMode::system: return std::nullopt;
    case AppThemeMode::light:
    case AppThemeMode::sepia:
    case AppThemeMode::highContrast:
    case AppThemeMode::einkLight: return Brightness::light;
    case AppThemeMode::dark:
    case AppThemeMode::deuteranopia:
    case AppThemeMode::protanopia:
    case AppThemeMode::tritanopia:
    case AppThemeMode::softHighContrast:
    case AppThemeMode::einkDark: return Brightness::dark;
  }
  return std::nullopt;
}

// Gives the answer for any mode: themeFor's dark or light choice for system, the fixed value
// otherwise. Sepia with a dark system is still light.
Brightness AppTheme::brightness(AppThemeMode mode, bool systemIsDark) {
  if (auto fixed = fixedBrightness(mode)) return *fixed;
  return systemIsDark ? Brightness::dark : Brightness::light;
}

}  // namespace tellwick
