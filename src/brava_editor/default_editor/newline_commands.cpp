/*
 * Carries out Enter in two stages. A handler picks a command by the node at the selection's base;
 * the shared execute then checks for protected nodes, deletes an expanded selection and hands the
 * resulting caret to doInsertNewline of the command that fits the node there. The variants split a
 * text node, turn an empty list item or task into a paragraph, or work inside a code block, mostly
 * by running other commands through the executor. The new node's id is chosen beforehand and
 * shared by all steps, so the caret can be placed in a node that a previous command has just made.
 */
#include "brava_editor/default_editor/newline_commands.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/editor_loggers.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/core/task_node.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/list_item_commands.h"
#include "brava_editor/default_editor/node_commands.h"
#include "brava_editor/default_editor/paragraph_commands.h"
#include "brava_editor/default_editor/task_commands.h"
#include "brava_editor/default_editor/text_commands.h"

namespace tellwick::editor {

namespace {

// Offset 0 is valid even in an empty node, so this works after a split at the very end of a text.
// The node must already be in the document.
void newlineCaretAt(CommandExecutor& executor, const QString& nodeId) {
  ChangeSelectionCommand::run(executor, DocumentSelection::collapsed(DocumentPosition::text(nodeId, 0)),
                              SelectionChangeType::insertContent, QStringLiteral("userInteraction"));
}

// The node under the composer's selection's base, when there is a selection.
NodePtr newlineBaseNode(Editor& editor) {
  // The base is where the selection started, not necessarily where it comes first in the document.
  // After a deletion the caret may therefore be in a different node, which execute deals with.
  const std::optional<DocumentSelection>& selection = editor.composer().selection();
  return selection ? editor.document().getNode(selection->base()) : nullptr;
}

// The command for the node the caret stands in, as the handlers choose it.
std::unique_ptr<BaseInsertNewlineAtCaretCommand> newlineCommandFor(const DocumentNode* node, const QString& newNodeId) {
  // These tests mirror the handlers at the end of the file. A new kind of node with its own Enter
  // behaviour has to be added in both places, or Enter would act differently with an expanded
  // selection than with a plain caret.
  if (dynamic_cast<const ListItemNode*>(node)) return std::make_unique<InsertNewlineInListItemAtCaretCommand>(newNodeId);
  // The cast comes first because it also fails on null, so the node is not dereferenced when there
  // is none. A null node falls through to the default command.
  if (dynamic_cast<const ParagraphNode*>(node) && hasBlockType(*node, QStringLiteral("code"))) {
    return std::make_unique<InsertNewlineInCodeBlockAtCaretCommand>(newNodeId);
  }
  if (dynamic_cast<const TaskNode*>(node)) return std::make_unique<InsertNewlineInTaskAtCaretCommand>(newNodeId);
  return std::make_unique<DefaultInsertNewlineAtCaretCommand>(newNodeId);
}

}  // namespace

void BaseInsertNewlineAtCaretCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  MutableDocumentComposer& composer = context.composer();
  // Taken as a copy, because the deletion below changes the composer's selection while this one
  // describes the state before it.
  const std::optional<DocumentSelection> selection = composer.selection();
  if (!selection) return;
  // Runs before anything is deleted, so a single protected node leaves the text and the selection
  // as they were.
  for (const auto& node : document.getNodesInside(selection->base(), selection->extent())) {
    if (!node->isDeletable()) return;  // Enter never removes or splits a protected node
  }
  if (selection->isCollapsed()) {
    doInsertNewline(context, executor, selection->extent());
    return;
  }
  // The deletion moves the caret, so the selection is read again afterwards; the old extent may
  // point into a node that no longer exists.
  executor.executeCommand(std::make_shared<DeleteSelectionCommand>(TextAffinity::downstream));
  const std::optional<DocumentSelection> after = composer.selection();
  if (!after) return;
  // This command was chosen by the selection's base; after the deletion the
  // caret may stand in another kind of node (a selection dragged upwards
  // into a list item), and the split must be that node's.
  const NodePtr landed = document.getNode(after->extent());
  if (!landed) return;
  const auto own = newlineCommandFor(landed.get(), newNodeId_);
  // The type name tells whether the node still suits this command. Dragging from a paragraph up
  // into a list item, for example, starts with the default command but ends with the list item
  // one. Both hold the same new id, so the id announced by the request stays valid either way.
  if (own->typeName() == typeName()) {
    doInsertNewline(context, executor, after->extent());
  } else {
    own->doInsertNewline(context, executor, after->extent());
  }
}

