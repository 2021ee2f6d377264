#pragma once

// The design theme a new tabletop project starts with, chosen by its game
// system and stored as the project's active theme, with the editor's design
// preview switched on.

#include <string>
#include <string_view>

#include "platform/result/result.h"

namespace tellwick {
class PreferenceStore;
struct PreferenceError;
}  // namespace tellwick

namespace tellwick::workspace {
class ActiveDesignThemes;
}

namespace tellwick::projects {

std::string designPreviewKey(const std::string& projectId);

// Stores the preset for the system and switches the design preview on.
Result<void, PreferenceError> applyAutoTheme(workspace::ActiveDesignThemes& themes, PreferenceStore& preferences,
                                             const std::string& projectId, std::string_view system);

}  // namespace tellwick::projects
