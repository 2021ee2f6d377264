/*
 * Ties a marker to the document it stands for by id and carries that document's title as its own
 * text. There is no copyWith, so a changed title needs a newly constructed marker.
 */
#pragma once

#include "features/documents/domain/entities/custom_block_node.h"

namespace tellwick::editor {

// Where another document begins in a combined view; a marker holding only its title.
class DocumentSeparatorNode final : public CustomBlockNode {
 public:
  DocumentSeparatorNode(QString id, QString sourceDocumentId, QString documentTitle, const MetadataMap& metadata = {});

  const QString& sourceDocumentId() const { return sourceDocumentId_; }
  const QString& documentTitle() const { return documentTitle_; }

  NodePtr copyWithId(QString newId) const override {
    return std::make_shared<const DocumentSeparatorNode>(std::move(newId), sourceDocumentId(), documentTitle(), copyMetadata());
  }
  QString typeName() const override { return QStringLiteral("DocumentSeparatorNode"); }
  bool equals(const DocumentNode& other) const override;
  std::size_t hash() const override;

 protected:
  // Copies the title alone; the source document id stays out of the copied text.
  QString copiedText() const override { return documentTitle_; }

 private:
  QString sourceDocumentId_;
  QString documentTitle_;
};

}  // namespace tellwick::editor
