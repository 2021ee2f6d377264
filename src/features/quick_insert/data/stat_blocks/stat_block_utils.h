#pragma once

// The built-in stat-block templates, one per game system, and the labels of
// stat-block data keys.

#include <QString>
#include <QStringList>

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
// The system's ability labels in stat-block order; none for systems without ability scores.
QStringList abilityLabels(StatBlockSystem system);

}  // namespace tellwick::quick_insert
