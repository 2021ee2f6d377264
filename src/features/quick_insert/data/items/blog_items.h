#pragma once

// The seven web-article items of a general project: callout box, pull quote,
// code block, image with caption, embed, table-of-contents marker and
// call-to-action button. Placeholders only: nothing is fetched or resolved.

#include "features/quick_insert/domain/entities/quick_insert_item.h"

namespace tellwick::quick_insert {

const QuickInsertItems& blogItems();

}  // namespace tellwick::quick_insert
