#include "features/editor/presentation/widgets/dual_dialogue_component.h"

#include "features/editor/domain/entities/dual_dialogue_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr DualDialogueComponentBuilder::createViewModel(const MutableDocument&,
                                                                           const DocumentNode& node) const {
  return customBlockViewModel<DualDialogueNode, DualDialogueComponentViewModel>(
      node, [](const DualDialogueNode& n, DualDialogueComponentViewModel& vm) {
        vm.character1 = n.character1();
        vm.dialogue1 = n.dialogue1();
        vm.character2 = n.character2();
        vm.dialogue2 = n.dialogue2();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor
