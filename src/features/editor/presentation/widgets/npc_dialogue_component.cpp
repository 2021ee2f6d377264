#include "features/editor/presentation/widgets/npc_dialogue_component.h"

#include "features/editor/domain/entities/npc_dialogue_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr NpcDialogueComponentBuilder::createViewModel(const MutableDocument&,
                                                                          const DocumentNode& node) const {
  return customBlockViewModel<NpcDialogueNode, NpcDialogueComponentViewModel>(
      node, [](const NpcDialogueNode& n, NpcDialogueComponentViewModel& vm) {
        vm.npcName = n.npcName();
        vm.dialogueText = n.dialogueText();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor
