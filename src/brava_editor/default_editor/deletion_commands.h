#pragma once

// Removing content: a range across nodes, the selection, one node, the
// character before the caret, and Backspace at the upstream edge of a block.

#include "brava_editor/core/editor.h"

#include <optional>

namespace tellwick::editor {

class BlockNode;

class DeleteContentRequest final : public EditRequest {
 public:
  explicit DeleteContentRequest(DocumentRange documentRange) : documentRange(std::move(documentRange)) {}
  const DocumentRange documentRange;
  QString typeName() const override { return QStringLiteral("DeleteContentRequest"); }
};

class DeleteSelectionRequest final : public EditRequest {
 public:
  explicit DeleteSelectionRequest(TextAffinity affinity) : affinity(affinity) {}
  const TextAffinity affinity;
  QString typeName() const override { return QStringLiteral("DeleteSelectionRequest"); }
};

class DeleteNodeRequest final : public EditRequest {
 public:
  explicit DeleteNodeRequest(QString nodeId) : nodeId(std::move(nodeId)) {}
  const QString nodeId;
  QString typeName() const override { return QStringLiteral("DeleteNodeRequest"); }
};

class DeleteUpstreamCharacterRequest final : public EditRequest {
 public:
  QString typeName() const override { return QStringLiteral("DeleteUpstreamCharacterRequest"); }
};

class DeleteUpstreamAtBeginningOfNodeRequest final : public EditRequest {
 public:
  explicit DeleteUpstreamAtBeginningOfNodeRequest(NodePtr node) : node(std::move(node)) {}
  const NodePtr node;
  QString typeName() const override { return QStringLiteral("DeleteUpstreamAtBeginningOfNodeRequest"); }
};

// The request when it is one to delete upstream at the start of a `Kind`
// node, else none: each kind of node answers it with its own command.
template <class Kind>
const DeleteUpstreamAtBeginningOfNodeRequest* upstreamAtBeginningOf(const EditRequest& request) {
  const auto* r = requestAs<DeleteUpstreamAtBeginningOfNodeRequest>(request);
  return r && dynamic_cast<const Kind*>(r->node.get()) ? r : nullptr;
}

class DeleteContentCommand final : public EditCommand {
 public:
  explicit DeleteContentCommand(DocumentRange documentRange) : range_(std::move(documentRange)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("DeleteContentCommand"); }
  QString describe() const override { return QStringLiteral("Delete content within range: ") + range_.toString(); }

 private:
  DocumentRange range_;
};

class DeleteSelectionCommand final : public EditCommand {
 public:
  explicit DeleteSelectionCommand(TextAffinity affinity) : affinity_(affinity) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("DeleteSelectionCommand"); }
  QString describe() const override { return QStringLiteral("Delete selected content"); }

 private:
  TextAffinity affinity_;
};

class DeleteNodeCommand final : public EditCommand {
 public:
  explicit DeleteNodeCommand(QString nodeId) : nodeId_(std::move(nodeId)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("DeleteNodeCommand"); }

 private:
  QString nodeId_;
};

class DeleteUpstreamCharacterCommand final : public EditCommand {
 public:
  // The one command the handler answers with.
  static const EditCommandPtr& shared();
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("DeleteUpstreamCharacterCommand"); }
};

// Keeps the layout's answer of its first run, so a rerun on the same state
// does the same. Without a layout or a component the block counts as
// supporting a visual selection: the caret moves, nothing is deleted.
class DeleteUpstreamAtBeginningOfBlockNodeCommand final : public EditCommand {
 public:
  explicit DeleteUpstreamAtBeginningOfBlockNodeCommand(NodePtr blockNode) : node_(std::move(blockNode)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("DeleteUpstreamAtBeginningOfBlockNodeCommand"); }

 private:
  NodePtr node_;
  std::optional<bool> visualSelectionSupported_;
};

// Moves the caret to the end of the node before the caret's node; nothing
// without a selection or a node before.
void moveCaretToEndOfPrecedingNode(EditContext& context, CommandExecutor& executor);
// Whether the layout under "layout" shows `nodeId` with visual selection;
// true without a layout or a component (the caret moves, nothing is deleted).
bool layoutSupportsVisualSelection(EditContext& context, const QString& nodeId);

EditCommandPtr handleDeleteContentRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleDeleteSelectionRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleDeleteNodeRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleDeleteUpstreamCharacterRequest(Editor& editor, const EditRequest& request);
// Answers for a block node only; text nodes have their own commands.
EditCommandPtr handleDeleteUpstreamAtBeginningOfBlockNodeRequest(Editor& editor, const EditRequest& request);

}  // namespace tellwick::editor
