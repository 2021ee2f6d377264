/*
 * Holds the data side of whole-node edits: requests say what is wanted, commands carry the same
 * values until they run, and handlers link the two. A target is named by id or index and checked
 * only on execution, since the document may change in between. The new node is kept through a
 * shared pointer and must not be null, because its id is read when the insertion is logged.
 * Inserting before or after a node has no request here; other commands, such as those for Enter,
 * build these commands directly.
 */
#pragma once

// Putting whole nodes into the document and swapping one node for another.
// The nodes are inserted as the caller built them.

#include "brava_editor/core/editor.h"

namespace tellwick::editor {

class InsertNodeAtIndexRequest final : public EditRequest {
 public:
  // The index is taken as it is; only the command compares it with the node count of the moment.
  InsertNodeAtIndexRequest(int nodeIndex, NodePtr newNode) : nodeIndex(nodeIndex), newNode(std::move(newNode)) {}
  const int nodeIndex;
  const NodePtr newNode;
  QString typeName() const override { return QStringLiteral("InsertNodeAtIndexRequest"); }
};

class ReplaceNodeRequest final : public EditRequest {
 public:
  ReplaceNodeRequest(QString existingNodeId, NodePtr newNode)
      : existingNodeId(std::move(existingNodeId)), newNode(std::move(newNode)) {}
  // Names the node that is to go. The new node may have a different id, in which case references
  // to the old id no longer find anything.
  const QString existingNodeId;
  const NodePtr newNode;
  QString typeName() const override { return QStringLiteral("ReplaceNodeRequest"); }
};

// Needs only an id, because the replacement is an empty paragraph made by the command under that
// same id.
class ReplaceNodeWithEmptyParagraphWithCaretRequest final : public EditRequest {
 public:
  explicit ReplaceNodeWithEmptyParagraphWithCaretRequest(QString nodeId) : nodeId(std::move(nodeId)) {}
  const QString nodeId;
  QString typeName() const override { return QStringLiteral("ReplaceNodeWithEmptyParagraphWithCaretRequest"); }
  // Two requests are equal when they name the same node; the outcome depends on nothing else they
  // hold.
  friend bool operator==(const ReplaceNodeWithEmptyParagraphWithCaretRequest& a,
                         const ReplaceNodeWithEmptyParagraphWithCaretRequest& b) {
    return a.nodeId == b.nodeId;
  }
};

// An index outside 0..count is refused: nothing changes, nothing is logged.
class InsertNodeAtIndexCommand final : public EditCommand {
 public:
  InsertNodeAtIndexCommand(int nodeIndex, NodePtr newNode) : nodeIndex_(nodeIndex), newNode_(std::move(newNode)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("InsertNodeAtIndexCommand"); }
  // Puts the index and the new node's own text into one line, so it too needs a node that is not
  // null.
  QString describe() const override;

 private:
  int nodeIndex_;
  // Running the command again inserts this same node with the same id, so the earlier one must
  // have left the document by then.
  NodePtr newNode_;
};

// These three refuse (a warning, no change) when the existing node is gone.
class InsertNodeBeforeNodeCommand final : public EditCommand {
 public:
  InsertNodeBeforeNodeCommand(QString existingNodeId, NodePtr newNode)
      : existingNodeId_(std::move(existingNodeId)), newNode_(std::move(newNode)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("InsertNodeBeforeNodeCommand"); }

 private:
  // Serves only as the anchor; the node it names is neither changed nor moved.
  QString existingNodeId_;
  NodePtr newNode_;
};

// Used to open a paragraph below a block or behind a code block. The caret stays with the caller,
// who has to move it once the node is in.
class InsertNodeAfterNodeCommand final : public EditCommand {
 public:
  InsertNodeAfterNodeCommand(QString existingNodeId, NodePtr newNode)
      : existingNodeId_(std::move(existingNodeId)), newNode_(std::move(newNode)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("InsertNodeAfterNodeCommand"); }

 private:
  QString existingNodeId_;
  NodePtr newNode_;
};

// Reported as removal plus insertion, even when the id stays.
class ReplaceNodeCommand final : public EditCommand {
 public:
  ReplaceNodeCommand(QString existingNodeId, NodePtr newNode)
      : existingNodeId_(std::move(existingNodeId)), newNode_(std::move(newNode)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("ReplaceNodeCommand"); }

 private:
  // May equal the new node's id, as when a code block is swapped for a shortened copy of itself.
  QString existingNodeId_;
  NodePtr newNode_;
};

// Combines the swap and the caret in one command, so the selection is not left on a position that
// fitted only the old node. If the node is gone, neither step happens.
class ReplaceNodeWithEmptyParagraphWithCaretCommand final : public EditCommand {
 public:
  explicit ReplaceNodeWithEmptyParagraphWithCaretCommand(QString nodeId) : nodeId_(std::move(nodeId)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("ReplaceNodeWithEmptyParagraphWithCaretCommand"); }

 private:
  QString nodeId_;
};

// The editor argument goes unused in these handlers: the choice depends on the request type alone,
// and whether the target exists is settled when the command runs.
EditCommandPtr handleInsertNodeAtIndexRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleReplaceNodeRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleReplaceNodeWithEmptyParagraphWithCaretRequest(Editor& editor, const EditRequest& request);

}  // namespace tellwick::editor
