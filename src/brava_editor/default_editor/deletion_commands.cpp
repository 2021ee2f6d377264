/*
 * Carries out deletions on a document whose nodes are not edited in place: a change swaps in a new
 * node under the same id or drops the node, and an edit event is logged through the executor. The
 * handlers at the end turn requests into commands. The selection and character commands read the
 * composer's selection, pass a range to DeleteContentCommand and then place the caret themselves,
 * because that command moves it only when a lone kept block is selected. Whatever they need from
 * the old nodes is worked out before the deletion runs.
 */
#include "brava_editor/default_editor/deletion_commands.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document_affinity.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/core/editor_exception.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/core/text_tools.h"
#include "brava_editor/default_editor/command_helpers.h"
#include "brava_editor/default_editor/common_editor_operations.h"

#include <algorithm>

namespace tellwick::editor {

namespace {

// The caller's shared pointer keeps the node alive once the document has dropped it, so the event
// can still be built from it.
EditEvents deletionRemoveNode(MutableDocument& document, const NodePtr& node) {
  document.deleteNode(node->id());
  return {nodeRemovedEdit(node)};
}

// A selection over a block that is kept collapses to the block's end.
void caretToEndOfKeptBlock(CommandExecutor& executor, const NodePtr& node) {
  ChangeSelectionCommand::run(executor, DocumentSelection::collapsed(DocumentPosition(node->id(), node->endPosition())),
                              SelectionChangeType::placeCaret, QStringLiteral("contentChange"));
}

// Removes start..end-1 of a text node and reports it.
EditEvents deletionCutText(MutableDocument& document, const TextNode& node, int start, int end) {
  const SpannedText& text = node.text();
  // Offsets past the text are pulled in and an end before the start becomes the start: 3..99 in a
  // text of length 5 cuts 3..5. An empty range still swaps the node and reports an event with
  // empty text.
  start = std::clamp(start, 0, text.length());
  end = std::clamp(end, start, text.length());
  const SpannedText deleted = text.copyText(start, end);
  SpannedText kept = text;
  kept.removeRange(start, end);
  document.replaceNodeById(node.id(), node.copyTextNodeWith({.text = kept}));
  return {DocumentEdit::of(std::make_shared<TextDeletedEvent>(node.id(), start, deleted))};
}

// Callers rely on this not returning: they use the position pointers right after the check that
// leads here.
[[noreturn]] void deletionUnknownPosition(const DocumentPosition& position, const DocumentNode& node) {
  throw EditorException(QStringLiteral("Unknown node position type: ") + position.toString() +
                        QStringLiteral(", for node: ") + node.toString());
}

// Expects a normalized range. For a block with edge positions, equal affinities at both ends
// enclose nothing, while a range across the block turns it into an empty paragraph under the same
// id, so positions can still name that node and the event is a change, not a removal. For text,
// 1..3 of "Hello" leaves "Hlo". Other nodes that are not text are left alone.
EditEvents deletionWithinSingleNode(MutableDocument& document, const NodePtr& node, const DocumentRange& range) {
  if (const auto* edge = range.start().nodePositionAs<UpstreamDownstreamNodePosition>()) {
    const auto* other = range.end().nodePositionAs<UpstreamDownstreamNodePosition>();
    if (other && other->affinity() == edge->affinity()) return {};
    document.replaceNodeById(node->id(), ParagraphNode::make(node->id(), SpannedText()));
    return {nodeChangedEdit(node->id())};
  }
  const auto* text = dynamic_cast<const TextNode*>(node.get());
  if (!text) return {};
  const auto* a = range.start().nodePositionAs<TextNodePosition>();
  const auto* b = range.end().nodePositionAs<TextNodePosition>();
  if (!a) deletionUnknownPosition(range.start(), *node);
  if (!b) deletionUnknownPosition(range.end(), *node);
  return deletionCutText(document, *text, a->offset(), b->offset());
}

// Handles the first node of a range over several nodes. A block is removed when the range starts
// at its upstream edge and untouched when it starts at its downstream edge. For text, offset 2 of
// "Hello" leaves "He", while offset 0 with downstream affinity removes the whole node instead of
// leaving an empty one.
EditEvents deletionFromPositionToEnd(MutableDocument& document, const NodePtr& node, const DocumentPosition& position) {
  if (const auto* edge = position.nodePositionAs<UpstreamDownstreamNodePosition>()) {
    if (edge->affinity() == TextAffinity::downstream) return {};
    return deletionRemoveNode(document, node);
  }
  const auto* at = position.nodePositionAs<TextNodePosition>();
  const auto* text = dynamic_cast<const TextNode*>(node.get());
  if (!at || !text) deletionUnknownPosition(position, *node);
  if (at->offset() == 0 && at->affinity() == TextAffinity::downstream) return deletionRemoveNode(document, node);
  return deletionCutText(document, *text, at->offset(), text->text().length());
}

// Mirror of deletionFromPositionToEnd for the last node of the range. Offset 3 of "Hello" leaves
// "lo"; the offset at the text's end with downstream affinity removes the node. A block goes only
// if the range reaches its downstream edge.
EditEvents deletionFromStartToPosition(MutableDocument& document, const NodePtr& node, const DocumentPosition& position) {
  if (const auto* edge = position.nodePositionAs<UpstreamDownstreamNodePosition>()) {
    if (edge->affinity() == TextAffinity::upstream) return {};
    return deletionRemoveNode(document, node);
  }
  const auto* at = position.nodePositionAs<TextNodePosition>();
  const auto* text = dynamic_cast<const TextNode*>(node.get());
  if (!at || !text) deletionUnknownPosition(position, *node);
  if (at->offset() == text->text().length() && at->affinity() == TextAffinity::downstream) {
    return deletionRemoveNode(document, node);
  }
  return deletionCutText(document, *text, 0, at->offset());
}

// Removes the deletable nodes strictly between the two, which must be in document order; nodes
// that are not deletable stay where they are. Passing the same node twice is an empty range, not
// an error.
EditEvents deletionNodesBetween(MutableDocument& document, const NodePtr& start, const NodePtr& end) {
  if (start->id() == end->id()) return {};
  if (InspectDocumentAffinity::getAffinityBetweenNodes(document, *start, *end) != TextAffinity::downstream) {
    throw EditorException(QStringLiteral("Tried to delete the nodes between a start and end node, but the start node "
                                         "doesn't appear before the end node. Start: ") +
                          start->id() + QStringLiteral(", End: ") + end->id() + QStringLiteral("."));
  }
  EditEvents events;
  NodePtr node = document.getNodeAfterById(start->id());
  while (node && node->id() != end->id()) {
    // The successor is looked up while the node is still in the document, as the search goes by
    // its id.
    NodePtr next = document.getNodeAfterById(node->id());
    if (node->isDeletable()) {
      document.deleteNode(node->id());
      events.push_back(nodeRemovedEdit(node));
    }
    node = std::move(next);
  }
  return events;
}

}  // namespace

// With one node in the range the work ends in the first branch. With several, the middle nodes go
// first, then the tail of the start node and the head of the end node; after that an empty
// paragraph is put in if needed, and two remaining text ends are joined. The node pointers taken
// at the top stay usable after their nodes leave the document.
void DeleteContentCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const std::vector<NodePtr> nodes = document.getNodesInside(range_.start(), range_.end());
  const DocumentRange range = range_.normalize(document);
  const std::optional<DocumentSelection> selection = context.composer().selection();

