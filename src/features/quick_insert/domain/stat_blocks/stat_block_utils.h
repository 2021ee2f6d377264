#pragma once

// The built-in stat-block templates, one per game system, and the labels of
// stat-block data keys.

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

#include "features/quick_insert/domain/entities/stat_block_template.h"

namespace tellwick::quick_insert {

// Twelve templates, the Quests of Brightmoor one first; the dialog lists them in this order.
const std::vector<StatBlockTemplate>& statBlockTemplates();
// None when the table has no template for the system.
const StatBlockTemplate* templateForSystem(StatBlockSystem system);
// The label of a data key: "ac" reads "AC"; a key the table lacks gets a
// blank between each lower-case letter and an upper-case one after it
// ("shipTonnage" reads "ship Tonnage").
QString fieldLabel(const QString& key);
// An ability-score value read back: pieces split at ", ", each piece at
// blanks; a piece of a label and at least one more part gives (label, the
// other parts joined by one blank), so "STR 14 (+2), DEX" gives STR "14 (+2)".
std::vector<std::pair<QString, QString>> parseAbilityScores(const QString& value);
// The system's ability labels in stat-block order; none for systems without ability scores.
QStringList abilityLabels(StatBlockSystem system);

}  // namespace tellwick::quick_insert
