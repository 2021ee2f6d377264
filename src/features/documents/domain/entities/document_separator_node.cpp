/*
 * Builds and compares the markers that separate documents, counting the source document as well as
 * the title.
 */
#include "features/documents/domain/entities/document_separator_node.h"

namespace tellwick::editor {

DocumentSeparatorNode::DocumentSeparatorNode(QString id, QString sourceDocumentId, QString documentTitle,
                                             const MetadataMap& metadata)
    : CustomBlockNode(std::move(id), metadata),
      sourceDocumentId_(std::move(sourceDocumentId)),
      documentTitle_(std::move(documentTitle)) {}

bool DocumentSeparatorNode::equals(const DocumentNode& other) const {
  if (this == &other) return true;
  if (!sameClass(other)) return false;
  // Safe to cast here since sameClass has ruled out every other class. Two documents with the same
  // title still give unequal markers through their source ids.
  const auto& o = static_cast<const DocumentSeparatorNode&>(other);
  return id() == o.id() && sourceDocumentId_ == o.sourceDocumentId_ && documentTitle_ == o.documentTitle_;
}

std::size_t DocumentSeparatorNode::hash() const {
  return blockHashOf(::qHash(typeName()), id(), sourceDocumentId_, documentTitle_);
}

}  // namespace tellwick::editor
