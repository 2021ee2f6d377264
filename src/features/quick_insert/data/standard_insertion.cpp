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
  const int before = editor.containedFailures();
  editor.execute(requests);
  if (editor.containedFailures() != before) throw std::runtime_error("the editor refused the insertion");
}

bool isEmptyTextNode(const editor::DocumentNode& node) {
  const auto* text = dynamic_cast<const TextNode*>(&node);
  return text && text->text().isEmpty();
}

EditRequestPtr selectionRequest(DocumentSelection selection) {
  auto request = std::make_shared<ChangeSelectionRequest>(std::move(selection), SelectionChangeType::insertContent, kReason);
  return request;
}

}  // namespace

NodePtr newParagraph(const QString& text, const ParagraphKind& kind, bool italic) {
  editor::MetadataMap metadata;
  if (!kind.blockType.isEmpty()) {
    metadata.set(QStringLiteral("blockType"), editor::MetadataValue(NamedTextAttribution::make(kind.blockType)));
  }
  if (!kind.textAlign.isEmpty()) metadata.set(QStringLiteral("textAlign"), editor::MetadataValue(kind.textAlign));
  if (!kind.role.isEmpty()) metadata.set(QStringLiteral("role"), editor::MetadataValue(kind.role));
  SpannedText spanned(text);
  if (italic && !text.isEmpty()) {
    spanned.addAttribution(NamedTextAttribution::make(QStringLiteral("italics")),
                           CharRange{0, static_cast<int>(text.size()) - 1});
  }
  return editor::ParagraphNode::make(editor::Editor::createNodeId(), std::move(spanned), 0, metadata);
}

bool insertNodesAt(const QuickInsertContext& context, const InsertionPoint& point, const std::vector<NodePtr>& nodes,
                   InsertSelection selection) {
  if (!context.document || !context.editor || nodes.empty()) return false;
  const NodePtr target = context.document->getNodeById(point.nodeId);
  if (!target) return false;
  const int index = context.document->getNodeIndexById(point.nodeId);
  const bool replace = isEmptyTextNode(*target);

  EditRequests requests;
  if (replace) requests.push_back(std::make_shared<editor::DeleteNodeRequest>(point.nodeId));
  const int first = replace ? index : index + 1;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    requests.push_back(std::make_shared<editor::InsertNodeAtIndexRequest>(first + static_cast<int>(i), nodes[i]));
  }
  const std::size_t at = std::min(static_cast<std::size_t>(std::max(selection.node, 0)), nodes.size() - 1);
  const QString& id = nodes[at]->id();
  requests.push_back(selectionRequest(
      DocumentSelection(DocumentPosition::text(id, selection.base), DocumentPosition::text(id, selection.extent))));
  executeOrThrow(*context.editor, requests);
  return true;
}

QFuture<void> standardInsertion(const QuickInsertContext& context, const std::function<std::vector<NodePtr>()>& makeNodes,
                                InsertSelection selection) {
  return runInsertAction([&] {
    const std::optional<InsertionPoint> point = context.getInsertionPoint();
    if (!point) return;
    insertNodesAt(context, *point, makeNodes(), selection);
  });
}

QFuture<void> insertTextAtCaret(const QuickInsertContext& context, const QString& text) {
  return runInsertAction([&] {
    const std::optional<InsertionPoint> point = context.getInsertionPoint();
    if (!point || !context.editor) return;
    const NodePtr node = context.document->getNodeById(point->nodeId);
    const auto* position = context.composer->selection()->extent().nodePositionAs<editor::TextNodePosition>();
    if (!dynamic_cast<const TextNode*>(node.get()) || !position) {
      // A card or a rule: the text takes a paragraph of its own after it.
      const NodePtr paragraph = editor::ParagraphNode::make(editor::Editor::createNodeId(), SpannedText(text));
      insertNodesAt(context, *point, {paragraph}, InsertSelection::caret(0, static_cast<int>(text.size())));
      return;
    }
    const int offset = position->offset();
    const int after = offset + static_cast<int>(text.size());
    executeOrThrow(*context.editor,
                   {std::make_shared<editor::InsertTextRequest>(DocumentPosition::text(point->nodeId, offset), text),
                    selectionRequest(DocumentSelection::collapsed(DocumentPosition::text(point->nodeId, after)))});
  });
}

QFuture<void> runInsertAction(const std::function<void()>& body) {
  QPromise<void> promise;
  QFuture<void> future = promise.future();
  promise.start();
  try {
    body();
  } catch (...) {
    promise.setException(std::current_exception());
  }
  promise.finish();
  return future;
}

}  // namespace tellwick::quick_insert
