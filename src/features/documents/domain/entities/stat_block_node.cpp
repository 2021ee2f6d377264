/*
 * Extends the field map block's copying, equality and hash with the game system and the character
 * link.
 */
#include "features/documents/domain/entities/stat_block_node.h"

namespace tellwick::editor {

std::shared_ptr<const StatBlockNode> StatBlockNode::copyWith(const Changes& changes) const {
  // Clearing wins over a new link, and with neither the present link is kept.
  std::optional<QString> character = changes.clearLinkedCharacterId
                                         ? std::nullopt
                                         : (changes.linkedCharacterId ? changes.linkedCharacterId : linkedCharacterId_);
  return std::make_shared<const StatBlockNode>(
      id(), changes.system.value_or(system_), changes.fields.value_or(fields()), std::move(character),
      linkedCompendiumId(), changes.isCollapsed.value_or(isCollapsed()), copyMetadata());
}

bool StatBlockNode::equals(const DocumentNode& other) const {
  // Runs first because the cast below needs a StatBlockNode; it relies on the base comparison to
  // turn away other classes.
  if (!FieldMapBlockNode::equals(other)) return false;
  const auto& o = static_cast<const StatBlockNode&>(other);
  return system_ == o.system_ && linkedCharacterId_ == o.linkedCharacterId_;
}

std::size_t StatBlockNode::hash() const { return blockHashOf(FieldMapBlockNode::hash(), system_, linkedCharacterId_); }

}  // namespace tellwick::editor
