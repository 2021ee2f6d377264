#include "features/editor/presentation/widgets/ability_component.h"

#include "features/editor/domain/entities/ability_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr AbilityComponentBuilder::createViewModel(const MutableDocument&,
                                                                      const DocumentNode& node) const {
  return customBlockViewModel<AbilityNode, AbilityComponentViewModel>(
      node, [](const AbilityNode& n, AbilityComponentViewModel& vm) {
        vm.fields = n.fields();
        vm.name = n.field(QStringLiteral("name"), QStringLiteral("Unnamed Ability"));
        vm.effect = n.field(QStringLiteral("effect"));
        vm.levels = n.levels();
        vm.usageType = n.field(QStringLiteral("usage_type"));
        vm.speedType = n.field(QStringLiteral("speed_type"));
        vm.targetTypes = n.targetTypes();
        vm.expandedSections = n.expandedSections();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor
