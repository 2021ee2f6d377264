#pragma once

// Motion rules: views pass their animation durations through these, so that
// e-ink looks (and a platform asking for less motion) get no animation.
//
// The theme's flags are found like an inherited scope: the nearest ancestor
// of the asking widget that carries a theme extension, else the application.
// The root sets the extension on the application whenever it applies a theme.

#include <chrono>
#include <optional>

#include "core/theme/tellwick_theme_extension.h"

class QObject;
class QWidget;

namespace tellwick {

// Stores the flags on `scope` (the application, or a window or view that
// shows another look).
void setThemeExtension(QObject* scope, const TellwickThemeExtension& extension);
// Nothing when neither the widget's ancestry nor the application carries one.
std::optional<TellwickThemeExtension> themeExtensionOf(const QWidget* context);

bool shouldDisableAnimations(const std::optional<TellwickThemeExtension>& extension, bool platformReducesMotion);
// The theme's reduceMotion, otherwise the platform's setting.
bool shouldDisableAnimations(const QWidget* context);

bool isEinkTheme(const QWidget* context);

std::chrono::milliseconds einkSafeDuration(const QWidget* context, std::chrono::milliseconds duration);

}  // namespace tellwick
