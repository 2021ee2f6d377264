#include "features/editor/presentation/widgets/stat_block_component.h"

#include "features/editor/domain/entities/stat_block_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr StatBlockComponentBuilder::createViewModel(const MutableDocument&,
                                                                        const DocumentNode& node) const {
  return customBlockViewModel<StatBlockNode, StatBlockComponentViewModel>(
      node, [](const StatBlockNode& n, StatBlockComponentViewModel& vm) {
        vm.system = n.system();
        vm.fields = n.fields();
        vm.name = n.name();
        vm.linkedCharacterId = n.linkedCharacterId();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor
