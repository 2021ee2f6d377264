/*
 * Keeps a speaker's name, the spoken text, two optional links and a collapsed flag as one
 * immutable block. Edits go through copyWith, which keeps the id, and duplication through
 * copyWithId, which takes a new one; both return shared pointers to const nodes.
 */
#pragma once

#include "features/documents/domain/entities/custom_block_node.h"

namespace tellwick::editor {

// A line spoken by a non-player character.
class NpcDialogueNode final : public CustomBlockNode {
 public:
  // Name and text are both QString and the links share a type too, so swapped arguments still
  // compile; the character link comes before the compendium link.
  NpcDialogueNode(QString id, QString npcName, QString dialogueText,
                  std::optional<QString> linkedCharacterId = std::nullopt,
                  std::optional<QString> linkedCompendiumId = std::nullopt, bool isCollapsed = false,
                  const MetadataMap& metadata = {});

  const QString& npcName() const { return npcName_; }
  const QString& dialogueText() const { return dialogueText_; }
  const std::optional<QString>& linkedCharacterId() const { return linkedCharacterId_; }
  const std::optional<QString>& linkedCompendiumId() const { return linkedCompendiumId_; }
  bool isCollapsed() const { return isCollapsed_; }

  struct Changes {
    std::optional<QString> npcName;
    std::optional<QString> dialogueText;
    std::optional<bool> isCollapsed;
  };
  std::shared_ptr<const NpcDialogueNode> copyWith(const Changes& changes) const;

  NodePtr copyWithId(QString newId) const override {
    return std::make_shared<const NpcDialogueNode>(std::move(newId), npcName(), dialogueText(), linkedCharacterId(), linkedCompendiumId(), isCollapsed(), copyMetadata());
  }
  QString typeName() const override { return QStringLiteral("NpcDialogueNode"); }
  bool equals(const DocumentNode& other) const override;
  std::size_t hash() const override;

 protected:
  QString copiedText() const override {
    // The text is quoted as it stands: "Mira" saying "Halt" copies as Mira: "Halt".
    return npcName_ + QStringLiteral(": \"") + dialogueText_ + QStringLiteral("\"");
  }

 private:
  QString npcName_;
  QString dialogueText_;
  std::optional<QString> linkedCharacterId_;
  std::optional<QString> linkedCompendiumId_;
  bool isCollapsed_;
};

}  // namespace tellwick::editor
