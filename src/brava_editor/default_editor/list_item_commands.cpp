/*
 * Edits one list item at a time by swapping nodes: a command looks the node up by id, builds a
 * changed copy or a node of another kind under the same id, puts it in the old one's place and
 * logs the change. No node is altered in place. Unindenting at the outermost level and backspace
 * at the start of an item both end in the conversion to a paragraph. The split also adds a second
 * node and logs its edits as one bracketed group.
 */
#include "brava_editor/default_editor/list_item_commands.h"

#include "brava_editor/core/editor.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/paragraph_commands.h"

namespace tellwick::editor {

namespace {
// Indenting takes an item from 5 to 6 and stops there. The test below uses >=, so an item already
// built deeper is left alone too, with nothing replaced and nothing logged.
constexpr int kListItemDeepestIndent = 6;
}  // namespace

void IndentListItemCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const auto item = requireNode<ListItemNode>(document, nodeId_, "ListItemNode");
  if (item->indent() >= kListItemDeepestIndent) return;
  document.replaceNodeById(nodeId_, item->copyListItemWith({.indent = item->indent() + 1}));
  executor.logChange(nodeChangedEdit(nodeId_));
}

void UnIndentListItemCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const auto item = requireNode<ListItemNode>(document, nodeId_, "ListItemNode");
  if (item->indent() <= 0) {
    // No metadata is handed over, so the paragraph starts from an empty map. Returning afterwards
    // keeps the indent from reaching -1.
    executor.executeCommand(std::make_shared<ConvertListItemToParagraphCommand>(nodeId_));
    return;
  }
  document.replaceNodeById(nodeId_, item->copyListItemWith({.indent = item->indent() - 1}));
  executor.logChange(nodeChangedEdit(nodeId_));
}

void ConvertListItemToParagraphCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const auto item = requireNode<ListItemNode>(document, nodeId_, "ListItemNode");
  MetadataMap metadata = paragraphMetadata_.value_or(MetadataMap());
  // Metadata copied from a list item can still name listItem as its block type, which would mark
  // the new paragraph as the kind it has just left. Another block type, or none, passes through
  // unchanged.
  if (blockTypeIs(metadata, QStringLiteral("listItem"))) {
    metadata.set(QStringLiteral("blockType"), namedAttribution(QStringLiteral("paragraph")));
  }
  document.replaceNodeById(nodeId_, ParagraphNode::make(nodeId_, item->text(), 0, metadata));
  executor.logChange(nodeChangedEdit(nodeId_));
}

void ConvertParagraphToListItemCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const auto paragraph = requireNode<ParagraphNode>(document, nodeId_, "ParagraphNode");
  // Id and text carry over, so a position that names this node by id still finds it after the
  // conversion.
  document.replaceNodeById(nodeId_, std::make_shared<const ListItemNode>(nodeId_, type_, paragraph->text()));
  executor.logChange(nodeChangedEdit(nodeId_));
}

void ChangeListItemTypeCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const auto item = requireNode<ListItemNode>(document, nodeId_, "ListItemNode");
  document.replaceNodeById(nodeId_, std::make_shared<const ListItemNode>(nodeId_, type_, item->text()));
  executor.logChange(nodeChangedEdit(nodeId_));
}

void SplitListItemCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const auto item = requireNode<ListItemNode>(document, nodeId_, "ListItemNode");
  const SpannedText& text = item->text();
  // An offset outside the text is pulled to the nearer end: with 5 characters, 9 becomes 5 and
  // leaves the second item empty, while -1 becomes 0 and leaves the first one empty.
  const int offset = std::clamp(splitOffset_, 0, text.length());
  const SpannedText endText = offset < text.length() ? text.copyText(offset, text.length()) : SpannedText();
  // With "abcdef" and offset 2, "ab" stays under the old id and "cdef" goes to the new node. The
  // old id has to survive this step, because the insertion below uses it to find its place.
  document.replaceNodeById(nodeId_, item->copyListItemWith({.text = text.copyText(0, offset)}));
  document.insertNodeAfter(nodeId_, std::make_shared<const ListItemNode>(newNodeId_, item->type(), endText, item->indent()));
  // The composing region may cover text that has just moved to another node, so it is dropped.
  context.composer().setComposingRegion(std::nullopt);
  // The index is asked for after the insertion, since the new id has no place in the document
  // before it.
  executor.logChanges({SplitListItemIntention::start(), nodeChangedEdit(nodeId_),
                       nodeInsertedEdit(newNodeId_, document.getNodeIndexById(newNodeId_)), SplitListItemIntention::end()});
}

EditCommandPtr handleIndentListItemRequest(Editor&, const EditRequest& request) {
  return commandFrom<IndentListItemCommand>(request, &IndentListItemRequest::nodeId);
}

EditCommandPtr handleUnIndentListItemRequest(Editor&, const EditRequest& request) {
  return commandFrom<UnIndentListItemCommand>(request, &UnIndentListItemRequest::nodeId);
}

EditCommandPtr handleChangeListItemTypeRequest(Editor&, const EditRequest& request) {
  return commandFrom<ChangeListItemTypeCommand>(request, &ChangeListItemTypeRequest::nodeId,
                                                &ChangeListItemTypeRequest::newType);
}

EditCommandPtr handleConvertListItemToParagraphRequest(Editor&, const EditRequest& request) {
  return commandFrom<ConvertListItemToParagraphCommand>(request, &ConvertListItemToParagraphRequest::nodeId);
}

EditCommandPtr handleConvertParagraphToListItemRequest(Editor&, const EditRequest& request) {
  return commandFrom<ConvertParagraphToListItemCommand>(request, &ConvertParagraphToListItemRequest::nodeId,
                                                        &ConvertParagraphToListItemRequest::type);
}

EditCommandPtr handleDeleteUpstreamAtBeginningOfListItemRequest(Editor&, const EditRequest& request) {
  const auto* r = upstreamAtBeginningOf<ListItemNode>(request);
  // Passing the item's own metadata is what sets this apart from the plain conversion request. The
  // command then rewrites a listItem block type to paragraph.
  return r ? std::make_shared<ConvertListItemToParagraphCommand>(r->node->id(), r->node->copyMetadata()) : nullptr;
}

}  // namespace tellwick::editor
