#pragma once

#include "brava_editor/core/document_node.h"

namespace tellwick::editor {

// Keeps a "blockType" it is given (a heading style); takes "paragraph" only
// when the metadata holds none.
class ParagraphNode final : public TextNode {
 public:
  ParagraphNode(QString id, SpannedText text, int indent = 0, const MetadataMap& metadata = {});
  static std::shared_ptr<const ParagraphNode> make(QString id, SpannedText text, int indent = 0,
                                                   const MetadataMap& metadata = {}) {
    return std::make_shared<const ParagraphNode>(std::move(id), std::move(text), indent, metadata);
  }

  int indent() const { return indent_; }

  struct Changes {
    std::optional<SpannedText> text{};
    std::optional<int> indent{};
    std::optional<MetadataMap> metadata{};
  };
  std::shared_ptr<const ParagraphNode> copyParagraphWith(const Changes& changes) const;
  // The metadata is a copy with the entries added (equal keys replaced).
  std::shared_ptr<const ParagraphNode> copyWithAddedMetadata(const MetadataMap& entries) const;
  std::shared_ptr<const TextNode> copyTextNodeWith(const TextChanges& changes) const override;

  NodePtr copyWithId(QString newId) const override {
    return std::make_shared<const ParagraphNode>(std::move(newId), text(), indent_, copyMetadata());
  }
  QString typeName() const override { return QStringLiteral("ParagraphNode"); }
  bool equals(const DocumentNode& other) const override;
  std::size_t hash() const override;

 private:
  int indent_;
};

}  // namespace tellwick::editor
