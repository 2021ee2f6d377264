/*
 * Copies an item as its "name" field, with "Unnamed Item" as the fallback.
 */
#include "features/documents/domain/entities/item_node.h"

namespace tellwick::editor {

QString ItemNode::copiedText() const { return field(QStringLiteral("name"), QStringLiteral("Unnamed Item")); }

}  // namespace tellwick::editor
