/*
 * Completes a partly set colour scheme by copying set roles into unset ones, on a copy that leaves
 * the original's gaps alone. Fallbacks build on one another, and a key role that is itself unset
 * passes its invalid colour on.
 */
#include "core/theme/color_scheme.h"

namespace tellwick {

namespace {

// Unset means invalid, not transparent: a fully transparent colour that was set on purpose is
// kept.
void fill(QColor& role, const QColor& from) {
  if (!role.isValid()) role = from;
}

}  // namespace

ColorScheme ColorScheme::resolved() const {
  ColorScheme s = *this;
  const bool dark = s.brightness == Brightness::dark;

  // Order matters: a role is filled before the roles that fall back to it.
  fill(s.primaryContainer, s.primary);
  fill(s.onPrimaryContainer, s.onPrimary);
  fill(s.primaryFixed, s.primary);
  fill(s.primaryFixedDim, s.primary);
  fill(s.onPrimaryFixed, s.onPrimary);
  fill(s.onPrimaryFixedVariant, s.onPrimary);

  fill(s.secondaryContainer, s.secondary);
  fill(s.onSecondaryContainer, s.onSecondary);
  fill(s.secondaryFixed, s.secondary);
  fill(s.secondaryFixedDim, s.secondary);
  fill(s.onSecondaryFixed, s.onSecondary);
  fill(s.onSecondaryFixedVariant, s.onSecondary);

  fill(s.tertiary, s.secondary);
  fill(s.onTertiary, s.onSecondary);
  // With only the key roles set, tertiary has just taken secondary, so this container ends up as
  // secondary too.
  fill(s.tertiaryContainer, s.tertiary);
  fill(s.onTertiaryContainer, s.onTertiary);
  fill(s.tertiaryFixed, s.tertiary);
  fill(s.tertiaryFixedDim, s.tertiary);
  fill(s.onTertiaryFixed, s.onTertiary);
  fill(s.onTertiaryFixedVariant, s.onTertiary);

  fill(s.errorContainer, s.error);
  fill(s.onErrorContainer, s.onError);

  // Brightness decides only this pair; the other fallbacks copy a role or use black.
  fill(s.background, dark ? QColor::fromRgba(0xFF121212) : QColor::fromRgba(0xFFFFFFFF));
  fill(s.onBackground, dark ? QColor::fromRgba(0xFFFFFFFF) : QColor::fromRgba(0xFF000000));

  fill(s.surfaceVariant, s.surface);
  fill(s.onSurfaceVariant, s.onSurface);
  fill(s.surfaceDim, s.surface);
  fill(s.surfaceBright, s.surface);
  fill(s.surfaceContainerLowest, s.surface);
  fill(s.surfaceContainerLow, s.surface);
  fill(s.surfaceContainer, s.surface);
  fill(s.surfaceContainerHigh, s.surface);
  fill(s.surfaceContainerHighest, s.surface);
  fill(s.surfaceTint, s.primary);

  fill(s.outline, s.onSurface);
  // If both outlines are unset, both become onSurface.
  fill(s.outlineVariant, s.outline);
  fill(s.shadow, QColor::fromRgba(0xFF000000));
  fill(s.scrim, QColor::fromRgba(0xFF000000));
  fill(s.inverseSurface, s.onSurface);
  fill(s.onInverseSurface, s.surface);
  fill(s.inversePrimary, s.onPrimary);
  return s;
}

}  // namespace tellwick
