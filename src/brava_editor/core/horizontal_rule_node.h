/*
 * A block that stores nothing beyond its base but an id, handed out by copyWithId as a shared
 * const node.
 */
#pragma once

#include "brava_editor/core/document_node.h"

namespace tellwick::editor {

// Equal by id; metadata does not count. Always ends with "blockType"
// "horizontalRule".
class HorizontalRuleNode final : public BlockNode {
 public:
  explicit HorizontalRuleNode(QString id);

  QString id() const override { return id_; }

  std::optional<QString> copyContent(const NodeSelection& selection) const override;
  // The copy's metadata comes from the constructor, which takes only an id; nothing is passed over
  // from this node.
  NodePtr copyWithId(QString newId) const override {
    return std::make_shared<const HorizontalRuleNode>(std::move(newId));
  }
  QString typeName() const override { return QStringLiteral("HorizontalRuleNode"); }
  bool equals(const DocumentNode& other) const override;
  std::size_t hash() const override;
  QString toString() const override;

 private:
  QString id_;
};

}  // namespace tellwick::editor
