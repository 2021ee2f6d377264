/*
 * Builds tasks, their changed copies and their comparison. Copies run through the constructor,
 * which marks them as tasks again.
 */
#include "brava_editor/core/task_node.h"

namespace tellwick::editor {

TaskNode::TaskNode(QString id, bool isComplete, SpannedText text, int indent, const MetadataMap& metadata)
    : TextNode(std::move(id), std::move(text), metadata), isComplete_(isComplete), indent_(indent) {
  // Runs after the base class has taken the metadata, so "task" wins over a "blockType" passed in.
  initAddToMetadata({{QStringLiteral("blockType"), NamedTextAttribution::make(QStringLiteral("task"))}});
}

std::shared_ptr<const TaskNode> TaskNode::copyTaskWith(const Changes& changes) const {
  return std::make_shared<const TaskNode>(id(), changes.isComplete.value_or(isComplete_), changes.text.value_or(text()),
                                          changes.indent.value_or(indent_), copyMetadata());
}

std::shared_ptr<const TextNode> TaskNode::copyTextNodeWith(const TextChanges& changes) const {
  // Designated initializers must follow the order of the fields in Changes; unset fields keep this
  // task's values.
  return copyTaskWith({.text = changes.text, .indent = std::nullopt, .isComplete = std::nullopt});
}

bool TaskNode::equals(const DocumentNode& other) const {
  if (!TextNode::equals(other)) return false;
  const auto& o = static_cast<const TaskNode&>(other);
  return o.isComplete_ == isComplete_ && o.indent_ == indent_;
}

std::size_t TaskNode::hash() const {
  // Completion takes the lowest bit, so ticking a task always changes its hash.
  return (TextNode::hash() * 31 + static_cast<std::size_t>(indent_)) * 2 + (isComplete_ ? 1 : 0);
}

}  // namespace tellwick::editor
