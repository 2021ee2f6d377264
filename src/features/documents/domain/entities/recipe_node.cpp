/*
 * Copies a recipe as its "name" field, with "Unnamed Recipe" as the fallback.
 */
#include "features/documents/domain/entities/recipe_node.h"

namespace tellwick::editor {

QString RecipeNode::copiedText() const { return field(QStringLiteral("name"), QStringLiteral("Unnamed Recipe")); }

}  // namespace tellwick::editor
