#pragma once

// Lets a project's active theme override the typographic fields of a compile
// just before it runs: body font, size, line height, scene-break marker and,
// when the theme sets any margin, the margins.

namespace tellwick::exporting {
struct CompileSettings;
}

namespace tellwick::workspace {

struct DesignTheme;

struct DesignThemeBridge {
  // Unset theme margins take the standard preset's (inside 0.875, the others
  // 0.75 in); a theme without margins leaves the settings' own. What reaches
  // the compile is kept printable: a text block of at least 72 pt each way on
  // both the theme's and the compile's page, and a font size or line height
  // that is not above zero takes the settings' own.
  // Whether a theme sets the type of this compile: a book's does, a screenplay
  // or stage play keeps its own.
  static bool setsTypography(const exporting::CompileSettings& settings);
  static exporting::CompileSettings applyToCompileSettings(const DesignTheme& theme,
                                                           const exporting::CompileSettings& settings);
};

}  // namespace tellwick::workspace
