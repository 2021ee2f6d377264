#include "features/editor/presentation/widgets/quest_component.h"

#include "features/editor/domain/entities/quest_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr QuestComponentBuilder::createViewModel(const MutableDocument&,
                                                                    const DocumentNode& node) const {
  return customBlockViewModel<QuestNode, QuestComponentViewModel>(
      node, [](const QuestNode& n, QuestComponentViewModel& vm) {
        vm.fields = n.fields();
        vm.name = n.field(QStringLiteral("name"), QStringLiteral("Unnamed Quest"));
        vm.questType = n.field(QStringLiteral("quest_type"), QStringLiteral("side"));
        vm.description = n.field(QStringLiteral("description"));
        vm.tasks = n.tasks();
        vm.rewardsUpgradePoints = n.rewardsUpgradePoints();
        vm.rewardsCurrency = n.rewardsCurrency();
        vm.sourceNpc = n.sourceNpc();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor
