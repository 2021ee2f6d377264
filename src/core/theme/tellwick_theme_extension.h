#pragma once

// The application's own flags carried by every theme. Motion and e-ink
// helpers read them instead of asking which mode is active.

namespace tellwick {

struct TellwickThemeExtension {
  // Animations stay off whatever the operating system says.
  bool reduceMotion = false;
  // The theme belongs to the e-ink family (both e-ink and both high-contrast looks).
  bool isEink = false;

  friend bool operator==(const TellwickThemeExtension&, const TellwickThemeExtension&) = default;
};

}  // namespace tellwick