  if (nodes.size() == 1) {
    const NodePtr& node = nodes.front();
    if (node->isDeletable()) {
      executor.logChanges(deletionWithinSingleNode(document, node, range));
    } else if (dynamic_cast<const BlockNode*>(node.get()) && selection && !selection->isCollapsed()) {
      caretToEndOfKeptBlock(executor, node);
    }
    return;
  }

  const NodePtr startNode = document.getNode(range.start());
  if (!startNode) {
    throw EditorException(QStringLiteral("Could not locate start node for DeleteSelectionCommand: ") +
                          range.start().toString());
  }
  const NodePtr endNode = document.getNode(range.end());
  if (!endNode) {
    throw EditorException(QStringLiteral("Could not locate end node for DeleteSelectionCommand: ") + range.end().toString());
  }
  // Taken before anything is removed, because the start node may no longer have an index when the
  // replacement paragraph is inserted.
  const int startIndex = document.getNodeIndexById(startNode->id());
  QString firstDeletableId;
  for (const auto& node : nodes) {
    if (node->isDeletable()) {
      firstDeletableId = node->id();
      break;
    }
  }
  // Checked ahead of the first change, so this failure leaves the document as it was.
  if (firstDeletableId.isNull()) {
    throw EditorException(QStringLiteral("Tried to delete content in a range without a deletable node: ") +
                          range.toString());
  }

