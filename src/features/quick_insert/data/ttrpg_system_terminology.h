#pragma once

// Each game system's words for the game master, notes, checks and
// encounters, and the skills the skill-check dialog suggests. The tabletop
// items "skill_check", "dm_note" and "encounter" are shown and searched
// under these names.

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "features/quick_insert/domain/entities/stat_block_template.h"

namespace tellwick::quick_insert {

QString gmTitle(StatBlockSystem system);
// "DM Note".
QString dmNoteLabel(StatBlockSystem system);
// "Designer note for the DM".
QString dmNoteDescription(StatBlockSystem system);
// "DM Note: ".
QString gmNotePrefix(StatBlockSystem system);
QString skillCheckLabel(StatBlockSystem system);
QString skillCheckDescription(StatBlockSystem system);
QString encounterLabel(StatBlockSystem system);
QString encounterDescription(StatBlockSystem system);
// "Encounter: [Difficulty]", the heading the encounter insert writes.
QString encounterHeading(StatBlockSystem system);
const QStringList& skillCheckOptions(StatBlockSystem system);
// The offsets of "[Difficulty]" in the encounter heading, end exclusive.
std::pair<int, int> encounterSelectionRange(StatBlockSystem system);

// The item's own texts without a system or for any other item.
QString resolveItemLabel(const QString& itemId, const QString& label, std::optional<StatBlockSystem> system);
QString resolveItemDescription(const QString& itemId, const QString& description,
                               std::optional<StatBlockSystem> system);

}  // namespace tellwick::quick_insert
