/*
 * Adds a game system and an optional character link to the field map block. The statistics
 * themselves stay in the base's map, while these two are members, so copying, equality and hashing
 * are all defined here to include them.
 */
#pragma once

#include "features/documents/domain/entities/custom_block_node.h"

namespace tellwick::editor {

// A creature's or character's game statistics for one game system ("dnd5e").
class StatBlockNode final : public FieldMapBlockNode {
 public:
  // The system and the character link stay in this class, the rest goes to the base. The character
  // link comes before the compendium link, and as both have the same type, swapping them compiles.
  StatBlockNode(QString id, QString system, BlockFields fields, std::optional<QString> linkedCharacterId = std::nullopt,
                std::optional<QString> linkedCompendiumId = std::nullopt, bool isCollapsed = false,
                const MetadataMap& metadata = {})
      : FieldMapBlockNode(std::move(id), std::move(fields), std::move(linkedCompendiumId), isCollapsed, metadata),
        system_(std::move(system)),
        linkedCharacterId_(std::move(linkedCharacterId)) {}

  const QString& system() const { return system_; }
  const std::optional<QString>& linkedCharacterId() const { return linkedCharacterId_; }
  QString name() const { return field(QStringLiteral("name"), QStringLiteral("Unnamed")); }

  struct Changes {
    std::optional<QString> system;
    std::optional<BlockFields> fields;
    std::optional<QString> linkedCharacterId;
    // Needed since an unset linkedCharacterId means no change, not no link; when true, it
    // overrides linkedCharacterId.
    bool clearLinkedCharacterId = false;
    std::optional<bool> isCollapsed;
  };
  std::shared_ptr<const StatBlockNode> copyWith(const Changes& changes) const;

  NodePtr copyWithId(QString newId) const override {
    return std::make_shared<const StatBlockNode>(std::move(newId), system_, fields(), linkedCharacterId_, linkedCompendiumId(), isCollapsed(), copyMetadata());
  }
  QString typeName() const override { return QStringLiteral("StatBlockNode"); }
  bool equals(const DocumentNode& other) const override;
  std::size_t hash() const override;

 protected:
  // A name of "Goblin" with the system "dnd5e" copies as "Goblin (dnd5e)".
  QString copiedText() const override { return name() + QStringLiteral(" (") + system_ + QStringLiteral(")"); }

 private:
  QString system_;
  std::optional<QString> linkedCharacterId_;
};

}  // namespace tellwick::editor
