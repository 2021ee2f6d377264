/*
 * Gives readers of the document a list of its nodes in which the text still being composed is cut
 * out, while the document itself stays unchanged.
 */
#include "brava_editor/default_editor/document_ime/composition_text.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_node.h"

#include <algorithm>

namespace tellwick::editor {

std::vector<NodePtr> nodesWithoutComposingText(const MutableDocument& document,
                                               const std::optional<DocumentRange>& composingRegion) {
  std::vector<NodePtr> nodes = document.nodes();
  if (!composingRegion || composingRegion->start().nodeId() != composingRegion->end().nodeId()) return nodes;
  const auto* start = composingRegion->start().nodePositionAs<TextNodePosition>();
  const auto* end = composingRegion->end().nodePositionAs<TextNodePosition>();
  const int index = document.getNodeIndexById(composingRegion->start().nodeId());
  if (!start || !end || index < 0) return nodes;
  const auto* text = dynamic_cast<const TextNode*>(nodes[static_cast<std::size_t>(index)].get());
  if (!text) return nodes;
  const int length = text->text().length();
  // The region may run backwards or reach past the text, so its offsets are sorted and clamped: 5
  // and 2 in "abcd" give 2..4 and leave "ab".
  const int from = std::clamp(std::min(start->offset(), end->offset()), 0, length);
  const int to = std::clamp(std::max(start->offset(), end->offset()), from, length);
  if (from == to) return nodes;
  SpannedText kept = text->text();
  kept.removeRange(from, to);
  // Only the local copy of the node list gets the shortened node; the other entries still share
  // the document's nodes.
  nodes[static_cast<std::size_t>(index)] = text->copyTextNodeWith({std::move(kept), std::nullopt});
  return nodes;
}

}  // namespace tellwick::editor
