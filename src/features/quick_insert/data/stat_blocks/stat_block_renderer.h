#pragma once

// The stat-block renderer: the game systems' short names and the body rows
// of a stat block.

#include <QString>
#include <utility>
#include <vector>

class QWidget;

namespace tellwick {
struct ThemeData;
}

namespace tellwick::quick_insert {

// A system's short display name ("pathfinder2e" reads "PF2e"); a name
// without one is returned as it is.
QString systemDisplayName(const QString& system);

// The block's fields as key and text, in stored order.
using StatBlockFieldList = std::vector<std::pair<QString, QString>>;

// The body rows of a stat block for its system, in order; the caller owns
// them and shows no body for none.
std::vector<QWidget*> buildStatBlockBody(const StatBlockFieldList& fields, const QString& system,
                                         const ThemeData& theme);

}  // namespace tellwick::quick_insert
