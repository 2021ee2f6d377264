/*
 * Turns an insertion into one batch of editor requests: remove the target if it is an empty text
 * node, insert the new nodes, then select inside one of them. insertNodesAt works at a point the
 * caller already has, standardInsertion asks the context for the point, and insertTextAtCaret
 * writes into the line at the caret where it can. The last two run inside runInsertAction, which
 * turns an exception into a failed future, while insertNodesAt throws straight to its caller.
 */
#include "features/quick_insert/data/standard_insertion.h"

#include <QPromise>

#include <stdexcept>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/node_commands.h"
#include "brava_editor/default_editor/text_commands.h"

namespace tellwick::quick_insert {

namespace {

using editor::ChangeSelectionRequest;
using editor::DocumentPosition;
using editor::DocumentSelection;
using editor::EditRequestPtr;
using editor::EditRequests;
using editor::NodePtr;
using editor::SelectionChangeType;
using editor::TextNode;

const QString kReason = QStringLiteral("userInteraction");

// An edit the editor contained (the app's editors roll a failed step back
// and go on) still fails the action, so the writer hears of it.
void executeOrThrow(editor::Editor& editor, const EditRequests& requests) {
  // The counter is a running total, so only a change during this call matters; failures of earlier
  // edits must not fail this one.
  const int before = editor.containedFailures();
  editor.execute(requests);
  if (editor.containedFailures() != before) throw std::runtime_error("the editor refused the insertion");
}

// A text node of whatever kind counts, so an empty line with a block type of its own is replaced
// too. A node without text, such as a rule, never does.
bool isEmptyTextNode(const editor::DocumentNode& node) {
  const auto* text = dynamic_cast<const TextNode*>(&node);
  return text && text->text().isEmpty();
}

EditRequestPtr selectionRequest(DocumentSelection selection) {
  auto request = std::make_shared<ChangeSelectionRequest>(std::move(selection), SelectionChangeType::insertContent, kReason);
  return request;
}

}  // namespace

// Empty fields of the kind are left out of the metadata, not stored as empty strings.
NodePtr newParagraph(const QString& text, const ParagraphKind& kind, bool italic) {
  editor::MetadataMap metadata;
  if (!kind.blockType.isEmpty()) {
    // The block type is stored as an attribution, unlike the two strings below; isPlainParagraph
    // reads it back that way, so both must change together.
    metadata.set(QStringLiteral("blockType"), editor::MetadataValue(NamedTextAttribution::make(kind.blockType)));
  }
  if (!kind.textAlign.isEmpty()) metadata.set(QStringLiteral("textAlign"), editor::MetadataValue(kind.textAlign));
  if (!kind.role.isEmpty()) metadata.set(QStringLiteral("role"), editor::MetadataValue(kind.role));
  return newStyledParagraph(text, metadata, italic ? QStringLiteral("italics") : QString());
}

NodePtr newStyledParagraph(const QString& text, const editor::MetadataMap& metadata, const QString& style) {
  SpannedText spanned(text);
  // Empty text has no character to style, and the range would end at -1. The end is inclusive:
  // four characters give 0 to 3.
  if (!style.isEmpty() && !text.isEmpty()) {
    spanned.addAttribution(NamedTextAttribution::make(style), CharRange{0, static_cast<int>(text.size()) - 1});
  }
  return editor::ParagraphNode::make(editor::Editor::createNodeId(), std::move(spanned), 0, metadata);
}

namespace {

// The requests of an insertion at `target` (found at `index`), and how many
// nodes the document gains by them.
EditRequests insertionRequests(const NodePtr& target, int index, const std::vector<NodePtr>& nodes,
                               InsertSelection selection, int& gained) {
  // With the target at index 3 and two new nodes, an empty target is deleted and the nodes go to 3
  // and 4, a gain of one. A target with text stays, and they go to 4 and 5, a gain of two.
  const bool replace = isEmptyTextNode(*target);
  EditRequests requests;
  if (replace) requests.push_back(std::make_shared<editor::DeleteNodeRequest>(target->id()));
  const int first = replace ? index : index + 1;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    requests.push_back(std::make_shared<editor::InsertNodeAtIndexRequest>(first + static_cast<int>(i), nodes[i]));
  }
  // The node number is clamped to the list, but the text offsets are not. The list must not be
  // empty, since size() - 1 would wrap round; insertNodesAt turns an empty one away and
  // insertTextAtCaret passes exactly one node.
  const std::size_t at = std::min(static_cast<std::size_t>(std::max(selection.node, 0)), nodes.size() - 1);
  const QString& id = nodes[at]->id();
  // Comes after the inserts, because the selection names a node that does not exist in the
  // document before them. Both ends lie in that one node.
  requests.push_back(selectionRequest(
      DocumentSelection(DocumentPosition::text(id, selection.base), DocumentPosition::text(id, selection.extent))));
  gained = static_cast<int>(nodes.size()) - (replace ? 1 : 0);
  return requests;
}

// A paragraph with no block type counts as plain, as does one marked "paragraph"; a node that is
// not a ParagraphNode does not.
bool isPlainParagraph(const editor::DocumentNode& node) {
  if (!dynamic_cast<const editor::ParagraphNode*>(&node)) return false;
  const auto* kind = dynamic_cast<const NamedTextAttribution*>(
      node.getMetadataValue(QStringLiteral("blockType")).asAttribution());
  return !kind || kind->name() == QLatin1String("paragraph");
}

}  // namespace

