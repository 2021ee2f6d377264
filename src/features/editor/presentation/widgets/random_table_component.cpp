#include "features/editor/presentation/widgets/random_table_component.h"

#include "features/editor/domain/entities/random_table_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr RandomTableComponentBuilder::createViewModel(const MutableDocument&,
                                                                          const DocumentNode& node) const {
  return customBlockViewModel<RandomTableNode, RandomTableComponentViewModel>(
      node, [](const RandomTableNode& n, RandomTableComponentViewModel& vm) {
        vm.dieType = n.dieType();
        vm.title = n.title();
        vm.rows = n.rows();
        vm.displayTitle = n.displayTitle();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor
