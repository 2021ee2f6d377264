#pragma once

// The look on screen, for views that are not handed one.

#include <functional>

#include "core/theme/theme_data.h"

namespace tellwick {

// The provider's answer when one is given; else the built-in look whose
// palette the application carries (the root applies looks through the
// palette) with the application's font; sepia when none matches.
ThemeData currentAppTheme(const std::function<ThemeData()>& provider = {});

}  // namespace tellwick
