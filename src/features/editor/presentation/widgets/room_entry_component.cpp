#include "features/editor/presentation/widgets/room_entry_component.h"

#include "features/editor/domain/entities/room_entry_node.h"

namespace tellwick::editor {

MutableComponentViewModelPtr RoomEntryComponentBuilder::createViewModel(const MutableDocument&, const DocumentNode& node) const {
  const auto* found = dynamic_cast<const RoomEntryNode*>(&node);
  if (found == nullptr) return nullptr;
  const RoomEntryNode& n = *found;
  auto vm = std::make_shared<RoomEntryComponentViewModel>(n.id(), createdAtOf(node));
  vm->roomName = n.roomName();
  vm->readAloud = n.readAloud();
  vm->description = n.description();
  vm->monsters = n.monsters();
  vm->treasure = n.treasure();
  vm->isCollapsed = n.isCollapsed();
  return vm;
}

}  // namespace tellwick::editor
