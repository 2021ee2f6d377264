/*
 * Holds a numbered footnote body as a block whose values are fixed at construction. Both copyWith
 * and copyWithId build a new shared node, the first for a new text under the same id, the second
 * for the same content under a new id.
 */
#pragma once

#include "features/documents/domain/entities/custom_block_node.h"

namespace tellwick::editor {

// A footnote's body, shown under its number.
class FootnoteDefinitionNode final : public CustomBlockNode {
 public:
  FootnoteDefinitionNode(QString id, qint64 footnoteNumber, QString bodyText, const MetadataMap& metadata = {});

  qint64 footnoteNumber() const { return footnoteNumber_; }
  const QString& bodyText() const { return bodyText_; }
  // "[3]".
  QString marker() const { return QStringLiteral("[%1]").arg(footnoteNumber_); }

  struct Changes {
    std::optional<QString> bodyText;
  };
  std::shared_ptr<const FootnoteDefinitionNode> copyWith(const Changes& changes) const;

  NodePtr copyWithId(QString newId) const override {
    return std::make_shared<const FootnoteDefinitionNode>(std::move(newId), footnoteNumber(), bodyText(), copyMetadata());
  }
  QString typeName() const override { return QStringLiteral("FootnoteDefinitionNode"); }
  bool equals(const DocumentNode& other) const override;
  std::size_t hash() const override;

 protected:
  // Copies as the bracketed marker, a space and the body: number 3 with "See above" gives "[3] See
  // above".
  QString copiedText() const override { return marker() + QLatin1Char(' ') + bodyText_; }

 private:
  qint64 footnoteNumber_;
  QString bodyText_;
};

}  // namespace tellwick::editor
