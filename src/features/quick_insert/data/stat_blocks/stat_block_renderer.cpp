#include "features/quick_insert/data/stat_blocks/stat_block_renderer.h"

namespace tellwick::quick_insert {

QString systemDisplayName(const QString& system) {
  static const std::pair<const char*, const char*> names[] = {
      {"dnd5e", "Dungeons & Dragons 5e"},
      {"dnd2024", "Dungeons & Dragons 5.5e"},
      {"callOfCthulhu", "CoC 7e"},
      {"pathfinder2e", "PF2e"},
      {"worldOfDarknessV5", "V5"},
      {"worldOfDarknessV5Spc", "V5 SPC"},
      {"werewolfW5", "W5"},
      {"hunterH5", "H5"},
      {"qob", "QoB"},
      {"savageWorlds", "SWADE"},
      {"cypherSystem", "Cypher"},
      {"osr", "OSE"},
  };
  for (const auto& [stored, shown] : names) {
    if (system == QLatin1String(stored)) return QString::fromUtf8(shown);
  }
  return system;
}


// The systems' own layouts are not drawn yet: no rows, so a card shows its
// header alone.
std::vector<QWidget*> buildStatBlockBody(const StatBlockFieldList&, const QString&, const ThemeData&) { return {}; }

}  // namespace tellwick::quick_insert
