#pragma once

// Captions made from field keys, for the entry forms, the block dialogs and
// the module export: "affiliation_type" is "Affiliation Type".

#include <QString>

namespace tellwick::ttrpg {

// A space between a lower-case letter and the capital after it (pairs taken
// left to right, so "aBcD" is "A Bc D"); "_" and "-" become spaces; each
// word's first character upper-cased. Runs of capitals and digits before a
// capital get no space ("HTMLText", "Level2Name"); "a__b" keeps both spaces.
QString ttrpgDisplayLabel(const QString& key);

}  // namespace tellwick::ttrpg
