/*
 * Puts named readers over a field map for item cards: the values stay in the base class's map and
 * the accessors look them up by key. The class adds no data members, so it inherits comparison and
 * hashing.
 */
#pragma once

#include "features/documents/domain/entities/custom_block_node.h"

namespace tellwick::editor {

// A game item card kept as a field map.
class ItemNode final : public FieldMapBlockNode {
 public:
  ItemNode(QString id, BlockFields fields, std::optional<QString> linkedCompendiumId = std::nullopt,
           bool isCollapsed = false, const MetadataMap& metadata = {})
      : FieldMapBlockNode(std::move(id), std::move(fields), std::move(linkedCompendiumId), isCollapsed, metadata) {}

  std::shared_ptr<const ItemNode> copyWith(const Changes& changes) const { return copyFieldMapWith<ItemNode>(changes); }

  QString weight() const { return field(QStringLiteral("weight")); }
  QString value() const { return field(QStringLiteral("value")); }
  // The key is spelled with an underscore, unlike the accessor, and must match the key the map was
  // filled with.
  QString flavorText() const { return field(QStringLiteral("flavor_text")); }

  NodePtr copyWithId(QString newId) const override {
    return std::make_shared<const ItemNode>(std::move(newId), fields(), linkedCompendiumId(), isCollapsed(), copyMetadata());
  }
  QString typeName() const override { return QStringLiteral("ItemNode"); }

 protected:
  QString copiedText() const override;
};

}  // namespace tellwick::editor
