#include "features/editor/presentation/widgets/room_entry_component.h"

#include "features/editor/domain/entities/room_entry_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr RoomEntryComponentBuilder::createViewModel(const MutableDocument&,
                                                                        const DocumentNode& node) const {
  return customBlockViewModel<RoomEntryNode, RoomEntryComponentViewModel>(
      node, [](const RoomEntryNode& n, RoomEntryComponentViewModel& vm) {
        vm.roomName = n.roomName();
        vm.readAloud = n.readAloud();
        vm.description = n.description();
        vm.monsters = n.monsters();
        vm.treasure = n.treasure();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor
