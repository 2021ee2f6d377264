#include "features/editor/presentation/widgets/npc_dialogue_component.h"

#include "features/editor/domain/entities/npc_dialogue_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr NpcDialogueComponentBuilder::createViewModel(const MutableDocument&, const DocumentNode& node) const {
  const auto* found = dynamic_cast<const NpcDialogueNode*>(&node);
  if (found == nullptr) return nullptr;
  const NpcDialogueNode& n = *found;
  auto vm = std::make_shared<NpcDialogueComponentViewModel>(n.id(), createdAtOf(node));
  vm->npcName = n.npcName();
  vm->dialogueText = n.dialogueText();
  vm->isCollapsed = n.isCollapsed();
  return vm;
}

}  // namespace tellwick::editor
