#pragma once

// The design theme a new tabletop project starts with, chosen by its game
// system, in the stored form the design workspace reads back ("design_theme_
// <projectId>"), with the editor's design preview switched on.

#include <string>
#include <string_view>

#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

namespace tellwick {
class PreferenceStore;
struct PreferenceError;
}  // namespace tellwick

namespace tellwick::projects {

// One of "ttrpg_fantasy", "ttrpg_cosmic_horror", "ttrpg_horror",
// "ttrpg_adventure", "ttrpg_modern" for a stored game-system name; fantasy
// for names it does not know.
std::string autoThemeIdForSystem(std::string_view system);

// The built-in theme with that id as a complete theme object (every key,
// in field order); fantasy for an id that is not one of the five.
Json tabletopThemeJson(std::string_view themeId);

std::string designThemeKey(const std::string& projectId);
std::string designPreviewKey(const std::string& projectId);

// Stores the theme for the system and switches the design preview on.
Result<void, PreferenceError> applyAutoTheme(PreferenceStore& preferences, const std::string& projectId,
                                             std::string_view system);

}  // namespace tellwick::projects
