#pragma once

// The tabletop game systems a project can be written for. A project keeps its
// system as the value's name under the metadata key "ttrpgSystem".

#include <QString>

#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace tellwick::quick_insert {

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

// How the stat-block dialog asks for a field; the stored value is always text.
enum class StatBlockFieldType {
  text,
  number,
  abilityScores,  // "STR 5, CON 3"
  skillList,
  multiline,
  longText,
  dropdown,
  multiChip,         // the chosen options joined by ", "
  leveledMultiChip,  // "option:level" entries joined by ", "
};

struct StatBlockField {
  QString key;
  QString label;
  StatBlockFieldType type = StatBlockFieldType::text;
  std::optional<QString> defaultValue;
  bool required = false;
  QStringList options;
  std::optional<QString> hint;

  // Default, required flag and hint take no part.
  bool operator==(const StatBlockField& other) const {
    return key == other.key && label == other.label && type == other.type && options == other.options;
  }
};

struct StatBlockTemplate {
  StatBlockSystem system = StatBlockSystem::qob;
  QString title;
  // The dialog's order and the stored entries' order.
  std::vector<StatBlockField> fields;

  bool operator==(const StatBlockTemplate&) const = default;
  // None when the template has no field of that key.
  const StatBlockField* field(const QString& key) const;
};

}  // namespace tellwick::quick_insert
