/*
 * Builds, copies and compares game master notes. Both copyWith and the constructor carry the
 * compendium link along, and equals and hash count it as part of the node's identity beside the
 * texts and the collapsed state.
 */
#include "features/documents/domain/entities/dm_note_node.h"

namespace tellwick::editor {

DmNoteNode::DmNoteNode(QString id, QString noteText, QString gmTitle, std::optional<QString> linkedCompendiumId,
                       bool isCollapsed, const MetadataMap& metadata)
    : CustomBlockNode(std::move(id), metadata),
      noteText_(std::move(noteText)),
      gmTitle_(std::move(gmTitle)),
      linkedCompendiumId_(std::move(linkedCompendiumId)),
      isCollapsed_(isCollapsed) {}

std::shared_ptr<const DmNoteNode> DmNoteNode::copyWith(const Changes& changes) const {
  // The link is passed on unchanged because Changes has no member for it; giving a note another
  // link takes a newly constructed node.
  return std::make_shared<const DmNoteNode>(id(), changes.noteText.value_or(noteText_),
                                            changes.gmTitle.value_or(gmTitle_), linkedCompendiumId_,
                                            changes.isCollapsed.value_or(isCollapsed_), copyMetadata());
}

bool DmNoteNode::equals(const DocumentNode& other) const {
  if (this == &other) return true;
  if (!sameClass(other)) return false;
  const auto& o = static_cast<const DmNoteNode&>(other);
  return id() == o.id() && noteText_ == o.noteText_ && gmTitle_ == o.gmTitle_ &&
         linkedCompendiumId_ == o.linkedCompendiumId_ && isCollapsed_ == o.isCollapsed_;
}

std::size_t DmNoteNode::hash() const {
  // Covers the same fields as equals, so equal notes hash alike; a field added to the hash must be
  // compared in equals too.
  return blockHashOf(::qHash(typeName()), id(), noteText_, gmTitle_, linkedCompendiumId_, isCollapsed_);
}

}  // namespace tellwick::editor
