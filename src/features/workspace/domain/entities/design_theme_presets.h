#pragma once

// The thirteen preset themes and the lists the palette shows them in.
// Constants: an edited preset is a new record stored for the project.

#include <vector>

#include "features/workspace/domain/entities/design_theme.h"

namespace tellwick::workspace {

const DesignTheme& classicTheme();         // the default of a prose project
const DesignTheme& fantasyModuleTheme();   // the default of a tabletop module
const DesignTheme& horrorModuleTheme();
const DesignTheme& adventureModuleTheme();
const DesignTheme& modernModuleTheme();

const std::vector<DesignTheme>& proseThemePresets();          // Classic, Modern, Minimal
const std::vector<DesignTheme>& tabletopThemePresets();       // the eight module themes
const std::vector<DesignTheme>& accessibilityThemePresets();  // Large Print, Dyslexic-Friendly
const std::vector<DesignTheme>& allThemePresets();            // all thirteen, for finding a preset by id
const DesignTheme* findThemePreset(const QString& id);

}  // namespace tellwick::workspace
