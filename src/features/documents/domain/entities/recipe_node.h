/*
 * Wraps the base class's field map with readers for crafting values, each tied to a fixed key. No
 * data is stored in this class, so a copy passes on the base's fields, link, collapsed flag and
 * metadata.
 */
#pragma once

#include "features/documents/domain/entities/custom_block_node.h"

namespace tellwick::editor {

// A crafting recipe card kept as a field map.
class RecipeNode final : public FieldMapBlockNode {
 public:
  RecipeNode(QString id, BlockFields fields, std::optional<QString> linkedCompendiumId = std::nullopt,
             bool isCollapsed = false, const MetadataMap& metadata = {})
      : FieldMapBlockNode(std::move(id), std::move(fields), std::move(linkedCompendiumId), isCollapsed, metadata) {}

  std::shared_ptr<const RecipeNode> copyWith(const Changes& changes) const {
    return copyFieldMapWith<RecipeNode>(changes);
  }

  QString craftingTime() const { return field(QStringLiteral("crafting_time")); }
  // The fallback is the text "1", not a number; callers that calculate with the quantity must
  // convert it.
  QString outputQuantity() const { return field(QStringLiteral("output_quantity"), QStringLiteral("1")); }
  QString category() const { return field(QStringLiteral("category")); }

  NodePtr copyWithId(QString newId) const override {
    return std::make_shared<const RecipeNode>(std::move(newId), fields(), linkedCompendiumId(), isCollapsed(), copyMetadata());
  }
  QString typeName() const override { return QStringLiteral("RecipeNode"); }

 protected:
  QString copiedText() const override;
};

}  // namespace tellwick::editor
