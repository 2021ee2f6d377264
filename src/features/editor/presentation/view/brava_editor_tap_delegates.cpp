/*
 * Resolves a layout point to a document position, looks up the node there and picks the card kind
 * from the node's dynamic type.
 */
#include "features/editor/presentation/view/brava_editor_tap_delegates.h"

#include "features/documents/domain/entities/custom_block_node.h"
#include "features/documents/domain/entities/document_separator_node.h"
#include "features/documents/domain/entities/stat_block_node.h"

namespace tellwick::editor {

std::optional<CardTapTarget> cardDoubleTapTarget(const MutableDocument& document, const DocumentLayout& layout,
                                                 const QPointF& layoutPoint) {
  const auto position = layout.getDocumentPositionNearestToOffset(layoutPoint);
  if (!position) return std::nullopt;
  const NodePtr node = document.getNodeById(position->nodeId());
  // The layout and the document are asked separately, so an id the document doesn't hold ends as
  // no target.
  if (!node) return std::nullopt;
  // Must precede the custom block test, which would also match a stat block and return blockNode.
  if (dynamic_cast<const StatBlockNode*>(node.get())) return CardTapTarget{node->id(), CardTapKind::statBlock};
  // Every app block node is a custom block; the separator has no editor.
  if (dynamic_cast<const CustomBlockNode*>(node.get()) && !dynamic_cast<const DocumentSeparatorNode*>(node.get()))
    return CardTapTarget{node->id(), CardTapKind::blockNode};
  return std::nullopt;
}

}  // namespace tellwick::editor
