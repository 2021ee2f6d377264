/*
 * Inserts characters by copying the target node's text, changing the copy, replacing the node and
 * logging a TextInsertionEvent. The two commands that take a position share the helpers below: one
 * finds the text node, the other validates the offset. The caret command first resolves the
 * selection to a text position and then leaves the insertion to InsertTextCommand, which also
 * moves the caret.
 */
#include "brava_editor/default_editor/text_commands.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/editor_exception.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/node_commands.h"
#include "brava_editor/core/editor_loggers.h"

namespace tellwick::editor {

namespace {

// The text node at the position, or none after the SHOUT line.
std::shared_ptr<const TextNode> textCommandsTarget(MutableDocument& document, const DocumentPosition& position) {
  // The cast gives null for a missing node as well as for one without text, so the log line spells
  // out which it was.
  const NodePtr node = document.getNode(position);
  auto text = std::dynamic_pointer_cast<const TextNode>(node);
  if (!text) {
    editorDocumentLog().shout(QStringLiteral("ERROR: can't insert text in a node that isn't a TextNode: ") +
               (node ? node->toString() : QStringLiteral("null")));
  }
  return text;
}

// Valid offsets run from 0 to the length inclusive: in a text of length 5, offset 5 appends and 6
// throws. The callers ask before they touch the document, so a failure leaves it unchanged.
int textCommandsOffset(const TextNode& node, const DocumentPosition& position) {
  const auto* at = position.nodePositionAs<TextNodePosition>();
  if (!at) {
    throw EditorException(QStringLiteral("Expected a TextNodePosition for position but received a ") +
                          (position.nodePosition() ? position.nodePosition()->typeName() : QStringLiteral("null")));
  }
  if (at->offset() < 0 || at->offset() > node.text().length()) {
    throw EditorException(QStringLiteral("Tried to insert text at offset %1 of a text of length %2")
                              .arg(at->offset())
                              .arg(node.text().length()));
  }
  return at->offset();
}

}  // namespace

void InsertTextCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const auto node = textCommandsTarget(document, position_);
  if (!node) return;
  const int offset = textCommandsOffset(*node, position_);
  // The node is const and shared, so the insertion is made in a copy of its text.
  SpannedText text = node->text();
  text.insertString(offset, text_, attributions_);
  document.replaceNodeById(node->id(), node->copyTextNodeWith({.text = text}));
  // The offset is where the new text begins. The rule and dash conversions read it from this event
  // to find the typed character.
  executor.logChange(DocumentEdit::of(std::make_shared<TextInsertionEvent>(node->id(), offset, SpannedText(text_))));
  // The pointer cannot be null here, since textCommandsOffset() has thrown for any other kind of
  // position. Inserting "abc" at 2 puts the caret at 5 with the affinity of the original position.
  const auto affinity = position_.nodePositionAs<TextNodePosition>()->affinity();
  ChangeSelectionCommand::run(
      executor,
      DocumentSelection::collapsed(DocumentPosition::text(node->id(), offset + static_cast<int>(text_.size()), affinity)),
      SelectionChangeType::insertContent, QStringLiteral("userInteraction"));
}

// Offset -1 stands for a position that is not a text one, so a command that execute() would reject
// can still be described.
QString InsertTextCommand::describe() const {
  const auto* at = position_.nodePositionAs<TextNodePosition>();
  return QStringLiteral("Insert text - ") + position_.nodeId() + QStringLiteral(" @ ") +
         QString::number(at ? at->offset() : -1) + QStringLiteral(" - '") + text_ + QStringLiteral("'");
}

void InsertPlainTextAtCaretCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  MutableDocumentComposer& composer = context.composer();
  const std::optional<DocumentSelection> selection = composer.selection();
  if (!selection) return;
  const DocumentRange range = selection->normalize(document);
  // A selection within a single non-text node offers no place for characters. A collapsed
  // selection that gets past this line is therefore a text position.
  if (range.start().nodeId() == range.end().nodeId() && !range.start().nodePositionAs<TextNodePosition>()) return;

  DocumentPosition position = selection->extent();
  if (!selection->isCollapsed()) {
    executor.executeCommand(std::make_shared<DeleteSelectionCommand>(TextAffinity::upstream));
    // The deletion may have moved the caret, so the extent read earlier no longer counts.
    const std::optional<DocumentSelection> after = composer.selection();
    if (!after) return;
    position = after->extent();
    // After the deletion the caret can rest on a node without text. An empty paragraph is then
    // added after that node and receives the text at offset 0.
    if (!position.nodePositionAs<TextNodePosition>()) {
      if (!newParagraphId_) newParagraphId_ = Editor::createNodeId();
      executor.executeCommand(std::make_shared<InsertNodeAfterNodeCommand>(
          position.nodeId(), ParagraphNode::make(*newParagraphId_, SpannedText())));
      position = DocumentPosition::text(*newParagraphId_, 0);
    }
  }
  executor.executeCommand(std::make_shared<InsertTextCommand>(position, text_, attributions_));
}

// Follows the same steps as InsertTextCommand, but the styles come with the text, and the logged
// event carries the styled text.
void InsertSpannedTextCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const auto node = textCommandsTarget(document, position_);
  if (!node) return;
  const int offset = textCommandsOffset(*node, position_);
  SpannedText text = node->text();
  text.insert(offset, text_);
  document.replaceNodeById(node->id(), node->copyTextNodeWith({.text = text}));
  executor.logChange(DocumentEdit::of(std::make_shared<TextInsertionEvent>(node->id(), offset, text_)));
}

EditCommandPtr handleInsertTextRequest(Editor&, const EditRequest& request) {
  const auto* r = requestAs<InsertTextRequest>(request);
  return r ? std::make_shared<InsertTextCommand>(r->documentPosition, r->textToInsert, r->attributions) : nullptr;
}

// The styles are read when the command is created, so a later change of the composer's styles does
// not alter what a rerun inserts.
EditCommandPtr handleInsertPlainTextAtCaretRequest(Editor& editor, const EditRequest& request) {
  const auto* r = requestAs<InsertPlainTextAtCaretRequest>(request);
  if (!r) return nullptr;
  return std::make_shared<InsertPlainTextAtCaretCommand>(r->plainText, editor.composer().preferences().currentStyles());
}

}  // namespace tellwick::editor
