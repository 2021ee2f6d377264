#pragma once

// Enter: split the node at the caret, leave a list or a task list from an
// empty item, open a paragraph beside a block, or a line break inside a
// code block. Each kind of node under the caret has its command.

#include "brava_editor/core/editor.h"

namespace tellwick::editor {

class InsertNewlineAtCaretRequest final : public EditRequest {
 public:
  // Without an id one is drawn now, so every run of the command makes the node under it.
  explicit InsertNewlineAtCaretRequest(QString newNodeId = {})
      : newNodeId(newNodeId.isEmpty() ? Editor::createNodeId() : std::move(newNodeId)) {}
  const QString newNodeId;
  QString typeName() const override { return QStringLiteral("InsertNewlineAtCaretRequest"); }
};

class BaseInsertNewlineAtCaretCommand : public EditCommand {
 public:
  void execute(EditContext& context, CommandExecutor& executor) final;
  const QString& newNodeId() const { return newNodeId_; }

 protected:
  explicit BaseInsertNewlineAtCaretCommand(QString newNodeId) : newNodeId_(std::move(newNodeId)) {}
  virtual void doInsertNewline(EditContext& context, CommandExecutor& executor, const DocumentPosition& caret) = 0;

  QString newNodeId_;
};

#define TELLWICK_NEWLINE_COMMAND(Name)                                                                  \
  class Name final : public BaseInsertNewlineAtCaretCommand {                                          \
   public:                                                                                             \
    explicit Name(QString newNodeId) : BaseInsertNewlineAtCaretCommand(std::move(newNodeId)) {}        \
    QString typeName() const override { return QStringLiteral(#Name); }                                \
                                                                                                       \
   protected:                                                                                          \
    void doInsertNewline(EditContext& context, CommandExecutor& executor, const DocumentPosition& caret) override; \
  };
TELLWICK_NEWLINE_COMMAND(DefaultInsertNewlineAtCaretCommand)
TELLWICK_NEWLINE_COMMAND(InsertNewlineInListItemAtCaretCommand)
TELLWICK_NEWLINE_COMMAND(InsertNewlineInCodeBlockAtCaretCommand)
TELLWICK_NEWLINE_COMMAND(InsertNewlineInTaskAtCaretCommand)
#undef TELLWICK_NEWLINE_COMMAND

// Each answers when the caret's base is in its kind of node; the default one always.
EditCommandPtr handleInsertNewlineInListItemRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleInsertNewlineInCodeBlockRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleInsertNewlineInTaskRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleInsertNewlineRequest(Editor& editor, const EditRequest& request);

}  // namespace tellwick::editor
