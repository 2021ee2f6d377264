#include "brava_editor/default_editor/common_editor_operations.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/editor_exception.h"

namespace tellwick::editor {

std::optional<DocumentPosition> CommonEditorOperations::getDocumentPositionAfterExpandedDeletion(
    const MutableDocument& document, const DocumentSelection& selection) {
  if (selection.isCollapsed()) return std::nullopt;
  const NodePtr baseNode = document.getNode(selection.base());
  if (!baseNode) {
    throw EditorException(QStringLiteral("Failed to _getDocumentPositionAfterDeletion because the base node no longer exists."));
  }
  const NodePtr extentNode = document.getNode(selection.extent());
  if (!extentNode) {
    throw EditorException(
        QStringLiteral("Failed to _getDocumentPositionAfterDeletion because the extent node no longer exists."));
  }
  const bool downstream = selection.hasDownstreamAffinity(document);
  const DocumentPosition& upstream = downstream ? selection.base() : selection.extent();
  const DocumentPosition& downstreamEnd = downstream ? selection.extent() : selection.base();
  const NodePtr& upstreamNode = downstream ? baseNode : extentNode;
  const NodePtr& downstreamNode = downstream ? extentNode : baseNode;

  if (upstreamNode->id() == downstreamNode->id()) {
    const auto* a = upstream.nodePositionAs<TextNodePosition>();
    const auto* b = downstreamEnd.nodePositionAs<TextNodePosition>();
    if (!a || !b) return DocumentPosition::text(baseNode->id(), 0);
    return DocumentPosition::text(baseNode->id(), std::min(a->offset(), b->offset()));
  }
  const bool fromBeginning = upstream.nodePosition()->isEquivalentTo(*upstreamNode->beginningPosition());
  const bool toEnd = downstreamEnd.nodePosition()->isEquivalentTo(*downstreamNode->endPosition());
  if (fromBeginning && toEnd) {
    NodePtr target;
    if (upstreamNode->isDeletable()) target = upstreamNode;
    else if (downstreamNode->isDeletable()) target = downstreamNode;
    else {
      for (const auto& node : document.getNodesInside(upstream, downstreamEnd)) {
        if (node->isDeletable()) {
          target = node;
          break;
        }
      }
    }
    if (!target) return std::nullopt;
    return DocumentPosition::text(target->id(), 0);
  }
  if (fromBeginning) return DocumentPosition(downstreamNode->id(), downstreamNode->beginningPosition());
  return upstream;
}

}  // namespace tellwick::editor