void DefaultInsertNewlineAtCaretCommand::doInsertNewline(EditContext& context, CommandExecutor& executor,
                                                        const DocumentPosition& caret) {
  MutableDocument& document = context.document();
  // This kind of position marks an edge of a block and has no text offset, so there is nothing to
  // split. On the upstream edge the empty paragraph goes before the block, on the downstream edge
  // after it, and the caret moves into it in both cases.
  if (const auto* edge = caret.nodePositionAs<UpstreamDownstreamNodePosition>()) {
    const auto paragraph = ParagraphNode::make(newNodeId_, SpannedText());
    if (edge->affinity() == TextAffinity::upstream) {
      executor.executeCommand(std::make_shared<InsertNodeBeforeNodeCommand>(caret.nodeId(), paragraph));
    } else {
      executor.executeCommand(std::make_shared<InsertNodeAfterNodeCommand>(caret.nodeId(), paragraph));
    }
    newlineCaretAt(executor, newNodeId_);
    return;
  }
  const auto* at = caret.nodePositionAs<TextNodePosition>();
  const auto node = std::dynamic_pointer_cast<const TextNode>(document.getNode(caret));
  // A caret without a text offset, or in a node without text, ends here with no change.
  if (!at || !node) return;
  editorOpsLog().finer(QStringLiteral("Splitting paragraph in two."));
  // The flag is false only when the caret is at the end of the text: in "Title" it is true at
  // offset 2 and false at 5.
  executor.executeCommand(std::make_shared<SplitParagraphCommand>(node->id(), at->offset(), newNodeId_,
                                                                  at->offset() != node->text().length(),
                                                                  defaultAttributionsToExtendToNewParagraph));
  // A split that was refused made no node: the caret stays where it is.
  if (document.getNodeById(newNodeId_)) newlineCaretAt(executor, newNodeId_);
}

void InsertNewlineInListItemAtCaretCommand::doInsertNewline(EditContext& context, CommandExecutor& executor,
                                                           const DocumentPosition& caret) {
  const auto* at = caret.nodePositionAs<TextNodePosition>();
  const auto item = std::dynamic_pointer_cast<const ListItemNode>(context.document().getNode(caret));
  if (!at || !item) return;
  // Enter in an empty item leaves the list instead of adding another empty item. The node keeps
  // its id and no node is added, so the new id goes unused and the caret is not moved here.
  if (item->text().isEmpty()) {
    executor.executeCommand(std::make_shared<ConvertListItemToParagraphCommand>(item->id()));
    return;
  }
  executor.executeCommand(std::make_shared<SplitListItemCommand>(item->id(), at->offset(), newNodeId_));
  // The split leaves the caret alone, so it has to be moved to the start of the new item here.
  newlineCaretAt(executor, newNodeId_);
}

void InsertNewlineInTaskAtCaretCommand::doInsertNewline(EditContext& context, CommandExecutor& executor,
                                                       const DocumentPosition& caret) {
  const auto* at = caret.nodePositionAs<TextNodePosition>();
  const auto task = std::dynamic_pointer_cast<const TaskNode>(context.document().getNode(caret));
  if (!at || !task) return;
  if (task->text().isEmpty()) {
    executor.executeCommand(std::make_shared<ConvertTaskToParagraphCommand>(task->id()));
    return;
  }
  // Only the offset and the new id are passed, unlike the list split, so this command has to find
  // the task on its own. It must run while the selection still stands in that task.
  executor.executeCommand(std::make_shared<SplitExistingTaskCommand>(at->offset(), newNodeId_));
  newlineCaretAt(executor, newNodeId_);
}

