/*
 * Holds a callout's type, text and collapsed state as plain members instead of a field map. The
 * type is kept as given, even an unknown one, and is turned into a label only when asked for.
 */
#pragma once

#include "features/documents/domain/entities/custom_block_node.h"

namespace tellwick::editor {

// A boxed aside: "info", "tip", "warning" or "danger" (other types show as info).
class CalloutBoxNode final : public CustomBlockNode {
 public:
  CalloutBoxNode(QString id, QString calloutType, QString text, bool isCollapsed = false,
                 const MetadataMap& metadata = {});

  const QString& calloutType() const { return calloutType_; }
  const QString& text() const { return text_; }
  bool isCollapsed() const { return isCollapsed_; }
  // "Warning", "Tip", "Danger", else "Info".
  QString label() const;

  // Each member left unset keeps the node's value, so {isCollapsed = true} folds the box and
  // leaves its type and text alone.
  struct Changes {
    std::optional<QString> calloutType;
    std::optional<QString> text;
    std::optional<bool> isCollapsed;
  };
  std::shared_ptr<const CalloutBoxNode> copyWith(const Changes& changes) const;

  NodePtr copyWithId(QString newId) const override {
    return std::make_shared<const CalloutBoxNode>(std::move(newId), calloutType(), text(), isCollapsed(), copyMetadata());
  }
  QString typeName() const override { return QStringLiteral("CalloutBoxNode"); }
  bool equals(const DocumentNode& other) const override;
  std::size_t hash() const override;

 protected:
  // Uses the label, not the stored type: a "tip" with the text "Rest here" copies as "[Tip] Rest
  // here".
  QString copiedText() const override { return QStringLiteral("[") + label() + QStringLiteral("] ") + text_; }

 private:
  QString calloutType_;
  QString text_;
  bool isCollapsed_;
};

}  // namespace tellwick::editor
