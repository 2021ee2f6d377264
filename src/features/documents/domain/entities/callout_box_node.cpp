/*
 * Builds, copies and compares callout boxes. An edit goes through copyWith, which makes a new node
 * under the same id, and equals and hash then cover the same fields so the two agree.
 */
#include "features/documents/domain/entities/callout_box_node.h"

namespace tellwick::editor {

CalloutBoxNode::CalloutBoxNode(QString id, QString calloutType, QString text, bool isCollapsed,
                               const MetadataMap& metadata)
    : CustomBlockNode(std::move(id), metadata),
      calloutType_(std::move(calloutType)),
      text_(std::move(text)),
      isCollapsed_(isCollapsed) {}

QString CalloutBoxNode::label() const {
  // The match is exact and case-sensitive, so "Warning" as a stored type gets the label Info.
  if (calloutType_ == u"warning") return QStringLiteral("Warning");
  if (calloutType_ == u"tip") return QStringLiteral("Tip");
  if (calloutType_ == u"danger") return QStringLiteral("Danger");
  return QStringLiteral("Info");
}

std::shared_ptr<const CalloutBoxNode> CalloutBoxNode::copyWith(const Changes& changes) const {
  // An unset change keeps the current value, while a set but empty text replaces it.
  return std::make_shared<const CalloutBoxNode>(id(), changes.calloutType.value_or(calloutType_),
                                                changes.text.value_or(text_),
                                                changes.isCollapsed.value_or(isCollapsed_), copyMetadata());
}

bool CalloutBoxNode::equals(const DocumentNode& other) const {
  if (this == &other) return true;
  if (!sameClass(other)) return false;
  // The cast is valid only because sameClass has already confirmed the exact type.
  const auto& o = static_cast<const CalloutBoxNode&>(other);
  return id() == o.id() && calloutType_ == o.calloutType_ && text_ == o.text_ && isCollapsed_ == o.isCollapsed_;
}

std::size_t CalloutBoxNode::hash() const {
  return blockHashOf(::qHash(typeName()), id(), calloutType_, text_, isCollapsed_);
}

}  // namespace tellwick::editor
