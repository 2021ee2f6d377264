/*
 * Copies a quest as its "name" field, with "Unnamed Quest" as the fallback.
 */
#include "features/documents/domain/entities/quest_node.h"

namespace tellwick::editor {

QString QuestNode::copiedText() const { return field(QStringLiteral("name"), QStringLiteral("Unnamed Quest")); }

}  // namespace tellwick::editor
