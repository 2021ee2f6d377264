#pragma once

// The eight verse items of a general project: stanza break, line break,
// centred, right-aligned and indented lines, a dedication, a numbered section
// and the caesura.

#include "brava_editor/core/document.h"
#include "features/quick_insert/domain/entities/quick_insert_item.h"

namespace tellwick::quick_insert {

const QuickInsertItems& poetryItems();

// The "sectionNumber" paragraphs, the one under the caret too.
int countSectionNumbers(const editor::MutableDocument& document);

}  // namespace tellwick::quick_insert
