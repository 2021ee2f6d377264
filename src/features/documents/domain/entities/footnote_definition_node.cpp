/*
 * Builds, copies, compares and hashes footnote bodies as immutable nodes, so an edit makes a new
 * node through copyWith while the old one stays as it was.
 */
#include "features/documents/domain/entities/footnote_definition_node.h"

namespace tellwick::editor {

FootnoteDefinitionNode::FootnoteDefinitionNode(QString id, qint64 footnoteNumber, QString bodyText,
                                               const MetadataMap& metadata)
    : CustomBlockNode(std::move(id), metadata), footnoteNumber_(footnoteNumber), bodyText_(std::move(bodyText)) {}

std::shared_ptr<const FootnoteDefinitionNode> FootnoteDefinitionNode::copyWith(const Changes& changes) const {
  // Only an absent bodyText keeps the old body; a present but empty one empties it.
  return std::make_shared<const FootnoteDefinitionNode>(id(), footnoteNumber_, changes.bodyText.value_or(bodyText_),
                                                        copyMetadata());
}

bool FootnoteDefinitionNode::equals(const DocumentNode& other) const {
  if (this == &other) return true;
  if (!sameClass(other)) return false;
  const auto& o = static_cast<const FootnoteDefinitionNode&>(other);
  // Metadata takes no part, here or in the hash, so nodes that differ only in metadata are equal.
  return id() == o.id() && footnoteNumber_ == o.footnoteNumber_ && bodyText_ == o.bodyText_;
}

std::size_t FootnoteDefinitionNode::hash() const {
  return blockHashOf(::qHash(typeName()), id(), footnoteNumber_, bodyText_);
}

}  // namespace tellwick::editor
