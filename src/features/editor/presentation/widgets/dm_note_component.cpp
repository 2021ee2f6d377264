#include "features/editor/presentation/widgets/dm_note_component.h"

#include "features/editor/domain/entities/dm_note_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr DmNoteComponentBuilder::createViewModel(const MutableDocument&,
                                                                     const DocumentNode& node) const {
  return customBlockViewModel<DmNoteNode, DmNoteComponentViewModel>(
      node, [](const DmNoteNode& n, DmNoteComponentViewModel& vm) {
        vm.noteText = n.noteText();
        vm.gmTitle = n.gmTitle();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor
