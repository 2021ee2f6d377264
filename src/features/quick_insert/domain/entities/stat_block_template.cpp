/*
 * Ties each game system to its stored name and its display label through one table, read by
 * position in one direction and scanned by name in the other, and finds a template's field by key.
 */
#include "features/quick_insert/domain/entities/stat_block_template.h"

namespace tellwick::quick_insert {

namespace {

struct SystemInfo {
  // Projects store this text, so changing it makes systemFromName return none for those saved
  // under the former name.
  const char* name;
  const char* label;
};

// In the enumeration's order.
constexpr std::array<SystemInfo, kStatBlockSystems.size()> kInfo = {{
    {"qob", "Quests of Brightmoor"},
    {"callOfCthulhu", "Call of Cthulhu 7e"},
    {"cypherSystem", "Cypher System"},
    {"dnd5e", "Dungeons & Dragons 5e"},
    {"dnd2024", "Dungeons & Dragons 5.5e"},
    {"hunterH5", "Hunter: The Reckoning H5"},
    {"osr", "Old School Essentials"},
    {"pathfinder2e", "Pathfinder 2e"},
    {"savageWorlds", "Savage Worlds"},
    {"worldOfDarknessV5", "Vampire: The Masquerade V5"},
    {"worldOfDarknessV5Spc", "VtM V5 (Simplified NPC)"},
    {"werewolfW5", "Werewolf: The Apocalypse W5"},
}};

const SystemInfo& info(StatBlockSystem system) { return kInfo[static_cast<std::size_t>(system)]; }

}  // namespace

QString statBlockSystemLabel(StatBlockSystem system) { return QString::fromUtf8(info(system).label); }

QString statBlockSystemName(StatBlockSystem system) { return QString::fromLatin1(info(system).name); }

std::optional<StatBlockSystem> systemFromName(const std::optional<QString>& name) {
  if (!name) return std::nullopt;
  for (StatBlockSystem system : kStatBlockSystems) {
    if (*name == QLatin1String(info(system).name)) return system;
  }
  return std::nullopt;
}

// The first field with the key wins. The pointer leads into `fields`, so it holds only while the
// template lives and that vector is left unchanged.
const StatBlockField* StatBlockTemplate::field(const QString& key) const {
  for (const StatBlockField& f : fields) {
    if (f.key == key) return &f;
  }
  return nullptr;
}

}  // namespace tellwick::quick_insert