void InsertNewlineInCodeBlockAtCaretCommand::doInsertNewline(EditContext& context, CommandExecutor& executor,
                                                            const DocumentPosition& caret) {
  const auto* at = caret.nodePositionAs<TextNodePosition>();
  const auto node = std::dynamic_pointer_cast<const TextNode>(context.document().getNode(caret));
  if (!at || !node || !hasBlockType(*node, QStringLiteral("code"))) return;
  const SpannedText& text = node->text();
  // A line break at the very end, with the caret behind it, means the last line is empty, and a
  // further Enter leaves the block. With "a;\n" and the caret at 3, the block becomes "a;" and an
  // empty paragraph opens below it. The emptiness test comes first because lastChar needs a
  // character to look at.
  if (!text.isEmpty() && at->offset() == text.length() && text.lastChar() == QLatin1Char('\n')) {
    // The shortening is done on a copy and put in with a replace command, since the node in the
    // document is const.
    SpannedText shortened = text;
    shortened.removeRange(text.length() - 1, text.length());
    executor.executeCommand(std::make_shared<ReplaceNodeCommand>(node->id(), node->copyTextNodeWith({.text = shortened})));
    executor.executeCommand(
        std::make_shared<InsertNodeAfterNodeCommand>(node->id(), ParagraphNode::make(newNodeId_, SpannedText())));
    newlineCaretAt(executor, newNodeId_);
    return;
  }
  executor.executeCommand(
      std::make_shared<InsertTextCommand>(DocumentPosition::text(node->id(), text.length()), QStringLiteral("\n"), AttributionSet()));
}

EditCommandPtr handleInsertNewlineInListItemRequest(Editor& editor, const EditRequest& request) {
  const auto* r = requestAs<InsertNewlineAtCaretRequest>(request);
  // With no selection the base node is null, the cast fails and the handler declines.
  if (!r || !dynamic_cast<const ListItemNode*>(newlineBaseNode(editor).get())) return nullptr;
  return std::make_shared<InsertNewlineInListItemAtCaretCommand>(r->newNodeId);
}

EditCommandPtr handleInsertNewlineInCodeBlockRequest(Editor& editor, const EditRequest& request) {
  const auto* r = requestAs<InsertNewlineAtCaretRequest>(request);
  if (!r) return nullptr;
  const NodePtr node = newlineBaseNode(editor);
  // The order matters: the block type is read only once the cast has shown that the node exists
  // and is a paragraph.
  if (!dynamic_cast<const ParagraphNode*>(node.get()) || !hasBlockType(*node, QStringLiteral("code"))) return nullptr;
  return std::make_shared<InsertNewlineInCodeBlockAtCaretCommand>(r->newNodeId);
}

EditCommandPtr handleInsertNewlineInTaskRequest(Editor& editor, const EditRequest& request) {
  const auto* r = requestAs<InsertNewlineAtCaretRequest>(request);
  if (!r || !dynamic_cast<const TaskNode*>(newlineBaseNode(editor).get())) return nullptr;
  return std::make_shared<InsertNewlineInTaskAtCaretCommand>(r->newNodeId);
}

EditCommandPtr handleInsertNewlineRequest(Editor&, const EditRequest& request) {
  const auto* r = requestAs<InsertNewlineAtCaretRequest>(request);
  // Looks at the request type alone and so would also answer for list items, tasks and code
  // blocks. Where the first answer wins, the specific handlers have to be asked before it.
  return r ? std::make_shared<DefaultInsertNewlineAtCaretCommand>(r->newNodeId) : nullptr;
}

}  // namespace tellwick::editor
