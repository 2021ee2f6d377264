#pragma once

// The twelve items every project and layout sees: headings, lists, quote,
// rule, page break, two non-printing markers and two typographic characters.

#include <QFuture>

#include "brava_editor/core/list_item_node.h"
#include "features/quick_insert/domain/entities/quick_insert_context.h"
#include "features/quick_insert/domain/entities/quick_insert_item.h"

namespace tellwick::quick_insert {

const QuickInsertItems& universalItems();

// The heading items' one action, for level 1, 2 or 3.
QFuture<void> insertHeading(const QuickInsertContext& context, int level);
// The list items' one action.
QFuture<void> insertListItem(const QuickInsertContext& context, editor::ListItemType type);

}  // namespace tellwick::quick_insert
