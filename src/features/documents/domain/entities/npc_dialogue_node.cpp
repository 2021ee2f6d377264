/*
 * Gives the dialogue block its construction, edited copies, equality and hash. The node is never
 * changed in place: copyWith reads the requested changes, fills the gaps from this node and
 * returns a new one.
 */
#include "features/documents/domain/entities/npc_dialogue_node.h"

namespace tellwick::editor {

NpcDialogueNode::NpcDialogueNode(QString id, QString npcName, QString dialogueText,
                                 std::optional<QString> linkedCharacterId, std::optional<QString> linkedCompendiumId,
                                 bool isCollapsed, const MetadataMap& metadata)
    : CustomBlockNode(std::move(id), metadata),
      npcName_(std::move(npcName)),
      dialogueText_(std::move(dialogueText)),
      linkedCharacterId_(std::move(linkedCharacterId)),
      linkedCompendiumId_(std::move(linkedCompendiumId)),
      isCollapsed_(isCollapsed) {}

std::shared_ptr<const NpcDialogueNode> NpcDialogueNode::copyWith(const Changes& changes) const {
  // An absent change keeps the current value, while an empty string or false replaces it. Both
  // links are carried over as they are, since Changes has no entry for them.
  return std::make_shared<const NpcDialogueNode>(
      id(), changes.npcName.value_or(npcName_), changes.dialogueText.value_or(dialogueText_), linkedCharacterId_,
      linkedCompendiumId_, changes.isCollapsed.value_or(isCollapsed_), copyMetadata());
}

bool NpcDialogueNode::equals(const DocumentNode& other) const {
  if (this == &other) return true;
  if (!sameClass(other)) return false;
  const auto& o = static_cast<const NpcDialogueNode&>(other);
  return id() == o.id() && npcName_ == o.npcName_ && dialogueText_ == o.dialogueText_ &&
         linkedCharacterId_ == o.linkedCharacterId_ && linkedCompendiumId_ == o.linkedCompendiumId_ &&
         isCollapsed_ == o.isCollapsed_;
}

std::size_t NpcDialogueNode::hash() const {
  // Covers the same values as equals, so equal nodes hash alike; a field added here must also be
  // compared there.
  return blockHashOf(::qHash(typeName()), id(), npcName_, dialogueText_, linkedCharacterId_, linkedCompendiumId_,
                     isCollapsed_);
}

}  // namespace tellwick::editor
