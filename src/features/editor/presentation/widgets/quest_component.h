#pragma once

#include "features/editor/presentation/widgets/block_card.h"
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
  LayoutComponentPtr createComponent(const SingleColumnDocumentComponentContext& context,
                                     const SingleColumnLayoutComponentViewModel& viewModel) const override;
};

// The quest type's colours, compared in lower case.
CardRoleColors questTypeColors(const ColorScheme& scheme, const QString& questType);
// The task texts of a stored task list: the non-empty descriptions, in
// order; nothing at all for a text that is not a list of objects.
QStringList parseQuestTasks(const QString& tasks);
// "Rewards: 3 UP, 50 currency"; empty when both are empty or "0".
QString questRewardsLine(const QString& upgradePoints, const QString& currency);

}  // namespace tellwick::editor
