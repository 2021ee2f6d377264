/*
 * Reads quest values out of the field map held by the base class, under fixed snake_case keys.
 * Since the class stores nothing itself, its copies need only hand on what the base keeps, and
 * equality and hashing come from the base.
 */
#pragma once

#include "features/documents/domain/entities/custom_block_node.h"

namespace tellwick::editor {

// A quest card kept as a field map.
class QuestNode final : public FieldMapBlockNode {
 public:
  QuestNode(QString id, BlockFields fields, std::optional<QString> linkedCompendiumId = std::nullopt,
            bool isCollapsed = false, const MetadataMap& metadata = {})
      : FieldMapBlockNode(std::move(id), std::move(fields), std::move(linkedCompendiumId), isCollapsed, metadata) {}

  std::shared_ptr<const QuestNode> copyWith(const Changes& changes) const {
    // Naming QuestNode as the template argument makes the result a QuestNode, not just a field map
    // block.
    return copyFieldMapWith<QuestNode>(changes);
  }

  QString sourceNpc() const { return field(QStringLiteral("source_npc")); }
  QString rewardsCurrency() const { return field(QStringLiteral("rewards_currency")); }
  QString rewardsUpgradePoints() const { return field(QStringLiteral("rewards_upgrade_points")); }
  QString tasks() const { return field(QStringLiteral("tasks")); }

  NodePtr copyWithId(QString newId) const override {
    return std::make_shared<const QuestNode>(std::move(newId), fields(), linkedCompendiumId(), isCollapsed(), copyMetadata());
  }
  QString typeName() const override { return QStringLiteral("QuestNode"); }

 protected:
  QString copiedText() const override;
};

}  // namespace tellwick::editor
