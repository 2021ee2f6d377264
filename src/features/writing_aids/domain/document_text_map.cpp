/*
 * Flattens a document into one string and leads an offset in that string back to its node.
 * Building appends text and node entries in document order, so the entries are sorted by start,
 * which the binary search in the lookup depends on.
 */
#include "features/writing_aids/domain/document_text_map.h"

#include <algorithm>

#include "brava_editor/core/document.h"

namespace tellwick::writing_aids {

DocumentTextMap DocumentTextMap::build(const editor::MutableDocument& document, const QString& separator) {
  DocumentTextMap map;
  // One pass for the size, so a long book is copied into the text once.
  qsizetype total = 0;
  // Counts a separator after the last node too, one more than is written; the sum serves to
  // reserve space.
  for (const editor::NodePtr& node : document) {
    if (const auto* text = dynamic_cast<const editor::TextNode*>(node.get())) total += text->text().length();
    total += separator.size();
  }
  map.text_.reserve(total);
  map.nodes_.reserve(static_cast<std::size_t>(document.nodeCount()));
  const int count = document.nodeCount();
  int index = 0;
  for (const editor::NodePtr& node : document) {
    if (const auto* text = dynamic_cast<const editor::TextNode*>(node.get())) {
      const QString& content = text->text().textWithPlaceholders();
      // Recorded before the text is appended, while the size is still this node's start.
      map.nodes_.push_back({node->id(), static_cast<int>(map.text_.size()), static_cast<int>(content.size()), node});
      map.text_ += content;
    }
    // Nodes "ab", an image and "cd" give "ab", four line breaks and "cd", which starts at 6.
    if (++index < count) map.text_ += separator;
  }
  return map;
}

const DocumentTextMap::NodeStart* DocumentTextMap::nodeAt(int offset) const {
  if (offset < 0 || nodes_.empty()) return nullptr;
  // The last node starting at or before the offset.
  auto after = std::upper_bound(nodes_.begin(), nodes_.end(), offset,
                                [](int value, const NodeStart& node) { return value < node.start; });
  if (after == nodes_.begin()) return nullptr;
  const NodeStart& node = *(after - 1);
  // In that example offset 7 is unit 1 of "cd", but offset 3 finds "ab", whose end is 2, and gives
  // null. An empty node holds no offset.
  return offset < node.start + node.length ? &node : nullptr;
}

std::optional<GrammarNodePosition> DocumentTextMap::locate(int offset) const {
  const NodeStart* node = nodeAt(offset);
  if (!node) return std::nullopt;
  return GrammarNodePosition{node->nodeId, offset - node->start};
}

}  // namespace tellwick::writing_aids
