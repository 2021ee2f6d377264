/*
 * Changes paragraphs by putting edited copies of nodes in place of the old ones and then reporting
 * the change events to the executor. Split and combine work on the document directly, and split
 * also writes the caret and the current styles into the composer. The soft newline and Backspace
 * at a paragraph's start are built from smaller commands run through the executor, so they read
 * the composer's selection and the document between steps. The handlers at the end map each
 * request to its command.
 */
#include "brava_editor/default_editor/paragraph_commands.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/editor_loggers.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/text_commands.h"

namespace tellwick::editor {

namespace {

void paragraphInfo(const QString& message) { editorDocumentLog().info(message); }
// Asked before a message is put together from ids, lengths or toString(), so that work is skipped
// while INFO is off.
bool paragraphInfoOn() { return editorDocumentLog().isLoggable(Level::INFO); }

}  // namespace

bool defaultAttributionsToExtendToNewParagraph(const TextAttribution& attribution) {
  // Only a NamedTextAttribution has a name to compare. Other kinds of attribution give false, so
  // with this filter they do not go on past a split.
  const auto* named = dynamic_cast<const NamedTextAttribution*>(&attribution);
  if (!named) return false;
  const QString& name = named->name();
  return name == QLatin1String("bold") || name == QLatin1String("italics") || name == QLatin1String("underline") ||
         name == QLatin1String("strikethrough");
}

void SplitParagraphCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  MutableDocumentComposer& composer = context.composer();
  paragraphInfo(QStringLiteral("Executing SplitParagraphCommand"));
  // The cast gives null both for a missing node and for a node of another kind, so one check
  // covers both. The warning looks the node up again to tell the two apart, and the command ends
  // with the document unchanged and no events logged.
  const auto paragraph = std::dynamic_pointer_cast<const ParagraphNode>(document.getNodeById(nodeId_));
  if (!paragraph) {
    if (paragraphInfoOn()) {
      const NodePtr node = document.getNodeById(nodeId_);
      paragraphInfo(QStringLiteral("WARNING: Cannot split paragraph for node of type: ") +
                    (node ? node->toString() : QStringLiteral("null")) + QStringLiteral("."));
    }
    return;
  }
  const SpannedText& text = paragraph->text();
  // An offset outside the text is pulled to the nearest end: in a text of 5 characters, 9 becomes
  // 5 and -2 becomes 0.
  const int offset = std::clamp(splitOffset_, 0, text.length());
  // Both halves are copied before the node is replaced. "Hello" at offset 2 gives "He" and "llo";
  // at offset 5 the second half is empty.
  const SpannedText startText = text.copyText(0, offset);
  const SpannedText endText = text.copyText(offset, text.length());
  if (paragraphInfoOn()) {
    // Lengths in place of the writer's text.
    paragraphInfo(QStringLiteral("Splitting paragraph:"));
    paragraphInfo(QStringLiteral(" - start text: %1 characters").arg(startText.length()));
    paragraphInfo(QStringLiteral(" - end text: %1 characters").arg(endText.length()));
  }
  // Only a split at the end leaves an empty second half that needs its styles carried by the
  // composer. The test for offset > 0 keeps an empty paragraph out, where offset - 1 would be -1.
  if (offset == text.length() && offset > 0) {
    // An empty text holds no spans: the styles of the last character that
    // may follow a split go on as the composer's styles for the new paragraph.
    ComposerPreferences& preferences = composer.preferences();
    // Looks only at what the last character carries. If that is bold plus an attribution the
    // filter refuses, bold is added to the current styles unless already there, and the refused
    // one is taken out if present. Current styles that the last character does not carry stay as
    // they are.
    for (const auto& attribution : text.getAllAttributionsAt(offset - 1)) {
      if (extend_ && extend_(*attribution)) {
        if (!preferences.currentStyles().contains(*attribution)) preferences.addStyle(attribution);
      } else if (preferences.currentStyles().contains(*attribution)) {
        preferences.removeStyle(*attribution);
      }
    }
  }
  paragraphInfo(QStringLiteral(" - changing the original paragraph text due to split"));
  document.replaceNodeById(paragraph->id(), paragraph->copyParagraphWith({.text = startText}));
  // `paragraph` still holds the node from before the replace, so indent and metadata come from the
  // original. The indent goes to the new paragraph in either case, the metadata only when
  // inheritMetadata_ is set.
  const auto created = ParagraphNode::make(newNodeId_, endText, paragraph->indent(),
                                           inheritMetadata_ ? paragraph->copyMetadata() : MetadataMap());
  paragraphInfo(QStringLiteral(" - inserting new node in document"));
  document.insertNodeAfter(paragraph->id(), created);
  if (paragraphInfoOn()) {
    paragraphInfo(QStringLiteral(" - inserted new node: ") + newNodeId_ + QStringLiteral(" after old one: ") +
                  paragraph->id());
  }
  // Read before the caret moves, because the selection event below reports the old and the new
  // selection.
  const std::optional<DocumentSelection> oldSelection = composer.selection();
  const DocumentSelection caret = DocumentSelection::collapsed(DocumentPosition::text(newNodeId_, 0));
  composer.setSelectionWithReason(caret, QStringLiteral("userInteraction"));
  // Cleared along with the caret move, so that no composing region is left pointing into text that
  // has just been cut in two.
  composer.setComposingRegion(std::nullopt);
  // An empty second half counts as submitting the paragraph, anything else as splitting it:
  // "Hello" at 5 is a submit, at 2 a split. The same flag picks the opening and the closing event,
  // so the pair matches. The index of the new node is looked up after the insert, since it has
  // none before.
  const bool submit = endText.isEmpty();
  executor.logChanges({submit ? SubmitParagraphIntention::start() : SplitParagraphIntention::start(),
                       nodeChangedEdit(paragraph->id()),
                       nodeInsertedEdit(newNodeId_, document.getNodeIndexById(newNodeId_)),
                       std::make_shared<const SelectionChangeEvent>(oldSelection, caret, SelectionChangeType::insertContent),
                       std::make_shared<const ComposingRegionChangeEvent>(std::nullopt),
                       submit ? SubmitParagraphIntention::end() : SplitParagraphIntention::end()});
}

void CombineParagraphsCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  paragraphInfo(QStringLiteral("Executing CombineParagraphsCommand"));
  if (paragraphInfoOn()) {
    paragraphInfo(QStringLiteral(" - merging \"") + firstNodeId_ + QStringLiteral("\" <- \"") + secondNodeId_ +
                  QStringLiteral("\""));
  }
  // Kept apart from the cast result so that the warning can name the node's real type.
  const NodePtr secondNode = document.getNodeById(secondNodeId_);
  const auto second = std::dynamic_pointer_cast<const TextNode>(secondNode);
  if (!second) {
    if (paragraphInfoOn()) {
      paragraphInfo(QStringLiteral("WARNING: Cannot merge node of type: ") +
                    (secondNode ? secondNode->toString() : QStringLiteral("null")) + QStringLiteral(" into node above."));
    }
    return;
  }
  // Starts at the node directly above, so that a second node at the top of the document gets its
  // own message. The loop then climbs until it meets firstNodeId_, which means the two nodes need
  // not be neighbours: with A, a block and B, joining A and B leaves the block standing. If
  // firstNodeId_ lies below or is unknown, the climb runs off the top and `first` ends up null.
  NodePtr first = document.getNodeBeforeById(second->id());
  if (!first) {
    paragraphInfo(QStringLiteral("At top of document. Cannot merge with node above."));
    return;
  }
  while (first && first->id() != firstNodeId_) first = document.getNodeBeforeById(first->id());
  if (!first) {
    paragraphInfo(QStringLiteral("The specified `firstNodeId` is not the node before `secondNodeId`."));
    return;
  }
  const auto firstText = std::dynamic_pointer_cast<const TextNode>(first);
  if (!firstText) {
    if (paragraphInfoOn()) paragraphInfo(QStringLiteral("Cannot merge ParagraphNode into node of type: ") + first->toString());
    return;
  }
  // Works on a copy, as the nodes are held as const; the document sees the joined text only
  // through the replace.
  SpannedText merged = firstText->text();
  merged.append(second->text());
  const auto* firstParagraph = dynamic_cast<const ParagraphNode*>(firstText.get());
  // An empty paragraph gives way to the style of what is joined into it: an empty plain paragraph
  // followed by a heading "Title" becomes a heading, still under the first node's id. Once the
  // first node has text, or is not a paragraph, it keeps its own metadata.
  if (firstText->text().isEmpty() && firstParagraph) {
    document.replaceNodeById(first->id(), firstParagraph->copyParagraphWith({.text = merged, .metadata = second->copyMetadata()}));
  } else {
    document.replaceNodeById(first->id(), firstText->copyTextNodeWith({.text = merged}));
  }
  if (!document.deleteNode(second->id())) {
    paragraphInfo(QStringLiteral("ERROR: Failed to delete the currently selected node from the document."));
  }
  // `second` still owns the node after its removal from the document, so the event can be built
  // from it.
  executor.logChanges({nodeRemovedEdit(second), nodeChangedEdit(first->id())});
}

void ChangeParagraphBlockTypeCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const auto paragraph = requireNode<ParagraphNode>(document, nodeId_, "ParagraphNode");
  MetadataMap metadata = paragraph->copyMetadata();
  // The other metadata entries stay, since only this key of the copy is set. Without a block type
  // an empty value is passed.
  metadata.set(QStringLiteral("blockType"), blockType_ ? MetadataValue(blockType_) : MetadataValue());
  document.replaceNodeById(nodeId_, paragraph->copyParagraphWith({.metadata = metadata}));
  executor.logChange(nodeChangedEdit(nodeId_));
}

void IndentParagraphCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const auto paragraph = std::dynamic_pointer_cast<const ParagraphNode>(document.getNodeById(nodeId_));
  // A missing node or one that is not a paragraph is passed over silently. No upper limit is
  // applied to the indent here.
  if (!paragraph) return;
  document.replaceNodeById(nodeId_, paragraph->copyParagraphWith({.indent = paragraph->indent() + 1}));
  executor.logChange(nodeChangedEdit(nodeId_));
}

void UnIndentParagraphCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const auto paragraph = std::dynamic_pointer_cast<const ParagraphNode>(document.getNodeById(nodeId_));
  // At indent 0 nothing is replaced and no event is logged, so this command does not take an
  // indent below zero.
  if (!paragraph || paragraph->indent() <= 0) return;
  document.replaceNodeById(nodeId_, paragraph->copyParagraphWith({.indent = paragraph->indent() - 1}));
  executor.logChange(nodeChangedEdit(nodeId_));
}

void ConvertTextNodeToParagraphCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const auto node = requireNode<TextNode>(document, nodeId_, "TextNode");
  // A paragraph is only retyped and keeps its other metadata. Another kind of text node is rebuilt
  // from its id and text alone, so whatever else it held is not passed on; keeping the id lets
  // positions that name the node still find it.
  if (const auto* paragraph = dynamic_cast<const ParagraphNode*>(node.get())) {
    document.replaceNodeById(
        nodeId_, paragraph->copyWithAddedMetadata({{QStringLiteral("blockType"), namedAttribution(QStringLiteral("paragraph"))}}));
  } else {
    document.replaceNodeById(nodeId_, ParagraphNode::make(nodeId_, node->text()));
  }
  executor.logChange(nodeChangedEdit(nodeId_));
}

const EditCommandPtr& InsertSoftNewlineCommand::shared() {
  // The command has no fields, so a single instance can serve every request. It is made on the
  // first call and lives on, which keeps the returned reference valid.
  static const EditCommandPtr command = std::make_shared<InsertSoftNewlineCommand>();
  return command;
}

void InsertSoftNewlineCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocumentComposer& composer = context.composer();
  const std::optional<DocumentSelection> selection = composer.selection();
  if (!selection || !selection->base().nodePositionAs<TextNodePosition>()) return;
  // An expanded selection is deleted first. The selection must then be read again, since the old
  // one may name text or nodes that are gone, and without a selection there is no place to insert.
  if (!selection->isCollapsed()) executor.executeCommand(std::make_shared<DeleteSelectionCommand>(TextAffinity::downstream));
  const std::optional<DocumentSelection> after = composer.selection();
  if (!after) return;
  // The newline becomes a character of the text, so the node is not split. It is inserted with an
  // empty attribution set.
  executor.executeCommand(std::make_shared<InsertTextCommand>(after->extent(), QStringLiteral("\n"), AttributionSet()));
}

NodePtr upstreamNodeSkippingKeptBlocks(const MutableDocument& document, const DocumentNode& node) {
  NodePtr upstream = document.getNodeBeforeById(node.id());
  // Climbs past blocks that are not deletable and stops at anything else, a deletable block
  // included. With paragraph A, a kept block and paragraph B, the result for B is A; with only
  // kept blocks above, it is null.
  while (upstream && dynamic_cast<const BlockNode*>(upstream.get()) && !upstream->isDeletable()) {
    upstream = document.getNodeBeforeById(upstream->id());
  }
  return upstream;
}

