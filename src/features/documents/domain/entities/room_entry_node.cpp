/*
 * Implements construction, edited copies and value comparison for location blocks. copyWith merges
 * optional changes with the current values into a new node, while equals and hash work over the
 * same list of members so that equal nodes hash alike.
 */
#include "features/documents/domain/entities/room_entry_node.h"

namespace tellwick::editor {

RoomEntryNode::RoomEntryNode(QString id, QString roomName, QString readAloud, QString description, QString monsters,
                             QString treasure, std::optional<QString> linkedCompendiumId, bool isCollapsed,
                             const MetadataMap& metadata)
    : CustomBlockNode(std::move(id), metadata),
      roomName_(std::move(roomName)),
      readAloud_(std::move(readAloud)),
      description_(std::move(description)),
      monsters_(std::move(monsters)),
      treasure_(std::move(treasure)),
      linkedCompendiumId_(std::move(linkedCompendiumId)),
      isCollapsed_(isCollapsed) {}

std::shared_ptr<const RoomEntryNode> RoomEntryNode::copyWith(const Changes& changes) const {
  // The arguments are positional and several adjacent ones are strings, so their order must follow
  // the constructor: a mix-up would compile and swap, say, monsters with treasure.
  return std::make_shared<const RoomEntryNode>(
      id(), changes.roomName.value_or(roomName_), changes.readAloud.value_or(readAloud_),
      changes.description.value_or(description_), changes.monsters.value_or(monsters_),
      changes.treasure.value_or(treasure_), linkedCompendiumId_, changes.isCollapsed.value_or(isCollapsed_),
      copyMetadata());
}

bool RoomEntryNode::equals(const DocumentNode& other) const {
  if (this == &other) return true;
  // Has to come before the static_cast, which checks nothing itself.
  if (!sameClass(other)) return false;
  const auto& o = static_cast<const RoomEntryNode&>(other);
  return id() == o.id() && roomName_ == o.roomName_ && readAloud_ == o.readAloud_ && description_ == o.description_ &&
         monsters_ == o.monsters_ && treasure_ == o.treasure_ && linkedCompendiumId_ == o.linkedCompendiumId_ &&
         isCollapsed_ == o.isCollapsed_;
}

std::size_t RoomEntryNode::hash() const {
  // The leading constant takes the place that the type name's hash has in the footnote and
  // dialogue nodes.
  return blockHashOf(0x524du, id(), roomName_, readAloud_, description_, monsters_, treasure_, linkedCompendiumId_,
                     isCollapsed_);
}

}  // namespace tellwick::editor
