#pragma once

// The look on screen, for views that are not handed one.

#include <functional>

class QEvent;
class QObject;

#include "core/theme/theme_data.h"

namespace tellwick {

// The provider's answer when one is given; else the built-in look whose
// palette the application carries (the root applies looks through the
// palette) with the application's font; sepia when none matches.
ThemeData currentAppTheme(const std::function<ThemeData()>& provider = {});

// For a screen's event(): on a palette change (the root applies a switched
// look through the palette) runs `refresh` once, later, since Qt is still
// handing the change to the screen's children. `pending` folds a burst of
// changes into one refresh; `context` ends the wait when it dies.
void refreshAfterPaletteChange(const QEvent* event, QObject* context, bool& pending, std::function<void()> refresh);

}  // namespace tellwick