void DeleteUpstreamAtBeginningOfParagraphCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const auto* paragraph = dynamic_cast<const ParagraphNode*>(node_.get());
  if (!paragraph) return;
  // A paragraph of another block type needs two presses: the first only turns it into a plain
  // paragraph and stops here, the second goes on to the node above.
  if (!hasBlockType(*paragraph, QStringLiteral("paragraph"))) {
    executor.executeCommand(
        std::make_shared<ChangeParagraphBlockTypeCommand>(paragraph->id(), namedAttribution(QStringLiteral("paragraph"))));
    return;
  }
  const NodePtr upstream = upstreamNodeSkippingKeptBlocks(document, *paragraph);
  if (!upstream) return;
  if (dynamic_cast<const TextNode*>(upstream.get())) {
    const std::optional<DocumentSelection> selection = context.composer().selection();
    if (!selection) return;
    const NodePtr extentNode = document.getNode(selection->extent());
    if (!extentNode) return;
    // The merge goes by the node at the selection's extent, and its target is found with the same
    // skipping as above, which CombineParagraphsCommand allows because it climbs as well.
    const auto target = std::dynamic_pointer_cast<const TextNode>(upstreamNodeSkippingKeptBlocks(document, *extentNode));
    if (!target) return;
    // Taken before the merge, as this is where the two texts meet: "abc" joined with "de" puts the
    // caret at 3, between c and d.
    const int length = target->text().length();
    executor.executeCommand(std::make_shared<CombineParagraphsCommand>(target->id(), extentNode->id()));
    ChangeSelectionCommand::run(executor, DocumentSelection::collapsed(DocumentPosition::text(target->id(), length)),
                                SelectionChangeType::deleteContent, QStringLiteral("userInteraction"));
    return;
  }
  // The layout is asked at most once for each command object, and the kept answer decides later
  // runs too.
  if (!visualSelectionSupported_) visualSelectionSupported_ = layoutSupportsVisualSelection(context, upstream->id());
  if (*visualSelectionSupported_) {
    moveCaretToEndOfPrecedingNode(context, executor);
    // Read from the document again, because node_ is the node as it was when the command was made.
    // The caret is moved before the empty paragraph is deleted, so it is not left in a node that
    // is gone.
    const auto current = std::dynamic_pointer_cast<const TextNode>(document.getNodeById(paragraph->id()));
    if (current && current->text().isEmpty()) executor.executeCommand(std::make_shared<DeleteNodeCommand>(paragraph->id()));
  } else {
    // When the layout cannot show the node above as selected, that node is deleted at once and the
    // paragraph stays.
    executor.executeCommand(std::make_shared<DeleteNodeCommand>(upstream->id()));
  }
}

EditCommandPtr handleCombineParagraphsRequest(Editor&, const EditRequest& request) {
  // Both ids are QStrings, so swapping them here would still compile but would turn the merge
  // around.
  return commandFrom<CombineParagraphsCommand>(request, &CombineParagraphsRequest::firstNodeId,
                                               &CombineParagraphsRequest::secondNodeId);
}

EditCommandPtr handleChangeParagraphBlockTypeRequest(Editor&, const EditRequest& request) {
  return commandFrom<ChangeParagraphBlockTypeCommand>(request, &ChangeParagraphBlockTypeRequest::nodeId,
                                                      &ChangeParagraphBlockTypeRequest::blockType);
}

EditCommandPtr handleIndentParagraphRequest(Editor&, const EditRequest& request) {
  return commandFrom<IndentParagraphCommand>(request, &IndentParagraphRequest::nodeId);
}

EditCommandPtr handleUnIndentParagraphRequest(Editor&, const EditRequest& request) {
  return commandFrom<UnIndentParagraphCommand>(request, &UnIndentParagraphRequest::nodeId);
}

EditCommandPtr handleConvertTextNodeToParagraphRequest(Editor&, const EditRequest& request) {
  return commandFrom<ConvertTextNodeToParagraphCommand>(request, &ConvertTextNodeToParagraphRequest::nodeId);
}

EditCommandPtr handleInsertSoftNewlineAtCaretRequest(Editor&, const EditRequest& request) {
  // Null for any other type of request.
  return requestAs<InsertSoftNewlineAtCaretRequest>(request) ? InsertSoftNewlineCommand::shared() : nullptr;
}

EditCommandPtr handleDeleteUpstreamAtBeginningOfParagraphRequest(Editor&, const EditRequest& request) {
  const auto* r = upstreamAtBeginningOf<ParagraphNode>(request);
  return r ? std::make_shared<DeleteUpstreamAtBeginningOfParagraphCommand>(r->node) : nullptr;
}

}  // namespace tellwick::editor
