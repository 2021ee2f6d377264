#pragma once

#include "brava_editor/core/document_node.h"

namespace tellwick::editor {

enum class ListItemType { ordered, unordered };
QString toString(ListItemType type);

// The numbering style presentation gives ordered items.
enum class OrderedListNumeralStyle { arabic, lowerAlpha, upperAlpha, lowerRoman, upperRoman };
QString toString(OrderedListNumeralStyle style);

// Always ends with "blockType" "listItem", whatever metadata it is given.
class ListItemNode final : public TextNode {
 public:
  ListItemNode(QString id, ListItemType type, SpannedText text, int indent = 0, const MetadataMap& metadata = {});
  static std::shared_ptr<const ListItemNode> ordered(QString id, SpannedText text, int indent = 0);
  static std::shared_ptr<const ListItemNode> unordered(QString id, SpannedText text, int indent = 0);

  ListItemType type() const { return type_; }
  int indent() const { return indent_; }

  struct Changes {
    std::optional<QString> id{};
    std::optional<SpannedText> text{};
    std::optional<int> indent{};
    std::optional<MetadataMap> metadata{};
  };
  std::shared_ptr<const ListItemNode> copyListItemWith(const Changes& changes) const;
  std::shared_ptr<const TextNode> copyTextNodeWith(const TextChanges& changes) const override;

  NodePtr copyWithId(QString newId) const override {
    return std::make_shared<const ListItemNode>(std::move(newId), type_, text(), indent_, copyMetadata());
  }
  QString typeName() const override { return QStringLiteral("ListItemNode"); }
  bool equals(const DocumentNode& other) const override;
  std::size_t hash() const override;

 private:
  ListItemType type_;
  int indent_;
};

class MutableDocument;

// The number an ordered item shows: 0 for an unordered item; else 1 plus the
// ordered items at its indent met walking back over the list items just
// before it. Deeper items are passed over; a shallower item, an unordered
// item at its indent or a node that is not a list item ends the walk.
int computeListItemOrdinalValue(const ListItemNode& item, const MutableDocument& document);

}  // namespace tellwick::editor
