#pragma once

// The tabletop game systems a project can be written for. A project keeps its
// system as the value's name under the metadata key "ttrpgSystem".

#include <QString>

#include <array>
#include <optional>

namespace tellwick::projects {

enum class StatBlockSystem {
  qob,
  callOfCthulhu,
  cypherSystem,
  dnd5e,
  dnd2024,
  hunterH5,
  osr,
  pathfinder2e,
  savageWorlds,
  worldOfDarknessV5,
  worldOfDarknessV5Spc,
  werewolfW5,
};

// In the order pickers list them.
inline constexpr std::array<StatBlockSystem, 12> kStatBlockSystems = {
    StatBlockSystem::qob,          StatBlockSystem::callOfCthulhu,     StatBlockSystem::cypherSystem,
    StatBlockSystem::dnd5e,        StatBlockSystem::dnd2024,           StatBlockSystem::hunterH5,
    StatBlockSystem::osr,          StatBlockSystem::pathfinder2e,      StatBlockSystem::savageWorlds,
    StatBlockSystem::worldOfDarknessV5, StatBlockSystem::worldOfDarknessV5Spc, StatBlockSystem::werewolfW5,
};

// "Pathfinder 2e".
QString statBlockSystemLabel(StatBlockSystem system);
// The stored name: "pathfinder2e".
QString statBlockSystemName(StatBlockSystem system);
// None for none or a text that names no system (names are case-sensitive).
std::optional<StatBlockSystem> systemFromName(const std::optional<QString>& name);

}  // namespace tellwick::projects
