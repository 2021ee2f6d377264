/*
 * Declares a text node with a completion flag and an indent. It has no setters; a change is made
 * by copying.
 */
#pragma once

#include "brava_editor/core/document_node.h"

namespace tellwick::editor {

// Always ends with "blockType" "task".
class TaskNode final : public TextNode {
 public:
  TaskNode(QString id, bool isComplete, SpannedText text, int indent = 0, const MetadataMap& metadata = {});

  bool isComplete() const { return isComplete_; }
  int indent() const { return indent_; }

  // An unset field keeps the task's value, so isComplete set to false clears the flag while
  // leaving it unset does not.
  struct Changes {
    std::optional<SpannedText> text{};
    std::optional<int> indent{};
    std::optional<bool> isComplete{};
  };
  // The metadata is always a copy of this task's.
  std::shared_ptr<const TaskNode> copyTaskWith(const Changes& changes) const;
  std::shared_ptr<const TextNode> copyTextNodeWith(const TextChanges& changes) const override;

  // Carries everything over except the id.
  NodePtr copyWithId(QString newId) const override {
    return std::make_shared<const TaskNode>(std::move(newId), isComplete_, text(), indent_, copyMetadata());
  }
  QString typeName() const override { return QStringLiteral("TaskNode"); }
  bool equals(const DocumentNode& other) const override;
  std::size_t hash() const override;

 private:
  bool isComplete_;
  int indent_;
};

}  // namespace tellwick::editor