  // The middle goes first because the walk starts from the start node and ends at the end node, so
  // both must still be in the document.
  executor.logChanges(deletionNodesBetween(document, startNode, endNode));
  if (startNode->isDeletable()) executor.logChanges(deletionFromPositionToEnd(document, startNode, range.start()));
  if (endNode->isDeletable()) executor.logChanges(deletionFromStartToPosition(document, endNode, range.end()));

  // Looks up the range's deletable nodes again by id: one that was only trimmed is still found,
  // one that was removed is not.
  bool editableLeft = false;
  QString lastKeptId;
  for (const auto& node : nodes) {
    if (!node->isDeletable()) lastKeptId = node->id();
    else if (document.getNodeById(node->id())) editableLeft = true;
  }
  // If none is left, an empty paragraph gives the caret a place to stand. It takes the index of
  // the old start node or, if kept nodes remain, the one after the last of them: with A, a kept K
  // and B, where A and B go entirely, it lands right after K. It reuses the id of the start node
  // when that was deletable, then the end node's, then the first deletable one's.
  if (!editableLeft) {
    const int index = lastKeptId.isNull() ? startIndex : document.getNodeIndexById(lastKeptId) + 1;
    const QString id = startNode->isDeletable() ? startNode->id()
                       : endNode->isDeletable() ? endNode->id()
                                                : firstDeletableId;
    document.insertNodeAt(index, ParagraphNode::make(id, SpannedText()));
    executor.logChange(nodeChangedEdit(id));
  }

  // Both ends are fetched again, as the earlier steps may have replaced or removed them. If either
  // is gone or is not text there is nothing to join, and the one that remains keeps its own id and
  // type.
  const auto startText = std::dynamic_pointer_cast<const TextNode>(document.getNodeById(startNode->id()));
  const auto endText = std::dynamic_pointer_cast<const TextNode>(document.getNodeById(endNode->id()));
  if (startText && endText && startText->id() != endText->id()) {
    // Logged before the join because the insertion offset is the start text's old length. Deleting
    // from 2 in "Hello" to 2 in "world" leaves "He" and "rld": "rld" is reported as inserted at
    // offset 2 and the start node becomes "Herld".
    executor.logChange(DocumentEdit::of(
        std::make_shared<TextInsertionEvent>(startText->id(), startText->text().length(), endText->text())));
    SpannedText joined = startText->text();
    joined.append(endText->text());
    document.replaceNodeById(startText->id(), startText->copyTextNodeWith({.text = joined}));
    document.deleteNode(endText->id());
    executor.logChange(nodeRemovedEdit(endText));
  }
}

