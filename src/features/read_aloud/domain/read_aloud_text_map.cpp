/*
 * Flattens a document into one string and translates offsets both ways. build records where each
 * node's text begins, offsetOf goes from a caret to the string, and nodeRanges goes from a spoken
 * range back to the nodes. Entries stand in document order with rising starts, which the binary
 * search relies on. The map is a snapshot, so changed text needs a new build.
 */
#include "features/read_aloud/domain/read_aloud_text_map.h"

#include <algorithm>

#include "brava_editor/core/document_node.h"

namespace tellwick::read_aloud {

using editor::NodePtr;
using editor::TextNode;
using editor::TextNodePosition;

ReadAloudTextMap ReadAloudTextMap::build(const MutableDocument& document) {
  ReadAloudTextMap map;
  for (const NodePtr& node : document.nodes()) {
    const auto* text = dynamic_cast<const TextNode*>(node.get());
    if (!text || text->text().isEmpty()) continue;
    // The break goes in before the start is recorded, so it belongs to no entry: "ab" and "cd"
    // give starts 0 and 3.
    if (!map.entries_.empty()) map.text_ += QLatin1Char('\n');
    const QString& piece = text->text().textWithPlaceholders();
    map.entries_.push_back({text->id(), static_cast<int>(map.text_.size()), static_cast<int>(piece.size())});
    map.text_ += piece;
  }
  return map;
}

int ReadAloudTextMap::offsetOf(const DocumentPosition& position, const MutableDocument& document) const {
  const int index = document.getNodeIndexById(position.nodeId());
  if (index < 0) return 0;
  for (const Entry& entry : entries_) {
    if (entry.nodeId == position.nodeId()) {
      const auto* at = position.nodePositionAs<TextNodePosition>();
      return entry.start + std::clamp(at ? at->offset() : 0, 0, entry.length);
    }
  }
  // Not a node of the text: the first text node after it.
  for (const Entry& entry : entries_) {
    if (document.getNodeIndexById(entry.nodeId) > index) return entry.start;
  }
  return static_cast<int>(text_.size());
}

std::vector<NodeTextRange> ReadAloudTextMap::nodeRanges(int start, int end) const {
  std::vector<NodeTextRange> out;
  // The first entry that ends after `start`, by binary search over the starts.
  auto it = std::upper_bound(entries_.begin(), entries_.end(), start,
                             [](int offset, const Entry& entry) { return offset < entry.start; });
  if (it != entries_.begin()) --it;
  for (; it != entries_.end() && it->start < end; ++it) {
    const int from = std::max(start, it->start) - it->start;
    const int to = std::min(end, it->start + it->length) - it->start;
    // With "ab" and "cd" the range [2, 5) covers only the break in the first node, 2 to 2, which
    // is dropped, and 0 to 2 in the second.
    if (to > from) out.push_back({it->nodeId, from, to});
  }
  return out;
}

}  // namespace tellwick::read_aloud
