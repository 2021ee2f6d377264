#include "features/editor/presentation/widgets/dual_dialogue_component.h"

#include "features/editor/domain/entities/dual_dialogue_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr DualDialogueComponentBuilder::createViewModel(const MutableDocument&, const DocumentNode& node) const {
  const auto* found = dynamic_cast<const DualDialogueNode*>(&node);
  if (found == nullptr) return nullptr;
  const DualDialogueNode& n = *found;
  auto vm = std::make_shared<DualDialogueComponentViewModel>(n.id(), createdAtOf(node));
  vm->character1 = n.character1();
  vm->dialogue1 = n.dialogue1();
  vm->character2 = n.character2();
  vm->dialogue2 = n.dialogue2();
  vm->isCollapsed = n.isCollapsed();
  return vm;
}

}  // namespace tellwick::editor
