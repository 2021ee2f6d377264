/*
 * Picks a built-in theme by comparing the system id, case included, against fixed lists. The
 * result is a const reference, so a caller that wants to edit the theme works on a copy.
 */
#include "features/workspace/domain/entities/ttrpg_theme_defaults.h"

#include "features/workspace/domain/entities/design_theme_presets.h"

namespace tellwick::workspace {

const DesignTheme& defaultThemeForTtrpgSystem(const std::optional<QString>& systemId) {
  if (!systemId) return fantasyModuleTheme();
  const QString& id = *systemId;
  // These ids get the same theme as the fallback at the end; listing them keeps their choice fixed
  // should that fallback change.
  for (const char* fantasy : {"qob", "dnd5e", "dnd2024", "pathfinder2e", "osr"}) {
    if (id == QLatin1String(fantasy)) return fantasyModuleTheme();
  }
  for (const char* horror : {"callOfCthulhu", "worldOfDarknessV5", "worldOfDarknessV5Spc", "werewolfW5", "hunterH5"}) {
    if (id == QLatin1String(horror)) return horrorModuleTheme();
  }
  if (id == QLatin1String("savageWorlds")) return adventureModuleTheme();
  if (id == QLatin1String("cypherSystem")) return modernModuleTheme();
  return fantasyModuleTheme();
}

}  // namespace tellwick::workspace
