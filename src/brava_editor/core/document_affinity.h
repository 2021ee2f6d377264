#pragma once

// The rules that order positions in a document. Every operation that meets a
// position whose node is not in the document fails with
// "No such position in document: <position>" and changes nothing.

#include "brava_editor/core/document_selection.h"

#include <vector>

namespace tellwick::editor {

class DocumentNode;
class MutableDocument;
using NodePtr = std::shared_ptr<const DocumentNode>;

struct InspectDocumentAffinity {
  // Downstream when position1 lies before position2 or at the same place.
  static TextAffinity getAffinityBetween(const MutableDocument& document, const DocumentPosition& position1,
                                         const DocumentPosition& position2);
  static TextAffinity getAffinityForSelection(const MutableDocument& document, const DocumentSelection& selection);
  static TextAffinity getAffinityForRange(const MutableDocument& document, const DocumentRange& range);
  static TextAffinity getAffinityBetweenNodes(const MutableDocument& document, const DocumentNode& node1,
                                              const DocumentNode& node2);
};

struct InspectNodeAffinity {
  static TextAffinity getAffinityBetween(const DocumentNode& node, const NodePositionPtr& base,
                                         const NodePositionPtr& extent);
};

struct InspectDocumentSelection {
  static DocumentPosition selectUpstreamPosition(const MutableDocument& document, const DocumentPosition& position1,
                                                 const DocumentPosition& position2);
  static DocumentPosition selectDownstreamPosition(const MutableDocument& document, const DocumentPosition& position1,
                                                   const DocumentPosition& position2);
  static std::vector<NodePtr> getNodesInContentOrder(const MutableDocument& document,
                                                     const DocumentSelection& selection);
  // Both edges count as contained; a collapsed selection contains nothing.
  static bool doesSelectionContainPosition(const MutableDocument& document, const DocumentSelection& selection,
                                           const DocumentPosition& position);
};

}  // namespace tellwick::editor
