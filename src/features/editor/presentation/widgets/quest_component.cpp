#include "features/editor/presentation/widgets/quest_component.h"

#include "features/editor/domain/entities/quest_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr QuestComponentBuilder::createViewModel(const MutableDocument&, const DocumentNode& node) const {
  const auto* found = dynamic_cast<const QuestNode*>(&node);
  if (found == nullptr) return nullptr;
  const QuestNode& n = *found;
  auto vm = std::make_shared<QuestComponentViewModel>(n.id(), createdAtOf(node));
  vm->fields = n.fields();
  vm->name = n.field(QStringLiteral("name"), QStringLiteral("Unnamed Quest"));
  vm->questType = n.field(QStringLiteral("quest_type"), QStringLiteral("side"));
  vm->description = n.field(QStringLiteral("description"));
  vm->tasks = n.tasks();
  vm->rewardsUpgradePoints = n.rewardsUpgradePoints();
  vm->rewardsCurrency = n.rewardsCurrency();
  vm->sourceNpc = n.sourceNpc();
  vm->isCollapsed = n.isCollapsed();
  return vm;
}

}  // namespace tellwick::editor