// Filters out the cases where a kept node means nothing should be deleted, then hands the rest to
// DeleteContentCommand and sets the caret. Without a selection it does nothing.
void DeleteSelectionCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const std::optional<DocumentSelection> selection = context.composer().selection();
  if (!selection) return;
  if (selection->base().nodeId() == selection->extent().nodeId()) {
    const NodePtr node = document.getNode(selection->base());
    if (!node) return;
    if (!node->isDeletable()) {
      if (!dynamic_cast<const BlockNode*>(node.get()) || selection->isCollapsed()) return;
      caretToEndOfKeptBlock(executor, node);
      return;
    }
  }
  const std::vector<NodePtr> nodes = document.getNodesInside(selection->base(), selection->extent());
  // DeleteContentCommand throws for several nodes with no deletable one among them, so that case
  // ends quietly here.
  if (std::none_of(nodes.begin(), nodes.end(), [](const NodePtr& n) { return n->isDeletable(); })) return;
  if (nodes.size() == 2) {
    const DocumentRange range = selection->normalize(document);
    const NodePtr startNode = document.getNode(range.start());
    const NodePtr endNode = document.getNode(range.end());
    const bool startIsKeptBlock = dynamic_cast<const BlockNode*>(startNode.get()) && !startNode->isDeletable();
    const bool endIsKeptBlock = dynamic_cast<const BlockNode*>(endNode.get()) && !endNode->isDeletable();
    // The selection runs from a kept block to the very start of the next node, so it holds no
    // content to delete. A downstream deletion just moves the caret to that start; an upstream one
    // leaves the selection as it is.
    if (startIsKeptBlock && range.end().nodePosition()->isEquivalentTo(*endNode->beginningPosition())) {
      if (affinity_ == TextAffinity::downstream) {
        ChangeSelectionCommand::run(executor, DocumentSelection::collapsed(range.end()), SelectionChangeType::deleteContent,
                                    QStringLiteral("userInteraction"));
      }
      return;
    }
    // The opposite case: the selection runs from the end of a node into a kept block. Deleting
    // downstream changes nothing, selection included; deleting upstream goes on to the steps
    // below.
    if (endIsKeptBlock && range.start().nodePosition()->isEquivalentTo(*startNode->endPosition()) &&
        affinity_ == TextAffinity::downstream) {
      return;
    }
  }
  // The prediction and the first index need the selected nodes in place, so both are taken before
  // the command that may remove them. The index is the smaller of the two because the base can lie
  // after the extent.
  const std::optional<DocumentPosition> predicted =
      CommonEditorOperations::getDocumentPositionAfterExpandedDeletion(document, *selection);
  const int firstIndex = std::min(document.getNodeIndexById(selection->base().nodeId()),
                                  document.getNodeIndexById(selection->extent().nodeId()));
  executor.executeCommand(std::make_shared<DeleteContentCommand>(*selection));
  // Deleting every node leaves an empty paragraph of a new id in their place.
  const std::optional<DocumentPosition> caret = CommonEditorOperations::caretAfterDeletion(document, predicted, firstIndex);
  if (caret) {
    ChangeSelectionCommand::run(executor, DocumentSelection::collapsed(*caret), SelectionChangeType::deleteContent,
                                QStringLiteral("userInteraction"));
  }
}

// An id that is no longer in the document is ignored. Neither the selection nor an empty paragraph
// is seen to here; that is up to whoever runs the command.
void DeleteNodeCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const NodePtr node = document.getNodeById(nodeId_);
  if (!node) return;
  executor.logChanges(deletionRemoveNode(document, node));
}

// The command has no fields and reads all it needs from the context when it runs, so a single
// object can serve repeated requests.
const EditCommandPtr& DeleteUpstreamCharacterCommand::shared() {
  static const EditCommandPtr command = std::make_shared<DeleteUpstreamCharacterCommand>();
  return command;
}

// Needs a collapsed selection in a text node with at least one character before it, and throws
// otherwise; the start of a paragraph has its own requests.
void DeleteUpstreamCharacterCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const std::optional<DocumentSelection> selection = context.composer().selection();
  if (!selection) throw EditorException(QStringLiteral("Tried to delete upstream character but there's no selection."));
  if (!selection->isCollapsed()) {
    throw EditorException(QStringLiteral("Tried to delete upstream character but the selection isn't collapsed."));
  }
  const auto node = std::dynamic_pointer_cast<const TextNode>(document.getNode(selection->extent()));
  const auto* caret = selection->extent().nodePositionAs<TextNodePosition>();
  if (!node || !caret) {
    throw EditorException(QStringLiteral("Tried to delete upstream character but the selected node isn't a TextNode."));
  }
  if (caret->offset() < 1) {
    throw EditorException(QStringLiteral("Tried to delete upstream character but the caret is at the beginning of the text."));
  }
  // The start is asked for instead of taken as offset minus one, since one character can fill two
  // UTF-16 units and must not be cut in half.
  const int start = getCharacterStartBounds(node->text().textWithPlaceholders(), caret->offset());
  // The range runs backwards, from the caret to the start; DeleteContentCommand normalizes it. The
  // old node can still build the new caret because cutting text keeps the node's id.
  executor.executeCommand(std::make_shared<DeleteContentCommand>(node->selectionBetween(caret->offset(), start)));
  ChangeSelectionCommand::run(executor, node->selectionAt(start), SelectionChangeType::deleteContent,
                              QStringLiteral("userInteraction"));
}

