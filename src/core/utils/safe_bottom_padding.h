#pragma once

// Bottom padding for a scrolling body, so its last entry can scroll clear of
// system insets and of a floating action button.

class QWidget;

namespace tellwick {

inline constexpr double kFabClearance = 80;

// The larger of the safe-area padding and the view insets (an on-screen
// keyboard), plus the button's clearance when there is one.
double safeBottomPadding(double safeAreaBottom, double viewInsetBottom, bool hasFab = false);

// For the window holding `context`: a desktop window has no safe-area inset;
// the view inset is the part of that window an on-screen keyboard covers.
double safeBottomPadding(const QWidget* context, bool hasFab = false);

}  // namespace tellwick
