/*
 * Supplies the behavior block nodes share: the check of the selection before copying, the class
 * test behind equality, and equality and hash for nodes kept as a field map.
 */
#include "features/documents/domain/entities/custom_block_node.h"

#include <typeinfo>

#include "brava_editor/core/editor_exception.h"

namespace tellwick::editor {

std::optional<QString> CustomBlockNode::copyContent(const NodeSelection& selection) const {
  const auto* s = dynamic_cast<const UpstreamDownstreamNodeSelection*>(&selection);
  if (!s) {
    throw EditorException(typeName() +
                          QStringLiteral(" can only copy content from an UpstreamDownstreamNodeSelection."));
  }
  if (s->isCollapsed()) return std::nullopt;
  return copiedText();
}

QString CustomBlockNode::toString() const { return QStringLiteral("[%1] - id: %2").arg(typeName(), id_); }

// Compares the dynamic types exactly, so two different subclasses never match even when their
// fields do.
bool CustomBlockNode::sameClass(const DocumentNode& other) const { return typeid(*this) == typeid(other); }

bool FieldMapBlockNode::equals(const DocumentNode& other) const {
  if (this == &other) return true;
  if (!sameClass(other)) return false;
  const auto& o = static_cast<const FieldMapBlockNode&>(other);
  return id() == o.id() && fields_ == o.fields_ && linkedCompendiumId_ == o.linkedCompendiumId_ &&
         isCollapsed_ == o.isCollapsed_;
}

std::size_t FieldMapBlockNode::hash() const {
  // The field map is left out, which keeps equal nodes on equal hashes; nodes that differ only in
  // their fields share a hash and are told apart by equals.
  return blockHashOf(::qHash(typeName()), id(), linkedCompendiumId_, isCollapsed_);
}

}  // namespace tellwick::editor
