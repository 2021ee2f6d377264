/*
 * Implements an image block that is copied as its address or not at all. Equality and hash use the
 * same two fields, id and address, so equal nodes hash alike.
 */
#include "brava_editor/core/image_node.h"

#include "brava_editor/core/editor_exception.h"

#include <QHash>
#include <typeinfo>

namespace tellwick::editor {

ImageNode::ImageNode(QString id, QString imageUrl, const MetadataMap& metadata)
    : BlockNode(metadata), id_(std::move(id)), imageUrl_(std::move(imageUrl)) {
  // Runs after the base has taken the caller's metadata, so an image built without any still gets
  // its block type.
  initAddToMetadata({{QStringLiteral("blockType"), NamedTextAttribution::make(QStringLiteral("image"))}});
}

std::optional<QString> ImageNode::copyContent(const NodeSelection& selection) const {
  const auto* s = dynamic_cast<const UpstreamDownstreamNodeSelection*>(&selection);
  if (!s) throw EditorException(QStringLiteral("ImageNode can only copy content from a UpstreamDownstreamNodeSelection."));
  if (s->isCollapsed()) return std::nullopt;
  return imageUrl_;
}

bool ImageNode::equals(const DocumentNode& other) const {
  if (this == &other) return true;
  if (typeid(other) != typeid(ImageNode)) return false;
  const auto& o = static_cast<const ImageNode&>(other);
  return o.id_ == id_ && o.imageUrl_ == imageUrl_;
}

// Without the factor, an id equal to the address would cancel to 0 under the XOR.
std::size_t ImageNode::hash() const { return qHash(id_) ^ (qHash(imageUrl_) * 31); }

QString ImageNode::toString() const {
  return QStringLiteral("[ImageNode] - id: ") + id_ + QStringLiteral(", imageUrl: ") + imageUrl_;
}

}  // namespace tellwick::editor
