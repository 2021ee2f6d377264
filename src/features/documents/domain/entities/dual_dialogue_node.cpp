/*
 * Builds, copies and compares paired dialogue blocks, where each speaker keeps a fixed place
 * beside their own line.
 */
#include "features/documents/domain/entities/dual_dialogue_node.h"

namespace tellwick::editor {

DualDialogueNode::DualDialogueNode(QString id, QString character1, QString dialogue1, QString character2,
                                   QString dialogue2, bool isCollapsed, const MetadataMap& metadata)
    : CustomBlockNode(std::move(id), metadata),
      character1_(std::move(character1)),
      dialogue1_(std::move(dialogue1)),
      character2_(std::move(character2)),
      dialogue2_(std::move(dialogue2)),
      isCollapsed_(isCollapsed) {}

std::shared_ptr<const DualDialogueNode> DualDialogueNode::copyWith(const Changes& changes) const {
  // The four texts are all QString, so the compiler can't catch a swapped pair; keep them in
  // constructor order: speaker, line, speaker, line.
  return std::make_shared<const DualDialogueNode>(
      id(), changes.character1.value_or(character1_), changes.dialogue1.value_or(dialogue1_),
      changes.character2.value_or(character2_), changes.dialogue2.value_or(dialogue2_),
      changes.isCollapsed.value_or(isCollapsed_), copyMetadata());
}

bool DualDialogueNode::equals(const DocumentNode& other) const {
  if (this == &other) return true;
  if (!sameClass(other)) return false;
  const auto& o = static_cast<const DualDialogueNode&>(other);
  // Sides are compared in place, so the same exchange with the two speakers swapped is a different
  // node.
  return id() == o.id() && character1_ == o.character1_ && dialogue1_ == o.dialogue1_ && character2_ == o.character2_ &&
         dialogue2_ == o.dialogue2_ && isCollapsed_ == o.isCollapsed_;
}

std::size_t DualDialogueNode::hash() const {
  // Each step multiplies by 31 before adding the next part, so the order of the fields affects the
  // result.
  return blockHashOf(::qHash(typeName()), id(), character1_, dialogue1_, character2_, dialogue2_, isCollapsed_);
}

}  // namespace tellwick::editor
