/*
 * Keeps a titled note, its optional compendium link and its collapsed state in members of their
 * own. The members have no setters, so a change means a new node, from copyWith under the same id
 * or from copyWithId under another.
 */
#pragma once

#include "features/documents/domain/entities/custom_block_node.h"

namespace tellwick::editor {

// A note for the game master's eyes.
class DmNoteNode final : public CustomBlockNode {
 public:
  DmNoteNode(QString id, QString noteText, QString gmTitle, std::optional<QString> linkedCompendiumId = std::nullopt,
             bool isCollapsed = false, const MetadataMap& metadata = {});

  const QString& noteText() const { return noteText_; }
  const QString& gmTitle() const { return gmTitle_; }
  const std::optional<QString>& linkedCompendiumId() const { return linkedCompendiumId_; }
  bool isCollapsed() const { return isCollapsed_; }

  // An unset member means keep. A set empty text is a real change and clears the note or its
  // title.
  struct Changes {
    std::optional<QString> noteText;
    std::optional<QString> gmTitle;
    std::optional<bool> isCollapsed;
  };
  std::shared_ptr<const DmNoteNode> copyWith(const Changes& changes) const;

  NodePtr copyWithId(QString newId) const override {
    return std::make_shared<const DmNoteNode>(std::move(newId), noteText(), gmTitle(), linkedCompendiumId(), isCollapsed(), copyMetadata());
  }
  QString typeName() const override { return QStringLiteral("DmNoteNode"); }
  bool equals(const DocumentNode& other) const override;
  std::size_t hash() const override;

 protected:
  // The title "Trap" with the note "Door is locked" copies as "[Trap] Door is locked"; an empty
  // title leaves "[] " in front.
  QString copiedText() const override { return QStringLiteral("[") + gmTitle_ + QStringLiteral("] ") + noteText_; }

 private:
  QString noteText_;
  QString gmTitle_;
  std::optional<QString> linkedCompendiumId_;
  bool isCollapsed_;
};

}  // namespace tellwick::editor
