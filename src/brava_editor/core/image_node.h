/*
 * An image block that keeps its address as plain text and adds it to the id for equality. Changing
 * the id means building a new shared const node, as copyWithId does.
 */
#pragma once

#include "brava_editor/core/document_node.h"

namespace tellwick::editor {

// Equal by id and address; metadata does not count. Always ends with
// "blockType" "image".
class ImageNode final : public BlockNode {
 public:
  ImageNode(QString id, QString imageUrl, const MetadataMap& metadata = {});

  QString id() const override { return id_; }
  const QString& imageUrl() const { return imageUrl_; }
  // Always empty.
  const QString& altText() const { return altText_; }

  std::optional<QString> copyContent(const NodeSelection& selection) const override;
  // Address and metadata go along to the new node; the constructor then sets the block type again,
  // so the copy need not rely on the metadata holding it.
  NodePtr copyWithId(QString newId) const override {
    return std::make_shared<const ImageNode>(std::move(newId), imageUrl_, copyMetadata());
  }
  QString typeName() const override { return QStringLiteral("ImageNode"); }
  bool equals(const DocumentNode& other) const override;
  std::size_t hash() const override;
  QString toString() const override;

 private:
  QString id_;
  QString imageUrl_;
  QString altText_;
};

}  // namespace tellwick::editor
