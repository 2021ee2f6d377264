/*
 * Turns plain text or copied nodes into a list of new nodes on the first run and then fits that
 * list in at the paste position. execute() chooses between three ways: beside a block, in place of
 * an empty text node, or into a text node's own text, which is split first if other nodes must
 * follow the caret. Text, splits and the caret go through the executor as commands, while whole
 * nodes are inserted directly with a running index and reported together. The caret is set last,
 * once the nodes it may point at are in the document.
 */
#include "brava_editor/default_editor/paste_command.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/editor_loggers.h"
#include "brava_editor/core/link_attribution.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/core/task_node.h"
#include "brava_editor/default_editor/command_helpers.h"
#include "brava_editor/default_editor/list_item_commands.h"
#include "brava_editor/default_editor/node_commands.h"
#include "brava_editor/default_editor/paragraph_commands.h"
#include "brava_editor/default_editor/task_commands.h"
#include "brava_editor/default_editor/text_commands.h"
#include "brava_editor/default_editor/url_recognition.h"

#include <QRegularExpression>

namespace tellwick::editor {

std::vector<std::shared_ptr<const ParagraphNode>> PasteEditorCommand::parseContent(const QString& content) {
  const Logger& log = editorOpsLog();
  const bool fine = log.isLoggable(Level::FINE);
  QString cleaned = content;
  // Done before the split into lines, so a NUL between "\r" and "\n" does not turn one line break
  // into two.
  cleaned.remove(QChar(0));
  // "\r\n" has to come first in the pattern; otherwise it would match as two breaks and add an
  // empty paragraph. Empty parts are kept: "a\r\nb\n" gives "a", "b" and "", and empty content
  // gives one empty line.
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  const QStringList lines = cleaned.split(lineBreak);
  if (fine) {
    log.fine(QStringLiteral("Breaking pasted content into lines and adding attributions:"));
    log.fine(QStringLiteral("Lines of content:"));
    // Lengths in place of the writer's text.
    for (const QString& line : lines) log.fine(QStringLiteral(" - %1 characters").arg(line.size()));
  }
  std::vector<std::shared_ptr<const ParagraphNode>> paragraphs;
  paragraphs.reserve(static_cast<std::size_t>(lines.size()));
  for (const QString& line : lines) {
    std::vector<SpanRun> links;
    for (const WordRange& whole : calculateAllWordBoundaries(line)) {
      if (!mayHoldAddress(line.mid(whole.start, whole.end - whole.start))) continue;
      const WordRange word = addressPartOfWord(line, whole);
      // Nothing may be left of the word once it is cut down to its address part.
      if (word.end <= word.start) continue;
      if (const std::optional<QUrl> uri = tryToParseUrl(line.mid(word.start, word.end - word.start))) {
        // Word ranges end after the last character, span runs on it: a word from 4 to 11 gets a
        // link over 4 to 10.
        links.push_back({LinkAttribution::fromUri(*uri), word.start, word.end - 1});
      }
    }
    paragraphs.push_back(ParagraphNode::make(Editor::createNodeId(), SpannedText(line, SpanSet(std::move(links)))));
  }
  return paragraphs;
}

namespace {

// Null for a node that holds no text. The pointer is borrowed, so the node must outlive its use.
const TextNode* pastedText(const NodePtr& node) { return dynamic_cast<const TextNode*>(node.get()); }

DocumentPosition endOf(const NodePtr& node) { return DocumentPosition(node->id(), node->endPosition()); }

// Words copied from inside one node: their text joins the node pasted into.
bool isBareParagraph(const NodePtr& node) {
  const auto* paragraph = dynamic_cast<const ParagraphNode*>(node.get());
  // The measure is the metadata a newly built paragraph has, so no block type needs to be named
  // here. An indent or any differing metadata makes a paragraph more than bare.
  static const ParagraphNode bare{QString(), SpannedText()};
  return paragraph && paragraph->indent() == 0 && paragraph->metadata() == bare.metadata();
}

}  // namespace

void PasteEditorCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  if (!paragraphs_) {
    if (given_) {
      // Copies under new ids: the source nodes may stand in this document.
      paragraphs_.emplace();
      for (const NodePtr& node : *given_) {
        // Null entries and failed copies are left out, so the list can end up empty; the check
        // below then ends the paste.
        if (NodePtr copy = node ? node->copyWithId(Editor::createNodeId()) : nullptr) paragraphs_->push_back(std::move(copy));
      }
    } else {
      const auto parsed = parseContent(content_);
      paragraphs_.emplace(parsed.begin(), parsed.end());
    }
  }
  if (paragraphs_->empty()) return;
  const NodePtr node = document.getNode(position_);
  // An upstream or downstream position marks a block's edge and has no text offset, so it is dealt
  // with before the text case.
  if (const auto* edge = position_.nodePositionAs<UpstreamDownstreamNodePosition>(); edge && node) {
    pasteBesideBlock(document, executor, *node, edge->affinity());
    return;
  }
  const auto textNode = std::dynamic_pointer_cast<const TextNode>(node);
  const auto* at = position_.nodePositionAs<TextNodePosition>();
  if (!textNode || !at) {
    // Thrown before the document is touched, both for a missing node and for a position that is
    // not a text position in a text node.
    throw EditorException(QStringLiteral("Can't handle pasting text within node of type: ") +
                          (node ? node->toString() : QStringLiteral("null")));
  }
  editorOpsLog().info(QStringLiteral("Pasting clipboard content in document."));
  const int offset = std::clamp(at->offset(), 0, textNode->text().length());
  const auto& paragraphs = *paragraphs_;
  const TextNode* first = pastedText(paragraphs.front());
  if (paragraphs.size() == 1 && first && first->text().isEmpty()) return;  // nothing to paste: the caret stays

