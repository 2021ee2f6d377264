/*
 * Inserts and replaces whole nodes, and reports each change as events in the executor's log. The
 * commands follow one pattern: check that the target exists, change the document, then log, so a
 * refused command leaves no event behind. Insertions next to a node and replacements share a
 * helper that looks up the new node's index after the change. The handlers at the end only unpack
 * requests into commands.
 */
#include "brava_editor/default_editor/node_commands.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/core/editor_loggers.h"

namespace tellwick::editor {

namespace {

// The level is tested first so that the message is not put together when warnings are switched
// off. The second argument is whatever identifies the target; the insertion by index passes its
// number as text.
void nodeCommandsRefuse(const char* command, const QString& nodeId) {
  const Logger& log = editorDocumentLog();
  if (log.isLoggable(Level::WARNING)) {
    log.warning(QStringLiteral("%1: node %2 is not in the document; nothing changed").arg(QLatin1String(command), nodeId));
  }
}

// Call this only after the node is in the document: the index comes from a lookup by id, and
// before the insertion there is none to find.
void nodeCommandsLogInserted(MutableDocument& document, CommandExecutor& executor, const NodePtr& node) {
  executor.logChange(
      DocumentEdit::of(std::make_shared<NodeInsertedEvent>(node->id(), document.getNodeIndexById(node->id()))));
}

}  // namespace

void InsertNodeAtIndexCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  // An index equal to the count is allowed and appends: with 3 nodes, 0 to 3 are accepted, while
  // -1 and 4 are refused.
  if (nodeIndex_ < 0 || nodeIndex_ > document.nodeCount()) {
    nodeCommandsRefuse("InsertNodeAtIndexCommand", QString::number(nodeIndex_));
    return;
  }
  document.insertNodeAt(nodeIndex_, newNode_);
  // The requested index is the node's final place here, so no lookup is needed.
  executor.logChange(DocumentEdit::of(std::make_shared<NodeInsertedEvent>(newNode_->id(), nodeIndex_)));
}

QString InsertNodeAtIndexCommand::describe() const {
  return QStringLiteral("Insert node at index %1: ").arg(nodeIndex_) + newNode_->toString();
}

void InsertNodeBeforeNodeCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  // Without this check the insertion would be attempted beside a node that is gone. The helper
  // returns void, so it can be returned directly to leave the command.
  if (!document.getNodeById(existingNodeId_)) return nodeCommandsRefuse("InsertNodeBeforeNodeCommand", existingNodeId_);
  document.insertNodeBefore(existingNodeId_, newNode_);
  nodeCommandsLogInserted(document, executor, newNode_);
}

void InsertNodeAfterNodeCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  if (!document.getNodeById(existingNodeId_)) return nodeCommandsRefuse("InsertNodeAfterNodeCommand", existingNodeId_);
  document.insertNodeAfter(existingNodeId_, newNode_);
  nodeCommandsLogInserted(document, executor, newNode_);
}

void ReplaceNodeCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  // Fetched before the replacement for two reasons: it shows whether the node exists, and the
  // removal event needs the old node, which can no longer be found by id afterwards.
  const NodePtr old = document.getNodeById(existingNodeId_);
  if (!old) return nodeCommandsRefuse("ReplaceNodeCommand", existingNodeId_);
  document.replaceNodeById(existingNodeId_, newNode_);
  // The removal is logged before the insertion, so a listener that follows the events in order
  // drops the old node before it meets the new one, even when both share an id.
  executor.logChange(DocumentEdit::of(std::make_shared<NodeRemovedEvent>(existingNodeId_, old)));
  nodeCommandsLogInserted(document, executor, newNode_);
}

void ReplaceNodeWithEmptyParagraphWithCaretCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const NodePtr old = document.getNodeById(nodeId_);
  // A missing node ends the command silently, without the warning the other commands give.
  if (!old) return;
  // The paragraph takes over the old id, so references by id stay valid although the content is
  // gone.
  const auto paragraph = ParagraphNode::make(nodeId_, SpannedText());
  document.replaceNodeById(nodeId_, paragraph);
  executor.logChange(DocumentEdit::of(std::make_shared<NodeRemovedEvent>(nodeId_, old)));
  nodeCommandsLogInserted(document, executor, paragraph);
  // A previous caret may have used a position that suited the old node but not a text, or an
  // offset beyond the now empty one, so it is set to offset 0. This has to come after the
  // replacement.
  ChangeSelectionCommand::run(executor, paragraph->selectionAt(0), SelectionChangeType::placeCaret,
                              QStringLiteral("userInteraction"));
}

EditCommandPtr handleInsertNodeAtIndexRequest(Editor&, const EditRequest& request) {
  const auto* r = requestAs<InsertNodeAtIndexRequest>(request);
  // A request of another type gives null, which means that this handler does not apply.
  return r ? std::make_shared<InsertNodeAtIndexCommand>(r->nodeIndex, r->newNode) : nullptr;
}

EditCommandPtr handleReplaceNodeRequest(Editor&, const EditRequest& request) {
  const auto* r = requestAs<ReplaceNodeRequest>(request);
  return r ? std::make_shared<ReplaceNodeCommand>(r->existingNodeId, r->newNode) : nullptr;
}

EditCommandPtr handleReplaceNodeWithEmptyParagraphWithCaretRequest(Editor&, const EditRequest& request) {
  const auto* r = requestAs<ReplaceNodeWithEmptyParagraphWithCaretRequest>(request);
  return r ? std::make_shared<ReplaceNodeWithEmptyParagraphWithCaretCommand>(r->nodeId) : nullptr;
}

}  // namespace tellwick::editor