bool insertNodesAt(const QuickInsertContext& context, const InsertionPoint& point, const std::vector<NodePtr>& nodes,
                   InsertSelection selection) {
  // False means that nothing was attempted, here or when the target is no longer in the document.
  // An edit the editor refused is thrown instead.
  if (!context.document || !context.editor || nodes.empty()) return false;
  const NodePtr target = context.document->getNodeById(point.nodeId);
  if (!target) return false;
  int gained = 0;
  executeOrThrow(*context.editor, insertionRequests(target, context.document->getNodeIndexById(point.nodeId), nodes,
                                                    selection, gained));
  return true;
}

// makeNodes runs only once a point is known. Without one the document stays as it is and the
// future finishes without an error.
QFuture<void> standardInsertion(const QuickInsertContext& context, const std::function<std::vector<NodePtr>()>& makeNodes,
                                InsertSelection selection) {
  return runInsertAction([&] {
    const std::optional<InsertionPoint> point = context.getInsertionPoint();
    if (!point) return;
    insertNodesAt(context, *point, makeNodes(), selection);
  });
}

QFuture<void> insertTextAtCaret(const QuickInsertContext& context, const QString& text) {
  return insertTextAtCaret(context, TextItem{text});
}

QFuture<void> insertTextAtCaret(const QuickInsertContext& context, const TextItem& item,
                                const std::vector<NodePtr>& trailing) {
  return runInsertAction([&] {
    const std::optional<InsertionPoint> point = context.getInsertionPoint();
    if (!point || !context.editor) return;
    const NodePtr node = context.document->getNodeById(point->nodeId);
    const auto* text = dynamic_cast<const TextNode*>(node.get());
    // Null when the selection's extent is not a position in text, which sends the insertion down
    // the branch for a new paragraph.
    const auto* position = context.composer->selection()->extent().nodePositionAs<editor::TextNodePosition>();
    const int length = static_cast<int>(item.text.size());
    // A negative base or extent stands for the end of the inserted text, so with both negative the
    // caret follows it.
    const int base = item.base < 0 ? length : item.base;
    const int extent = item.extent < 0 ? length : item.extent;
    EditRequests requests;
    int gained = 0;
    // A card or a rule: the text takes a paragraph of its own after it; so
    // does an item with a kind of its own on an empty plain line.
    if (!text || !position || (!item.kind.blockType.isEmpty() && text->text().isEmpty() && isPlainParagraph(*node))) {
      const NodePtr paragraph = item.kind.blockType.isEmpty()
                                    ? editor::ParagraphNode::make(editor::Editor::createNodeId(), SpannedText(item.text))
                                    : newParagraph(item.text, item.kind);
      // An empty plain line is replaced, so nothing is gained; after a card or rule the paragraph
      // goes to the next index and the gain is one.
      requests = insertionRequests(node, point->index, {paragraph}, InsertSelection::range(0, base, extent), gained);
    } else {
      // The selection is counted from the old caret: one character inserted at offset 10 with a
      // negative base and extent leaves the caret at 11.
      const int offset = position->offset();
      requests = {std::make_shared<editor::InsertTextRequest>(DocumentPosition::text(point->nodeId, offset), item.text),
                  selectionRequest(DocumentSelection(DocumentPosition::text(point->nodeId, offset + base),
                                                     DocumentPosition::text(point->nodeId, offset + extent)))};
    }
    // These indexes must allow for the requests already queued, as none has run yet. In a document
    // of five nodes, trailing nodes start at 5 when nothing is gained and at 6 when one node is.
    int end = context.document->nodeCount() + gained;
    for (const NodePtr& last : trailing) requests.push_back(std::make_shared<editor::InsertNodeAtIndexRequest>(end++, last));
    executeOrThrow(*context.editor, requests);
  });
}

// The body runs to its end before this returns, so it may capture locals by reference and the
// caller gets a finished future. An exception does not leave this function; it is stored and
// reaches whoever reads the future.
QFuture<void> runInsertAction(const std::function<void()>& body) {
  QPromise<void> promise;
  QFuture<void> future = promise.future();
  promise.start();
  try {
    body();
  } catch (...) {
    promise.setException(std::current_exception());
  }
  // Needed after an exception as well: a QPromise destroyed without finish() cancels its future.
  promise.finish();
  return future;
}

}  // namespace tellwick::quick_insert
