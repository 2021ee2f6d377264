#pragma once

// The active design themes as the preference store keeps them, for features
// that hold the store and only read or save a project's active theme.

#include <memory>

#include "features/workspace/domain/repositories/active_design_themes.h"

namespace tellwick {
class PreferenceStore;
}

namespace tellwick::workspace {

// The store must outlive the result.
std::unique_ptr<ActiveDesignThemes> activeDesignThemesIn(PreferenceStore& preferences);

}  // namespace tellwick::workspace
