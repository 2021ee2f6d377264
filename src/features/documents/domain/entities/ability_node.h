#pragma once

#include <set>

#include "features/documents/domain/entities/custom_block_node.h"

namespace tellwick::editor {

// An ability card kept as a field map; its metadata may hold "expandedSections",
// the card sections shown open.
class AbilityNode final : public FieldMapBlockNode {
 public:
  AbilityNode(QString id, BlockFields fields, std::optional<QString> linkedCompendiumId = std::nullopt,
              bool isCollapsed = false, const MetadataMap& metadata = {})
      : FieldMapBlockNode(std::move(id), std::move(fields), std::move(linkedCompendiumId), isCollapsed, metadata) {}

  std::shared_ptr<const AbilityNode> copyWith(const Changes& changes) const {
    return copyFieldMapWith<AbilityNode>(changes);
  }

  QString targetTypes() const { return field(QStringLiteral("target_types")); }
  // "levels" as an integer, 1 when absent or not a number.
  qint64 levels() const;
  // The open sections from the metadata "expandedSections" ("1, 3"); {0} when
  // it is absent, empty or not a text. A piece that is no number counts as 0.
  std::set<qint64> expandedSections() const;

  NodePtr copyWithId(QString newId) const override {
    return std::make_shared<const AbilityNode>(std::move(newId), fields(), linkedCompendiumId(), isCollapsed(), copyMetadata());
  }
  QString typeName() const override { return QStringLiteral("AbilityNode"); }

 protected:
  QString copiedText() const override;
};

}  // namespace tellwick::editor