void DeleteUpstreamAtBeginningOfBlockNodeCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const NodePtr before = document.getNodeBeforeById(node_->id());
  if (!before) return;
  // An empty text node above is removed and the block keeps the caret. This comes before the
  // layout question, so in this case the layout is not consulted and no answer is stored.
  if (const auto* text = dynamic_cast<const TextNode*>(before.get()); text && text->text().isEmpty()) {
    executor.executeCommand(std::make_shared<DeleteNodeCommand>(before->id()));
    return;
  }
  if (!visualSelectionSupported_) visualSelectionSupported_ = layoutSupportsVisualSelection(context, before->id());
  if (!*visualSelectionSupported_) {
    executor.executeCommand(std::make_shared<DeleteNodeCommand>(before->id()));
    return;
  }
  moveCaretToEndOfPrecedingNode(context, executor);
}

// Each step may yield null, which passes on to the next and ends in the default on the last line.
bool layoutSupportsVisualSelection(EditContext& context, const QString& nodeId) {
  auto* layout = context.findMaybe<DocumentLayoutEditable>(QStringLiteral("layout"));
  DocumentLayout* documentLayout = layout ? layout->documentLayout() : nullptr;
  const DocumentComponent* component = documentLayout ? documentLayout->getComponentByNodeId(nodeId) : nullptr;
  return component ? component->isVisualSelectionSupported() : true;
}

// Works from the selection's extent, so an expanded selection is collapsed as well. The position
// comes from the preceding node itself, which lets it serve text and blocks alike.
void moveCaretToEndOfPrecedingNode(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  const std::optional<DocumentSelection> selection = context.composer().selection();
  if (!selection) return;
  const NodePtr caretNode = document.getNode(selection->extent());
  const NodePtr previous = caretNode ? document.getNodeBeforeById(caretNode->id()) : nullptr;
  if (!previous) return;
  ChangeSelectionCommand::run(executor, DocumentSelection::collapsed(DocumentPosition(previous->id(), previous->endPosition())),
                              SelectionChangeType::collapseSelection, QStringLiteral("userInteraction"));
}

EditCommandPtr handleDeleteContentRequest(Editor&, const EditRequest& request) {
  return commandFrom<DeleteContentCommand>(request, &DeleteContentRequest::documentRange);
}

EditCommandPtr handleDeleteSelectionRequest(Editor&, const EditRequest& request) {
  return commandFrom<DeleteSelectionCommand>(request, &DeleteSelectionRequest::affinity);
}

EditCommandPtr handleDeleteNodeRequest(Editor&, const EditRequest& request) {
  return commandFrom<DeleteNodeCommand>(request, &DeleteNodeRequest::nodeId);
}

EditCommandPtr handleDeleteUpstreamCharacterRequest(Editor&, const EditRequest& request) {
  return requestAs<DeleteUpstreamCharacterRequest>(request) ? DeleteUpstreamCharacterCommand::shared() : nullptr;
}

// Null covers both another type of request and this request for a node that is not a block, so
// handlers for other kinds of node can share the one request type.
EditCommandPtr handleDeleteUpstreamAtBeginningOfBlockNodeRequest(Editor&, const EditRequest& request) {
  const auto* r = upstreamAtBeginningOf<BlockNode>(request);
  return r ? std::make_shared<DeleteUpstreamAtBeginningOfBlockNodeCommand>(r->node) : nullptr;
}

}  // namespace tellwick::editor
