#pragma once

// Tasks: completion, conversion to a paragraph, split at the caret and the
// indentation commands (unindenting carries sub-tasks along).

#include "brava_editor/core/task_node.h"
#include "brava_editor/default_editor/command_helpers.h"

#include <optional>

namespace tellwick::editor {

class Editor;

TELLWICK_NODE_ID_REQUEST(IndentTaskRequest)
TELLWICK_NODE_ID_REQUEST(UnIndentTaskRequest)

class SetTaskIndentRequest final : public EditRequest {
 public:
  SetTaskIndentRequest(QString nodeId, int indent) : nodeId(std::move(nodeId)), indent(indent) {}
  const QString nodeId;
  const int indent;
  QString typeName() const override { return QStringLiteral("SetTaskIndentRequest"); }
};

class ChangeTaskCompletionCommand final : public EditCommand {
 public:
  ChangeTaskCompletionCommand(QString nodeId, bool isComplete) : nodeId_(std::move(nodeId)), isComplete_(isComplete) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("ChangeTaskCompletionCommand"); }

 private:
  QString nodeId_;
  bool isComplete_;
};

// A missing node or one that is not a task is an error; nothing changes.
class ConvertTaskToParagraphCommand final : public EditCommand {
 public:
  ConvertTaskToParagraphCommand(QString nodeId, std::optional<MetadataMap> paragraphMetadata = std::nullopt)
      : nodeId_(std::move(nodeId)), paragraphMetadata_(std::move(paragraphMetadata)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("ConvertTaskToParagraphCommand"); }
  const std::optional<MetadataMap>& paragraphMetadata() const { return paragraphMetadata_; }

 private:
  QString nodeId_;
  std::optional<MetadataMap> paragraphMetadata_;
};

// Splits the task under a collapsed caret and puts the caret in the new task.
class SplitExistingTaskCommand final : public EditCommand {
 public:
  SplitExistingTaskCommand(int splitOffset, QString newNodeId) : splitOffset_(splitOffset), newNodeId_(std::move(newNodeId)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("SplitExistingTaskCommand"); }

 private:
  int splitOffset_;
  QString newNodeId_;
};

// At most one level deeper than the task above.
TELLWICK_NODE_ID_COMMAND(IndentTaskCommand)
TELLWICK_NODE_ID_COMMAND(UnIndentTaskCommand)

class SetTaskIndentCommand final : public EditCommand {
 public:
  SetTaskIndentCommand(QString nodeId, int indent) : nodeId_(std::move(nodeId)), indent_(indent) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("SetTaskIndentCommand"); }

 private:
  QString nodeId_;
  int indent_;
};

EditCommandPtr handleIndentTaskRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleUnIndentTaskRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleSetTaskIndentRequest(Editor& editor, const EditRequest& request);
// Backspace at the start of a task: a paragraph keeping the task's metadata.
EditCommandPtr handleDeleteUpstreamAtBeginningOfTaskRequest(Editor& editor, const EditRequest& request);

}  // namespace tellwick::editor
