#pragma once

// How the ability form reads and writes its stored values: the level count,
// per-level lists padded or cut to the level count, chip lists with their
// older single-text shapes, costs and requirements. Pure functions over the
// field map, so every input reads the same way.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/json/json.h"

namespace tellwick::ttrpg {

// The level count: the stored integer (a decimal's whole part), or the
// stored text read as one, when at least 1; else 1.
int abilityLevels(const Json* value);
// N integers: each element's integer reading, 0 when it has none; zeros
// appended or the rest cut.
std::vector<qint64> abilityIntList(const Json* value, int levels);
// N maps: copies of map elements, {} for anything else; padded or cut.
std::vector<Json> abilityMapList(const Json* value, int levels);
// An integer as shown: nothing for 0, absent or unreadable values.
QString abilityNumberText(const Json* value);
// The integer of a typed text, 0 for an empty or unreadable one.
qint64 abilityTypedInt(const QString& text);

enum class AbilityLegacy { none, usageType, speedType };
// The stored list, a single text as a list of one (translated by the key's
// older table), or no values. Non-text elements are kept as they are.
std::vector<Json> abilityChipList(const Json* value, AbilityLegacy legacy);
// The list with `choice` added at the end or its first occurrence removed;
// every other element stays in its place.
Json abilityToggledChip(std::vector<Json> list, const QString& choice, bool selected);
bool abilityChipSelected(const std::vector<Json>& list, const QString& choice);

// False for absent, null, "", [] and {}; true for anything else (0 too).
bool abilityHasValue(const Json* value);
// A text that is a whole JSON object gives it; anything else none.
std::optional<Json> abilityParseObject(const QString& text);

struct AbilityCostRow {
  QString resource;  // empty while none is chosen or named
  qint64 amount = 0;
  bool custom = false;
};
inline bool operator==(const AbilityCostRow& a, const AbilityCostRow& b) {
  return a.resource == b.resource && a.amount == b.amount && a.custom == b.custom;
}
extern const QStringList kAbilityResources;  // the four named resources
// The rows of one level's map, in its order.
std::vector<AbilityCostRow> abilityCostRows(const Json& levelMap);
// The level's map: unnamed rows left out, a repeated name keeping its first
// place with the later amount.
Json abilityCostMap(const std::vector<AbilityCostRow>& rows);

// The first requirements map's list under `key` ("skill_requirements" or
// "prerequisite_abilities"), its non-map elements as {}.
std::vector<Json> abilityRequirementList(const Json* requirementOptions, const char* key);
// null when both lists are empty, else a list of one map holding the
// non-empty lists.
Json abilityRequirementValue(const std::vector<Json>& skills, const std::vector<Json>& prerequisites);

extern const QStringList kTtrpgSkills;  // the 18 skills, in order

}  // namespace tellwick::ttrpg
