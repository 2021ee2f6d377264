#pragma once

#include "features/editor/presentation/widgets/custom_block_component.h"

namespace tellwick::editor {

// A quest card's display values; a quest without a type is a side quest.
class QuestComponentViewModel final : public CustomBlockComponentViewModel<QuestComponentViewModel> {
 public:
  QuestComponentViewModel(QString nodeId, std::optional<QDateTime> createdAt)
      : CustomBlockComponentViewModel(std::move(nodeId), std::move(createdAt)) {}

  BlockFields fields{};
  QString name{};
  QString questType{};
  QString description{};
  QString tasks{};
  QString rewardsUpgradePoints{};
  QString rewardsCurrency{};
  QString sourceNpc{};
  bool isCollapsed = false;

  QString typeName() const override { return QStringLiteral("QuestComponentViewModel"); }
  auto compared() const {
    return std::tie(fields, name, questType, description, tasks, rewardsUpgradePoints, rewardsCurrency, sourceNpc,
                    isCollapsed);
  }
};

class QuestComponentBuilder final : public CustomBlockComponentBuilder {
 public:
  using CustomBlockComponentBuilder::CustomBlockComponentBuilder;
  MutableComponentViewModelPtr createViewModel(const MutableDocument& document,
                                               const DocumentNode& node) const override;
};

}  // namespace tellwick::editor
