/*
 * Adds a list kind and an indent to a text block and works out the number of an ordered item.
 * Nodes are handed out as shared const, so a change builds a new node through copyListItemWith.
 * Ordinals are not stored but derived from the preceding nodes, so inserting or removing an item
 * leaves no stale numbers in its neighbours.
 */
#include "brava_editor/core/list_item_node.h"

#include "brava_editor/core/document.h"

namespace tellwick::editor {

QString toString(ListItemType type) {
  return type == ListItemType::ordered ? QStringLiteral("ListItemType.ordered") : QStringLiteral("ListItemType.unordered");
}

QString toString(OrderedListNumeralStyle style) {
  switch (style) {
    case OrderedListNumeralStyle::arabic: return QStringLiteral("OrderedListNumeralStyle.arabic");
    case OrderedListNumeralStyle::lowerAlpha: return QStringLiteral("OrderedListNumeralStyle.lowerAlpha");
    case OrderedListNumeralStyle::upperAlpha: return QStringLiteral("OrderedListNumeralStyle.upperAlpha");
    case OrderedListNumeralStyle::lowerRoman: return QStringLiteral("OrderedListNumeralStyle.lowerRoman");
    case OrderedListNumeralStyle::upperRoman: return QStringLiteral("OrderedListNumeralStyle.upperRoman");
  }
  // Reached by a value that matches no case above; the result is a null string.
  return {};
}

ListItemNode::ListItemNode(QString id, ListItemType type, SpannedText text, int indent, const MetadataMap& metadata)
    : TextNode(std::move(id), std::move(text), metadata), type_(type), indent_(indent) {
  initAddToMetadata({{QStringLiteral("blockType"), NamedTextAttribution::make(QStringLiteral("listItem"))}});
}

std::shared_ptr<const ListItemNode> ListItemNode::ordered(QString id, SpannedText text, int indent) {
  return std::make_shared<const ListItemNode>(std::move(id), ListItemType::ordered, std::move(text), indent);
}

std::shared_ptr<const ListItemNode> ListItemNode::unordered(QString id, SpannedText text, int indent) {
  return std::make_shared<const ListItemNode>(std::move(id), ListItemType::unordered, std::move(text), indent);
}

std::shared_ptr<const ListItemNode> ListItemNode::copyListItemWith(const Changes& changes) const {
  return std::make_shared<const ListItemNode>(changes.id.value_or(id()), type_, changes.text.value_or(text()),
                                              changes.indent.value_or(indent_),
                                              changes.metadata ? *changes.metadata : copyMetadata());
}

// Returns a list item, so a text change made through the TextNode interface keeps kind and indent;
// the empty fields keep this item's id and metadata.
std::shared_ptr<const TextNode> ListItemNode::copyTextNodeWith(const TextChanges& changes) const {
  return copyListItemWith({.id = std::nullopt, .text = changes.text, .indent = std::nullopt, .metadata = std::nullopt});
}

bool ListItemNode::equals(const DocumentNode& other) const {
  // The cast below relies on the base comparison having turned away nodes of another type.
  if (!TextNode::equals(other)) return false;
  const auto& o = static_cast<const ListItemNode&>(other);
  return o.type_ == type_ && o.indent_ == indent_;
}

std::size_t ListItemNode::hash() const {
  return (TextNode::hash() * 31 + static_cast<std::size_t>(indent_)) * 3 + (type_ == ListItemType::ordered ? 1 : 2);
}

// Walks back from the item and counts ordered items at its own indent. With ordered items at
// indents 0, 1, 1, 0, the last one skips both deeper items, counts the first and gets 2. An
// unordered item gets 0. The cost grows with the length of the list before the item.
int computeListItemOrdinalValue(const ListItemNode& item, const MutableDocument& document) {
  if (item.type() != ListItemType::ordered) return 0;
  int count = 1;
  for (NodePtr node = document.getNodeBeforeById(item.id()); node; node = document.getNodeBeforeById(node->id())) {
    const auto* before = dynamic_cast<const ListItemNode*>(node.get());
    // A shallower item is the parent level, so numbering starts afresh beneath it; a block that is
    // no list item ends the list.
    if (!before || before->indent() < item.indent()) break;
    if (before->indent() == item.indent()) {
      // Only an unordered item at the same indent ends the run; deeper ones of either kind are
      // passed over.
      if (before->type() == ListItemType::unordered) break;
      ++count;
    }
  }
  return count;
}

}  // namespace tellwick::editor
