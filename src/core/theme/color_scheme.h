#pragma once

// Every colour role of the Material 3 colour system. A theme sets the roles it
// cares about and `resolved()` fills the rest from them, so that any screen can
// ask for any role and get a colour that belongs to the theme.

#include "core/theme/brightness.h"

#include <QColor>

namespace tellwick {

struct ColorScheme {
  Brightness brightness = Brightness::light;

  QColor primary;
  QColor onPrimary;
  QColor primaryContainer;
  QColor onPrimaryContainer;
  QColor primaryFixed;
  QColor primaryFixedDim;
  QColor onPrimaryFixed;
  QColor onPrimaryFixedVariant;

  QColor secondary;
  QColor onSecondary;
  QColor secondaryContainer;
  QColor onSecondaryContainer;
  QColor secondaryFixed;
  QColor secondaryFixedDim;
  QColor onSecondaryFixed;
  QColor onSecondaryFixedVariant;

  QColor tertiary;
  QColor onTertiary;
  QColor tertiaryContainer;
  QColor onTertiaryContainer;
  QColor tertiaryFixed;
  QColor tertiaryFixedDim;
  QColor onTertiaryFixed;
  QColor onTertiaryFixedVariant;

  QColor error;
  QColor onError;
  QColor errorContainer;
  QColor onErrorContainer;

  QColor background;
  QColor onBackground;

  QColor surface;
  QColor onSurface;
  QColor surfaceVariant;
  QColor onSurfaceVariant;
  QColor surfaceDim;
  QColor surfaceBright;
  QColor surfaceContainerLowest;
  QColor surfaceContainerLow;
  QColor surfaceContainer;
  QColor surfaceContainerHigh;
  QColor surfaceContainerHighest;
  QColor surfaceTint;

  QColor outline;
  QColor outlineVariant;
  QColor shadow;
  QColor scrim;
  QColor inverseSurface;
  QColor onInverseSurface;
  QColor inversePrimary;

  // A copy in which every role left invalid takes the colour it falls back to.
  // The eight key roles (primary, secondary, error, surface and their "on"
  // colours) have no fallback and are expected to be set.
  ColorScheme resolved() const;

  friend bool operator==(const ColorScheme&, const ColorScheme&) = default;
};

}  // namespace tellwick
