#pragma once

// The preset a new tabletop module starts with, by its game system.

#include <QString>
#include <optional>

#include "features/workspace/domain/entities/design_theme.h"

namespace tellwick::workspace {

// Fantasy, horror, adventure or modern module by exact system id; Fantasy
// Module for any other id and for none.
const DesignTheme& defaultThemeForTtrpgSystem(const std::optional<QString>& systemId);

}  // namespace tellwick::workspace