  // Plain text does not come this way: its first line goes into the empty node, which keeps its
  // kind. The same holds for a single bare paragraph.
  if (given_ && textNode->text().isEmpty() && (paragraphs.size() > 1 || !isBareParagraph(paragraphs.front()))) {
    // Copied nodes take an empty node's place whole.
    executor.executeCommand(std::make_shared<ReplaceNodeCommand>(textNode->id(), paragraphs.front()));
    // Looked up by the pasted node's id, as the replaced node's id is no longer in the document.
    // The remaining nodes follow one by one from there.
    int index = document.getNodeIndexById(paragraphs.front()->id());
    EditEvents inserted;
    for (std::size_t i = 1; i < paragraphs.size(); ++i) {
      ++index;
      document.insertNodeAt(index, paragraphs[i]);
      inserted.push_back(nodeInsertedEdit(paragraphs[i]->id(), index));
    }
    executor.logChanges(inserted);
    ChangeSelectionCommand::run(executor, DocumentSelection::collapsed(endOf(paragraphs.back())),
                                SelectionChangeType::insertContent, QStringLiteral("userInteraction"));
    return;
  }

  // Needed when whole nodes have to stand between the text before and after the caret. Pasting "x"
  // and "y" as two lines into "Hello" at 2 first gives "He" and "llo", then "Hex", "y", "llo". At
  // the end of the text nothing has to move, so there is no split.
  if ((paragraphs.size() > 1 || !first) && offset < textNode->text().length()) {
    if (!splitNodeId_) splitNodeId_ = Editor::createNodeId();
    if (dynamic_cast<const ParagraphNode*>(textNode.get())) {
      // The final true passes the metadata on, so the part after the caret keeps the paragraph's
      // block type.
      executor.executeCommand(std::make_shared<SplitParagraphCommand>(textNode->id(), offset, *splitNodeId_, true));
    } else if (dynamic_cast<const ListItemNode*>(textNode.get())) {
      executor.executeCommand(std::make_shared<SplitListItemCommand>(textNode->id(), offset, *splitNodeId_));
    } else if (dynamic_cast<const TaskNode*>(textNode.get())) {
      // The task split works at the caret.
      ChangeSelectionCommand::run(executor, DocumentSelection::collapsed(DocumentPosition::text(textNode->id(), offset)),
                                  SelectionChangeType::placeCaret, QStringLiteral("userInteraction"));
      executor.executeCommand(std::make_shared<SplitExistingTaskCommand>(offset, *splitNodeId_));
    }
  }
  // Runs after the split, when `offset` is the end of the first half, so the text lands there and
  // not in the second half.
  if (first && first->text().isNotEmpty()) {
    executor.executeCommand(
        std::make_shared<InsertSpannedTextCommand>(DocumentPosition::text(textNode->id(), offset), first->text()));
  }
  // Indices are counted here: looking each node up would rebuild the id caches per line.
  int index = document.getNodeIndexById(textNode->id());
  EditEvents inserted;
  // A first node with text has already gone into the target, so the loop starts at 1; one without
  // text is inserted whole, from 0. With the target at index 3, three pasted lines put the second
  // at 4 and the third at 5, ahead of any split-off rest.
  for (std::size_t i = first ? 1 : 0; i < paragraphs.size(); ++i) {
    ++index;
    document.insertNodeAt(index, paragraphs[i]);
    inserted.push_back(nodeInsertedEdit(paragraphs[i]->id(), index));
  }
  executor.logChanges(inserted);
  // A single text stays within the target node: three characters pasted at offset 2 put the caret
  // at 5. Otherwise the caret goes to the end of the last inserted node.
  const DocumentPosition caret = paragraphs.size() == 1 && first
                                     ? DocumentPosition::text(textNode->id(), offset + first->text().length())
                                     : endOf(paragraphs.back());
  ChangeSelectionCommand::run(executor, DocumentSelection::collapsed(caret), SelectionChangeType::insertContent,
                              QStringLiteral("userInteraction"));
  const Logger& log = editorOpsLog();
  if (log.isLoggable(Level::FINE)) {
    log.fine(QStringLiteral("New selection after paste operation: ") + DocumentSelection::collapsed(caret).toString());
    log.fine(QStringLiteral("Done with paste command."));
  }
}

