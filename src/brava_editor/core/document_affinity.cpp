/*
 * Orders two places in a document by node index first and, when both lie in one node, by asking
 * that node which position comes first. Affinity is the basic answer, downstream for forward order
 * or equality, and the selection helpers build on it to pick the earlier or later end, collect the
 * covered nodes and test containment. Nothing here keeps state, so each answer holds only for the
 * document as it is during the call.
 */
#include "brava_editor/core/document_affinity.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/editor_exception.h"

namespace tellwick::editor {

namespace {

// Turns the lookup's -1 into an exception, so an absent node can't pass as an index that sorts
// before the first node.
int inspectIndexOf(const MutableDocument& document, const DocumentPosition& position) {
  const int index = document.getNodeIndexById(position.nodeId());
  if (index < 0) throw EditorException(QStringLiteral("No such position in document: ") + position.toString());
  return index;
}

}  // namespace

TextAffinity InspectDocumentAffinity::getAffinityBetween(const MutableDocument& document,
                                                         const DocumentPosition& position1,
                                                         const DocumentPosition& position2) {
  const int i1 = inspectIndexOf(document, position1);
  const int i2 = inspectIndexOf(document, position2);
  // Equal indices mean one node, where only the node can compare its own kind of position.
  // Otherwise offsets don't matter: indices 2 and 5 give downstream, 5 and 2 give upstream.
  if (i1 == i2) {
    return InspectNodeAffinity::getAffinityBetween(*document.getNodeAt(i1), position1.nodePosition(),
                                                   position2.nodePosition());
  }
  return i1 < i2 ? TextAffinity::downstream : TextAffinity::upstream;
}

TextAffinity InspectDocumentAffinity::getAffinityForSelection(const MutableDocument& document,
                                                              const DocumentSelection& selection) {
  return getAffinityBetween(document, selection.base(), selection.extent());
}

TextAffinity InspectDocumentAffinity::getAffinityForRange(const MutableDocument& document, const DocumentRange& range) {
  return getAffinityBetween(document, range.start(), range.end());
}

// Uses each node's beginning, so different nodes compare by index alone and a node compared with
// itself gives downstream.
TextAffinity InspectDocumentAffinity::getAffinityBetweenNodes(const MutableDocument& document,
                                                              const DocumentNode& node1, const DocumentNode& node2) {
  return getAffinityBetween(document, DocumentPosition(node1.id(), node1.beginningPosition()),
                            DocumentPosition(node2.id(), node2.beginningPosition()));
}

TextAffinity InspectNodeAffinity::getAffinityBetween(const DocumentNode& node, const NodePositionPtr& base,
                                                     const NodePositionPtr& extent) {
  // Compares the node's pick with base, so equal positions count as downstream. With base at text
  // offset 7 and extent at 3, the node picks 3, which isn't base, hence upstream.
  return samePosition(node.selectUpstreamPosition(base, extent), base) ? TextAffinity::downstream
                                                                       : TextAffinity::upstream;
}

DocumentPosition InspectDocumentSelection::selectUpstreamPosition(const MutableDocument& document,
                                                                  const DocumentPosition& position1,
                                                                  const DocumentPosition& position2) {
  if (position1.nodeId() != position2.nodeId()) {
    return InspectDocumentAffinity::getAffinityBetween(document, position1, position2) == TextAffinity::downstream
               ? position1
               : position2;
  }
  const NodePtr node = document.getNodeById(position1.nodeId());
  // Both positions carry the same id here, so one check covers both. The branch above gets the
  // same failure from the index lookup.
  if (!node) throw EditorException(QStringLiteral("No such position in document: ") + position1.toString());
  return samePosition(node->selectUpstreamPosition(position1.nodePosition(), position2.nodePosition()),
                      position1.nodePosition())
             ? position1
             : position2;
}

DocumentPosition InspectDocumentSelection::selectDownstreamPosition(const MutableDocument& document,
                                                                    const DocumentPosition& position1,
                                                                    const DocumentPosition& position2) {
  // Equal positions make the upstream pick equal position1, so position2 is returned, which has
  // the same value.
  return selectUpstreamPosition(document, position1, position2) == position1 ? position2 : position1;
}

std::vector<NodePtr> InspectDocumentSelection::getNodesInContentOrder(const MutableDocument& document,
                                                                      const DocumentSelection& selection) {
  // A selection may run backwards, with its extent before its base, so the earlier end is found
  // first and the other end becomes the last.
  const DocumentPosition first = selectUpstreamPosition(document, selection.base(), selection.extent());
  const DocumentPosition last = first == selection.base() ? selection.extent() : selection.base();
  return document.getNodesInside(first, last);
}

bool InspectDocumentSelection::doesSelectionContainPosition(const MutableDocument& document,
                                                            const DocumentSelection& selection,
                                                            const DocumentPosition& position) {
  // Returns before any lookup, so a collapsed selection gives false even if its node is absent.
  if (selection.isCollapsed()) return false;
  const bool downstream = selection.hasDownstreamAffinity(document);
  const DocumentPosition& first = downstream ? selection.base() : selection.extent();
  const DocumentPosition& last = downstream ? selection.extent() : selection.base();
  // Equality counts as downstream, which is what includes both edges. With base in node 4, extent
  // in node 1 and the position in node 2, first is node 1 and last is node 4, and both tests hold.
  return InspectDocumentAffinity::getAffinityBetween(document, first, position) == TextAffinity::downstream &&
         InspectDocumentAffinity::getAffinityBetween(document, position, last) == TextAffinity::downstream;
}

}  // namespace tellwick::editor
