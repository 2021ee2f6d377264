#pragma once

// The window calls the root makes on theme changes and on F11.

#include "core/theme/app_theme_mode.h"

class QWidget;

namespace tellwick {

// Recolours the window frame for the theme of `mode`: its app-bar colour
// (the surface when the app bar sets none). On Windows the native caption
// takes the colour and the dark-frame flag follows the theme's brightness;
// elsewhere the window's own background (its palette's window colour)
// takes it, and nothing native changes. Reports nothing.
void updateTitleBarColor(QWidget* window, AppThemeMode mode);

// Enters full screen, remembering the window's geometry and whether it was
// maximised; called again, leaves full screen and restores both.
void toggleFullScreen(QWidget* window);

}  // namespace tellwick
