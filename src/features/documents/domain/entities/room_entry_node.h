/*
 * Keeps the texts of one location, from its name to its treasure, with an optional compendium link
 * and a collapsed flag. Nothing changes after construction: copyWith answers edits with a new node
 * of the same id, and copyWithId repeats the content under another id.
 */
#pragma once

#include "features/documents/domain/entities/custom_block_node.h"

namespace tellwick::editor {

// One keyed location of an adventure: what is read aloud, what the game master knows.
class RoomEntryNode final : public CustomBlockNode {
 public:
  RoomEntryNode(QString id, QString roomName, QString readAloud, QString description, QString monsters,
                QString treasure, std::optional<QString> linkedCompendiumId = std::nullopt, bool isCollapsed = false,
                const MetadataMap& metadata = {});

  const QString& roomName() const { return roomName_; }
  const QString& readAloud() const { return readAloud_; }
  const QString& description() const { return description_; }
  const QString& monsters() const { return monsters_; }
  const QString& treasure() const { return treasure_; }
  const std::optional<QString>& linkedCompendiumId() const { return linkedCompendiumId_; }
  bool isCollapsed() const { return isCollapsed_; }

  // A text that is set replaces the old one even when it is empty, so setting treasure to ""
  // clears it and leaving it unset keeps it. The compendium link can't be changed this way.
  struct Changes {
    std::optional<QString> roomName;
    std::optional<QString> readAloud;
    std::optional<QString> description;
    std::optional<QString> monsters;
    std::optional<QString> treasure;
    std::optional<bool> isCollapsed;
  };
  std::shared_ptr<const RoomEntryNode> copyWith(const Changes& changes) const;

  NodePtr copyWithId(QString newId) const override {
    return std::make_shared<const RoomEntryNode>(std::move(newId), roomName(), readAloud(), description(), monsters(), treasure(), linkedCompendiumId(), isCollapsed(), copyMetadata());
  }
  QString typeName() const override { return QStringLiteral("RoomEntryNode"); }
  bool equals(const DocumentNode& other) const override;
  std::size_t hash() const override;

 protected:
  // Only the name is copied; the read-aloud text, description, monsters and treasure stay out.
  QString copiedText() const override { return roomName_; }

 private:
  QString roomName_, readAloud_, description_, monsters_, treasure_;
  std::optional<QString> linkedCompendiumId_;
  bool isCollapsed_;
};

}  // namespace tellwick::editor
