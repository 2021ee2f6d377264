/*
 * Builds paragraphs and their changed copies. Copies go back through the constructor, so its rule
 * for "blockType" is applied to them again.
 */
#include "brava_editor/core/paragraph_node.h"

#include <QHash>

namespace tellwick::editor {

ParagraphNode::ParagraphNode(QString id, SpannedText text, int indent, const MetadataMap& metadata)
    : TextNode(std::move(id), std::move(text), metadata), indent_(indent) {
  // The base class must already hold the given metadata here, so that a heading style is found and
  // kept.
  if (getMetadataValue(QStringLiteral("blockType")).isNone()) {
    initAddToMetadata({{QStringLiteral("blockType"), NamedTextAttribution::make(QStringLiteral("paragraph"))}});
  }
}

std::shared_ptr<const ParagraphNode> ParagraphNode::copyParagraphWith(const Changes& changes) const {
  // Given metadata replaces the old map whole: a heading copied with metadata lacking "blockType"
  // becomes a plain paragraph.
  return make(id(), changes.text.value_or(text()), changes.indent.value_or(indent_),
              changes.metadata ? *changes.metadata : copyMetadata());
}

std::shared_ptr<const ParagraphNode> ParagraphNode::copyWithAddedMetadata(const MetadataMap& entries) const {
  MetadataMap metadata = copyMetadata();
  for (const auto& [key, value] : entries) metadata.set(key, value);
  return make(id(), text(), indent_, metadata);
}

std::shared_ptr<const TextNode> ParagraphNode::copyTextNodeWith(const TextChanges& changes) const {
  return copyParagraphWith({.text = changes.text, .indent = std::nullopt, .metadata = changes.metadata});
}

bool ParagraphNode::equals(const DocumentNode& other) const {
  // The cast relies on TextNode::equals() having refused nodes of other classes, so it must stay
  // second.
  return TextNode::equals(other) && static_cast<const ParagraphNode&>(other).indent_ == indent_;
}

std::size_t ParagraphNode::hash() const { return TextNode::hash() * 31 + static_cast<std::size_t>(indent_); }

}  // namespace tellwick::editor
