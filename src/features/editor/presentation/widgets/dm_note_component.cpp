#include "features/editor/presentation/widgets/dm_note_component.h"

#include "features/editor/domain/entities/dm_note_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr DmNoteComponentBuilder::createViewModel(const MutableDocument&, const DocumentNode& node) const {
  const auto* found = dynamic_cast<const DmNoteNode*>(&node);
  if (found == nullptr) return nullptr;
  const DmNoteNode& n = *found;
  auto vm = std::make_shared<DmNoteComponentViewModel>(n.id(), createdAtOf(node));
  vm->noteText = n.noteText();
  vm->gmTitle = n.gmTitle();
  vm->isCollapsed = n.isCollapsed();
  return vm;
}

}  // namespace tellwick::editor