void PasteEditorCommand::pasteBesideBlock(MutableDocument& document, CommandExecutor& executor, const DocumentNode& block,
                                          TextAffinity edge) {
  const auto& paragraphs = *paragraphs_;
  const TextNode* only = paragraphs.size() == 1 ? pastedText(paragraphs.front()) : nullptr;
  if (only && only->text().isEmpty()) return;
  editorOpsLog().info(QStringLiteral("Pasting clipboard content beside a block."));
  // Before the block on its upstream edge, after it on the downstream edge:
  // every line becomes a paragraph and the block stays as it is.
  int index = document.getNodeIndexById(block.id()) + (edge == TextAffinity::upstream ? 0 : 1);
  EditEvents inserted;
  // The index grows with each insert, which keeps the pasted order. With the block at 2, two lines
  // go to 3 and 4 on the downstream edge; on the upstream edge they go to 2 and 3 and the block
  // moves to 4.
  for (const auto& paragraph : paragraphs) {
    document.insertNodeAt(index, paragraph);
    inserted.push_back(nodeInsertedEdit(paragraph->id(), index));
    ++index;
  }
  executor.logChanges(inserted);
  ChangeSelectionCommand::run(executor, DocumentSelection::collapsed(endOf(paragraphs.back())),
                              SelectionChangeType::insertContent, QStringLiteral("userInteraction"));
}

EditCommandPtr handlePasteEditorRequest(Editor&, const EditRequest& request) {
  const auto* r = requestAs<PasteEditorRequest>(request);
  if (!r) return nullptr;
  // Tests whether a list was given, not whether it has entries. An empty list still makes the
  // command for copied nodes, which then pastes nothing and does not fall back to the content.
  if (r->nodes) return std::make_shared<PasteEditorCommand>(*r->nodes, r->pastePosition);
  return std::make_shared<PasteEditorCommand>(r->content, r->pastePosition);
}

}  // namespace tellwick::editor
