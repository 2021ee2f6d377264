/*
 * Implements a block that has no text and is copied either whole, as "---", or not at all.
 * Equality and hash both rest on the id alone.
 */
#include "brava_editor/core/horizontal_rule_node.h"

#include "brava_editor/core/editor_exception.h"

#include <QHash>
#include <typeinfo>

namespace tellwick::editor {

HorizontalRuleNode::HorizontalRuleNode(QString id) : id_(std::move(id)) {
  initAddToMetadata({{QStringLiteral("blockType"), NamedTextAttribution::make(QStringLiteral("horizontalRule"))}});
}

std::optional<QString> HorizontalRuleNode::copyContent(const NodeSelection& selection) const {
  const auto* s = dynamic_cast<const UpstreamDownstreamNodeSelection*>(&selection);
  if (!s) {
    throw EditorException(QStringLiteral("HorizontalRuleNode can only copy content from a UpstreamDownstreamNodeSelection."));
  }
  // A collapsed selection sits at one edge and covers nothing, so the answer is no content rather
  // than an empty string.
  if (s->isCollapsed()) return std::nullopt;
  return QStringLiteral("---");
}

bool HorizontalRuleNode::equals(const DocumentNode& other) const {
  if (this == &other) return true;
  // The exact type test comes first because it is what makes the static_cast valid.
  return typeid(other) == typeid(HorizontalRuleNode) && static_cast<const HorizontalRuleNode&>(other).id_ == id_;
}

std::size_t HorizontalRuleNode::hash() const { return qHash(id_) * 7; }

QString HorizontalRuleNode::toString() const { return QStringLiteral("[HorizontalRuleNode] - id: ") + id_; }

}  // namespace tellwick::editor
