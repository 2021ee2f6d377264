/*
 * Holds two speaker and line pairs as four separate texts with a shared collapsed state. The pairs
 * are bound by position alone, and copying, comparing and editing keep the first and second side
 * apart.
 */
#pragma once

#include "features/documents/domain/entities/custom_block_node.h"

namespace tellwick::editor {

// Two speakers and the lines they say at the same time.
class DualDialogueNode final : public CustomBlockNode {
 public:
  DualDialogueNode(QString id, QString character1, QString dialogue1, QString character2, QString dialogue2,
                   bool isCollapsed = false, const MetadataMap& metadata = {});

  const QString& character1() const { return character1_; }
  const QString& dialogue1() const { return dialogue1_; }
  const QString& character2() const { return character2_; }
  const QString& dialogue2() const { return dialogue2_; }
  bool isCollapsed() const { return isCollapsed_; }

  // Sides can be edited one at a time: setting only dialogue2 keeps both names and the first line.
  struct Changes {
    std::optional<QString> character1;
    std::optional<QString> dialogue1;
    std::optional<QString> character2;
    std::optional<QString> dialogue2;
    std::optional<bool> isCollapsed;
  };
  std::shared_ptr<const DualDialogueNode> copyWith(const Changes& changes) const;

  // The collapsed state and metadata go along, but the copy is unequal to this node whenever the
  // new id differs, as equals compares ids.
  NodePtr copyWithId(QString newId) const override {
    return std::make_shared<const DualDialogueNode>(std::move(newId), character1(), dialogue1(), character2(), dialogue2(), isCollapsed(), copyMetadata());
  }
  QString typeName() const override { return QStringLiteral("DualDialogueNode"); }
  bool equals(const DocumentNode& other) const override;
  std::size_t hash() const override;

 protected:
  // Plain text can't show the lines side by side, so they follow each other: "ANNA: Go!", a line
  // break, then "BEN: Wait!".
  QString copiedText() const override {
    return character1_ + QStringLiteral(": ") + dialogue1_ + QLatin1Char('\n') + character2_ + QStringLiteral(": ") +
           dialogue2_;
  }

 private:
  QString character1_;
  QString dialogue1_;
  QString character2_;
  QString dialogue2_;
  bool isCollapsed_;
};

}  // namespace tellwick::editor
