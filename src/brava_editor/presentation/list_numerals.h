#pragma once

#include "brava_editor/core/list_item_node.h"

#include <QString>

namespace tellwick::editor {

// The numeral of an ordered item's number in a style: bijective base 26
// for the letters (below 1: empty), Roman numerals up to 3999 and decimal
// digits above; a Roman numeral below 1 raises std::invalid_argument.
QString listItemNumeral(int number, OrderedListNumeralStyle style);

}  // namespace tellwick::editor
