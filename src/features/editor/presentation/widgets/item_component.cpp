#include "features/editor/presentation/widgets/item_component.h"

#include "features/editor/domain/entities/item_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr ItemComponentBuilder::createViewModel(const MutableDocument&,
                                                                   const DocumentNode& node) const {
  return customBlockViewModel<ItemNode, ItemComponentViewModel>(
      node, [](const ItemNode& n, ItemComponentViewModel& vm) {
        vm.fields = n.fields();
        vm.name = n.field(QStringLiteral("name"), QStringLiteral("Unnamed Item"));
        vm.rarity = n.field(QStringLiteral("rarity"));
        vm.itemType = n.field(QStringLiteral("item_type"));
        vm.description = n.field(QStringLiteral("description"));
        vm.flavorText = n.flavorText();
        vm.value = n.value();
        vm.weight = n.weight();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor
