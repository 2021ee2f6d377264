/*
 * Turns caret movement, selection, typing, deletion, list and clipboard actions into requests that
 * the editor executes. An action starts from the composer's selection, looks up the nodes it names
 * in the document, asks the layout's components where a caret may go or whether a node can be
 * selected, and then sends its requests. Requests can move the selection and remove nodes, so code
 * that goes on after one reads the selection again or works out what it needs beforehand. The bool
 * results tell the caller whether the action was handled, which may mean that only the caret
 * moved.
 */
#include "brava_editor/default_editor/common_editor_operations.h"

#include <algorithm>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/editor_exception.h"
#include "brava_editor/core/editor_loggers.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/core/text_tools.h"
#include "brava_editor/default_editor/attribution_commands.h"
#include "brava_editor/default_editor/command_helpers.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/editor_clipboard.h"
#include "brava_editor/default_editor/list_item_commands.h"
#include "brava_editor/default_editor/newline_commands.h"
#include "brava_editor/default_editor/node_commands.h"
#include "brava_editor/default_editor/paragraph_commands.h"
#include "brava_editor/default_editor/paste_command.h"
#include "brava_editor/default_editor/text_commands.h"

namespace tellwick::editor {

namespace {

// Passed with every selection change requested here, to mark it as coming from the user.
const QString kOpsUserInteraction = QStringLiteral("userInteraction");

// Used by the two merge methods to step over blocks that may not be deleted.
bool opsIsBlock(const DocumentNode& node) { return dynamic_cast<const BlockNode*>(&node) != nullptr; }

}  // namespace

// The resolver is kept instead of a layout, so the layout is asked for each time it is needed. The
// resolver may be empty and the clipboard null; the methods that use them test for that.
CommonEditorOperations::CommonEditorOperations(MutableDocument& document, Editor& editor, MutableDocumentComposer& composer,
                                               LayoutResolver documentLayoutResolver,
                                               std::shared_ptr<EditorClipboard> clipboard)
    : document_(document),
      editor_(editor),
      composer_(composer),
      layoutResolver_(std::move(documentLayoutResolver)),
      clipboard_(std::move(clipboard)) {}

DocumentLayout* CommonEditorOperations::layout() const { return layoutResolver_ ? layoutResolver_() : nullptr; }

// Null when there is no layout at all, so callers have one test for both a missing layout and a
// missing component.
DocumentComponent* CommonEditorOperations::componentOf(const QString& nodeId) const {
  DocumentLayout* current = layout();
  return current ? current->getComponentByNodeId(nodeId) : nullptr;
}

// Returns a copy, so a caller's selection stays unchanged while its requests move the composer's.
std::optional<DocumentSelection> CommonEditorOperations::currentSelection() const {
  const std::optional<DocumentSelection>& selection = composer_.selection();
  // A selection naming a node that is gone is no selection to act on.
  if (!selection || !document_.getNode(selection->base()) || !document_.getNode(selection->extent())) return std::nullopt;
  return selection;
}

NodePtr CommonEditorOperations::extentNode() const {
  // Binding the returned temporary to a const reference keeps it alive until the end of the
  // function.
  const std::optional<DocumentSelection>& selection = currentSelection();
  return selection ? document_.getNode(selection->extent()) : nullptr;
}

namespace {

// Walks outward from the node, which is itself never returned, and passes over nodes that have no
// component or cannot show a selection. Null means that the edge of the document was reached.
NodePtr opsSelectableNeighbour(const MutableDocument& document, const DocumentLayout& layout, const DocumentNode& node,
                               bool downstream) {
  for (NodePtr next = downstream ? document.getNodeAfterById(node.id()) : document.getNodeBeforeById(node.id()); next;
       next = downstream ? document.getNodeAfterById(next->id()) : document.getNodeBeforeById(next->id())) {
    const DocumentComponent* component = layout.getComponentByNodeId(next->id());
    if (component && component->isVisualSelectionSupported()) return next;
  }
  return nullptr;
}

}  // namespace

// Works out where the extent would go without changing anything. The component of the extent's
// node is asked first; only when it has no position left in that direction does the search go on
// to the nearest selectable neighbour. An empty result means that the caret stays where it is.
std::optional<DocumentPosition> CommonEditorOperations::movedExtent(const MutableDocument& document,
                                                                    const DocumentLayout& layout,
                                                                    const DocumentSelection& selection, CaretMove move,
                                                                    const std::optional<MovementModifier>& modifier,
                                                                    bool lineStaysInNode) {
  // A selection naming a deleted node moves nowhere: the caller places a new one.
  if (!document.getNode(selection.base())) return std::nullopt;
  const DocumentPosition& extent = selection.extent();
  const NodePtr node = document.getNode(extent);
  DocumentComponent* component = node ? layout.getComponentByNodeId(node->id()) : nullptr;
  if (!component) return std::nullopt;
  const bool forward = move == CaretMove::downstream || move == CaretMove::down;
  const bool vertical = move == CaretMove::up || move == CaretMove::down;
  NodePositionPtr moved;
  switch (move) {
    case CaretMove::upstream: moved = component->movePositionLeft(extent.nodePosition(), modifier); break;
    case CaretMove::downstream: moved = component->movePositionRight(extent.nodePosition(), modifier); break;
    case CaretMove::up: moved = component->movePositionUp(extent.nodePosition()); break;
    case CaretMove::down: moved = component->movePositionDown(extent.nodePosition()); break;
  }
  // A position inside the same node ends the search, so neighbours are looked at only from the
  // node's edge.
  if (moved) return DocumentPosition(node->id(), moved);
  // With lineStaysInNode, a move to the start or end of a line that is already there stops,
  // instead of jumping into the neighbouring node.
  if (!vertical && lineStaysInNode && modifier && *modifier == MovementModifier::line()) return std::nullopt;
  const NodePtr neighbour = opsSelectableNeighbour(document, layout, *node, forward);
  if (!neighbour) {
    // At the edge of the document a vertical move still has a target: down goes to the end of the
    // current node and up to its beginning. A horizontal move has none.
    if (!vertical) return std::nullopt;
    return DocumentPosition(node->id(), forward ? component->getEndPosition() : component->getBeginningPosition());
  }
  DocumentComponent* next = layout.getComponentByNodeId(neighbour->id());
  if (!next) {
    editorOpsLog().shout(QStringLiteral("Tried to obtain non-existent component by node id: ") + neighbour->id());
    return std::nullopt;
  }
  // Entering a neighbour uses up the whole step: going right from the end of "abc" lands before
  // the first character of the next node, not after it.
  if (!vertical) return DocumentPosition(neighbour->id(), forward ? next->getBeginningPosition() : next->getEndPosition());
  // The caret's horizontal place is carried over, so moving down enters the next node near the
  // same x, and moving up enters the previous node's end side near it.
  const double x = component->getOffsetForPosition(extent.nodePosition()).x();
  return DocumentPosition(neighbour->id(), forward ? next->getBeginningPositionNearX(x) : next->getEndPositionNearX(x));
}

void CommonEditorOperations::changeSelection(const DocumentSelection& selection, int changeType, bool clearComposingRegion) {
  // The int is cast back unchecked, so callers must pass the value of a SelectionChangeType.
  EditRequests requests{std::make_shared<ChangeSelectionRequest>(selection, static_cast<SelectionChangeType>(changeType),
                                                                 kOpsUserInteraction)};
  // Sent in the same execute call as the selection change, and after it.
  if (clearComposingRegion) requests.push_back(std::make_shared<ClearComposingRegionRequest>());
  editor_.execute(requests);
}

bool CommonEditorOperations::moveCaretHorizontally(bool downstream, bool expand,
                                                   const std::optional<MovementModifier>& modifier) {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) return false;
  // Without expand, an expanded selection only collapses to the edge on the side of the movement:
  // with 2 to 5 selected, right gives 5 and left gives 2, whichever end is the base. The modifier
  // is ignored and no layout is needed.
  if (!selection->isCollapsed() && !expand) {
    changeSelection(downstream ? selection->collapseDownstream(document_) : selection->collapseUpstream(document_),
                    static_cast<int>(SelectionChangeType::collapseSelection), true);
    return true;
  }
  DocumentLayout* current = layout();
  if (!current) return false;
  const std::optional<DocumentPosition> position =
      movedExtent(document_, *current, *selection, downstream ? CaretMove::downstream : CaretMove::upstream, modifier, true);
  if (!position) return false;
  // The base stays put while expanding, so repeated moves grow or shrink the selection from the
  // same anchor.
  if (expand) {
    changeSelection(DocumentSelection(selection->base(), *position), static_cast<int>(SelectionChangeType::pushExtent), true);
  } else {
    changeSelection(DocumentSelection::collapsed(*position), static_cast<int>(SelectionChangeType::pushCaret), true);
  }
  return true;
}

bool CommonEditorOperations::moveCaretUpstream(bool expand, const std::optional<MovementModifier>& movementModifier) {
  return moveCaretHorizontally(false, expand, movementModifier);
}

bool CommonEditorOperations::moveCaretDownstream(bool expand, const std::optional<MovementModifier>& movementModifier) {
  return moveCaretHorizontally(true, expand, movementModifier);
}

// Unlike the horizontal move, this one does not stop at the edge of an expanded selection: without
// expand it moves on from the extent and collapses there.
bool CommonEditorOperations::moveCaretVertically(bool down, bool expand) {
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  if (!selection || !current) return false;
  const std::optional<DocumentPosition> position =
      movedExtent(document_, *current, *selection, down ? CaretMove::down : CaretMove::up, std::nullopt, true);
  if (!position) return false;
  updateSelectionExtent(expand, *position);
  return true;
}

bool CommonEditorOperations::moveCaretUp(bool expand) { return moveCaretVertically(false, expand); }
bool CommonEditorOperations::moveCaretDown(bool expand) { return moveCaretVertically(true, expand); }

// Asking to expand with no usable selection places a collapsed one at the position, since there is
// no base to expand from.
void CommonEditorOperations::updateSelectionExtent(bool expand, const DocumentPosition& position) {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (expand && selection) {
    changeSelection(DocumentSelection(selection->base(), position), static_cast<int>(SelectionChangeType::expandSelection), true);
  } else {
    changeSelection(DocumentSelection::collapsed(position), static_cast<int>(SelectionChangeType::collapseSelection), true);
  }
}

bool CommonEditorOperations::moveSelectionToBeginningOfDocument(bool expand) {
  return moveSelectionToDocumentEdge(false, expand);
}

bool CommonEditorOperations::moveSelectionToEndOfDocument(bool expand) {
  return moveSelectionToDocumentEdge(true, expand);
}

bool CommonEditorOperations::moveSelectionToDocumentEdge(bool end, bool expand) {
  const std::optional<DocumentSelection> selection = currentSelection();
  // The emptiness test guards the first or last node, which is dereferenced below.
  if (!selection || document_.isEmpty()) return false;
  const NodePtr node = end ? document_.lastNode() : document_.firstNode();
  // Takes the document's very first or last node without asking the layout whether it can be
  // selected.
  const DocumentPosition position(node->id(), end ? node->endPosition() : node->beginningPosition());
  if (!expand) {
    changeSelection(DocumentSelection::collapsed(position), static_cast<int>(SelectionChangeType::placeCaret), false);
    return true;
  }
  // Expanding is done only from a text node. When the extent is on a block this returns false and
  // the selection stays, while the collapsed move above has no such condition.
  if (!dynamic_cast<const TextNode*>(extentNode().get())) return false;
  changeSelection(DocumentSelection(selection->base(), position), static_cast<int>(SelectionChangeType::expandSelection), false);
  return true;
}

// Needs no selection to start from, only a document with at least one node. The base goes to the
// first node and the extent to the last.
bool CommonEditorOperations::selectAll() {
  if (document_.isEmpty()) return false;
  const NodePtr first = document_.firstNode();
  const NodePtr last = document_.lastNode();
  changeSelection(DocumentSelection(DocumentPosition(first->id(), first->beginningPosition()),
                                    DocumentPosition(last->id(), last->endPosition())),
                  static_cast<int>(SelectionChangeType::expandSelection), false);
  return true;
}

bool CommonEditorOperations::collapseSelection() {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) return false;
  changeSelection(selection->collapse(), static_cast<int>(SelectionChangeType::collapseSelection), false);
  return true;
}

// Brings the selection into a state that can take text, then inserts. An expanded selection is
// deleted first, and a caret at the edge of a block first gets a new paragraph. The text goes in
// only if that ends with a collapsed text position in a text node.
bool CommonEditorOperations::insertCharacter(const QString& character) {
  const Logger& log = editorOpsLog();
  const bool fine = log.isLoggable(Level::FINE);
  // Lengths in place of the typed text.
  if (fine) log.fine(QStringLiteral("Trying to insert %1 characters").arg(character.size()));
  // Read again only after a request, which may have moved it.
  std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) return false;
  // Opens a transaction and calls itself once. In the inner call isInTransaction holds, so that
  // call skips this branch and goes on to the deletion below.
  if (!selection->isCollapsed() && !editor_.isInTransaction()) {
    // Typing over a selection is one edit: the same letter over itself is none.
    editor_.startTransaction();
    bool inserted = false;
    try {
      inserted = insertCharacter(character);
    } catch (...) {
      // Closes the transaction before passing the error on; otherwise the editor would stay inside
      // it and later edits would join it.
      if (editor_.isInTransaction()) editor_.endTransaction();
      throw;
    }
    editor_.endTransaction();
    return inserted;
  }
  if (!selection->isCollapsed()) {
    // The deletion moves the caret, so the old selection may name a removed node or a stale
    // offset; it is read anew before use.
    editor_.execute(std::make_shared<DeleteSelectionRequest>(TextAffinity::downstream));
    selection = currentSelection();
    if (!selection) return false;
  }
  // A block has no text offset to insert at. The newline request makes room for the text, and the
  // caret is read again because it is expected in the new paragraph.
  if (selection->extent().nodePositionAs<UpstreamDownstreamNodePosition>()) {
    if (fine) log.fine(QStringLiteral("The selected position is an UpstreamDownstreamPosition. Inserting new paragraph first."));
    editor_.execute(std::make_shared<InsertNewlineAtCaretRequest>());
    selection = currentSelection();
  }
  const NodePtr node = selection ? document_.getNode(selection->extent()) : nullptr;
  if (!dynamic_cast<const TextNode*>(node.get())) {
    if (fine) {
      log.fine(QStringLiteral("Couldn't insert character because the editor doesn't know how to handle a node of type: ") +
               (node ? node->toString() : QStringLiteral("null")));
    }
    return false;
  }
  bool inserted = false;
  if (selection->isCollapsed() && selection->extent().nodePositionAs<TextNodePosition>()) {
    // The typed text takes the composer's current styles, the ones that toggleComposerAttributions
    // switches.
    editor_.execute(std::make_shared<InsertTextRequest>(selection->extent(), character,
                                                        composer_.preferences().currentStyles()));
    inserted = true;
  }
  if (fine) log.fine(QStringLiteral("Did insert %1 characters? %2").arg(character.size()).arg(inserted ? "true" : "false"));
  return inserted;
}

// Does not look at the selection itself; callers must already know that it is expanded.
bool CommonEditorOperations::deleteExpandedSelection(TextAffinity affinity) {
  editor_.execute(std::make_shared<DeleteSelectionRequest>(affinity));
  return true;
}

bool CommonEditorOperations::deleteSelection(TextAffinity affinity) {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection || selection->isCollapsed()) return false;
  return deleteExpandedSelection(affinity);
}

// Sends no selection change, so it fits only a node that the selection does not touch.
void CommonEditorOperations::deleteNonSelectedNode(const DocumentNode& node) {
  editor_.execute(std::make_shared<DeleteNodeRequest>(node.id()));
}

void CommonEditorOperations::replaceBlockNodeWithEmptyParagraphAndCollapsedSelection(const QString& nodeId) {
  editor_.execute(std::make_shared<ReplaceNodeWithEmptyParagraphWithCaretRequest>(nodeId));
}

// Goes by document order alone and does not ask the layout whether the next node can be selected.
bool CommonEditorOperations::moveSelectionToBeginningOfNextNode() {
  const NodePtr node = extentNode();
  const NodePtr next = node ? document_.getNodeAfterById(node->id()) : nullptr;
  if (!next) return false;
  changeSelection(DocumentSelection::collapsed(DocumentPosition(next->id(), next->beginningPosition())),
                  static_cast<int>(SelectionChangeType::pushCaret), false);
  return true;
}

bool CommonEditorOperations::moveSelectionToEndOfPrecedingNode() {
  const NodePtr node = extentNode();
  const NodePtr previous = node ? document_.getNodeBeforeById(node->id()) : nullptr;
  if (!previous) return false;
  changeSelection(DocumentSelection::collapsed(DocumentPosition(previous->id(), previous->endPosition())),
                  static_cast<int>(SelectionChangeType::collapseSelection), false);
  return true;
}

// Passes over nodes that cannot show a selection, but gives up at the first one without a
// component, since nothing can then be known about it.
bool CommonEditorOperations::moveSelectionToEndOfFirstSelectableUpstreamNode() {
  const NodePtr node = extentNode();
  if (!node) return false;
  for (NodePtr previous = document_.getNodeBeforeById(node->id()); previous;
       previous = document_.getNodeBeforeById(previous->id())) {
    const DocumentComponent* component = componentOf(previous->id());
    if (!component) return false;
    if (component->isVisualSelectionSupported()) {
      changeSelection(DocumentSelection::collapsed(DocumentPosition(previous->id(), previous->endPosition())),
                      static_cast<int>(SelectionChangeType::collapseSelection), false);
      return true;
    }
  }
  return false;
}

bool CommonEditorOperations::deleteDownstreamCharacter() {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) return false;
  const auto node = std::dynamic_pointer_cast<const TextNode>(document_.getNode(selection->extent()));
  const auto* caret = selection->extent().nodePositionAs<TextNodePosition>();
  // At the end of the text there is nothing to delete inside this node; joining with the next one
  // is left to deleteDownstream.
  if (!node || !caret || caret->offset() < 0 || caret->offset() >= node->text().length()) return false;
  // Deletes a whole user-perceived character. With a surrogate pair at offset 3 the end is 5, so
  // both halves go and no lone surrogate is left. Inline placeholders count as one character in
  // this text, which keeps its offsets equal to the node's.
  const int end = getCharacterEndBounds(node->text().textWithPlaceholders(), caret->offset());
  editor_.execute(std::make_shared<DeleteContentRequest>(node->selectionBetween(caret->offset(), end)));
  return true;
}

bool CommonEditorOperations::mergeTextNodeWithDownstreamTextNode() {
  const auto node = std::dynamic_pointer_cast<const TextNode>(extentNode());
  if (!node) return false;
  NodePtr candidate = document_.getNodeAfterById(node->id());
  while (candidate && opsIsBlock(*candidate) && !candidate->isDeletable()) candidate = document_.getNodeAfterById(candidate->id());
  // The loop passes only undeletable blocks, so the candidate can still be a deletable block or
  // null; both end here with nothing merged.
  if (!dynamic_cast<const TextNode*>(candidate.get())) return false;
  // Taken before the merge, since it marks the seam: "abc" joined with "de" puts the caret at 3,
  // between c and d.
  const int length = node->text().length();
  editor_.execute({std::make_shared<CombineParagraphsRequest>(node->id(), candidate->id()),
                   std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text(node->id(), length)),
                                                            SelectionChangeType::deleteContent, kOpsUserInteraction)});
  return true;
}

// The mirror of the downstream merge: the caret's node is joined onto the earlier text node. The
// caret must move to that node's id, at its old length, because it stood in the node that is
// merged away.
bool CommonEditorOperations::mergeTextNodeWithUpstreamTextNode() {
  const NodePtr node = extentNode();
  if (!node) return false;
  NodePtr candidate = document_.getNodeBeforeById(node->id());
  while (candidate && opsIsBlock(*candidate) && !candidate->isDeletable()) candidate = document_.getNodeBeforeById(candidate->id());
  const auto upstream = std::dynamic_pointer_cast<const TextNode>(candidate);
  if (!upstream) return false;
  const int length = upstream->text().length();
  editor_.execute({std::make_shared<CombineParagraphsRequest>(upstream->id(), node->id()),
                   std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text(upstream->id(), length)),
                                                            SelectionChangeType::deleteContent, kOpsUserInteraction),
                   std::make_shared<ClearComposingRegionRequest>()});
  return true;
}

// Handles the forward delete key. An expanded selection is deleted as it is; otherwise the outcome
// depends on whether the caret is at a block's edge, inside a text, or at the end of a text, where
// the following node decides.
bool CommonEditorOperations::deleteDownstream() {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) return false;
  if (!selection->isCollapsed()) return deleteExpandedSelection(TextAffinity::downstream);
  const NodePtr node = document_.getNode(selection->extent());
  if (!node) return false;
  if (const auto* edge = selection->extent().nodePositionAs<UpstreamDownstreamNodePosition>()) {
    // After a block nothing of the block lies ahead, so the caret only moves on. Before it, the
    // block itself is what gets deleted, leaving an empty paragraph for the caret.
    if (edge->affinity() == TextAffinity::downstream) return moveSelectionToBeginningOfNextNode();
    if (!node->isDeletable()) return false;
    replaceBlockNodeWithEmptyParagraphAndCollapsedSelection(node->id());
    return true;
  }
  const auto* caret = selection->extent().nodePositionAs<TextNodePosition>();
  const auto* text = dynamic_cast<const TextNode*>(node.get());
  if (!caret || !text) return false;
  // At the end of the text, offset equals length, and the cases below look at the next node
  // instead.
  if (caret->offset() != text->text().length()) return deleteDownstreamCharacter();
  const NodePtr next = document_.getNodeAfterById(node->id());
  if (!next) return false;
  // An undeletable block also takes this path, because the merge looks past it for the text node
  // behind.
  if (dynamic_cast<const TextNode*>(next.get()) || !next->isDeletable()) return mergeTextNodeWithDownstreamTextNode();
  const DocumentComponent* component = componentOf(next->id());
  // A selectable block is not deleted at once: the first key press moves the caret onto it and a
  // second one can delete it. Without a component its selectability is unknown, so it is treated
  // the same way.
  if (!component || component->isVisualSelectionSupported()) return moveSelectionToBeginningOfNextNode();
  // The caret cannot be placed on such a node, so it is removed directly while the caret stays in
  // the text.
  deleteNonSelectedNode(*next);
  return true;
}

// Handles backspace, much as deleteDownstream does in the other direction, with two additions: a
// list item is unindented first, and an empty text node beside a block is removed.
bool CommonEditorOperations::deleteUpstream() {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) return false;
  if (!selection->isCollapsed()) return deleteExpandedSelection(TextAffinity::upstream);
  const NodePtr node = document_.getNode(selection->extent());
  if (!node) return false;
  const auto* caret = selection->extent().nodePositionAs<TextNodePosition>();
  // Must come before the merge cases, or backspace at the start of a list item would join it to
  // the previous node at once.
  if (dynamic_cast<const ListItemNode*>(node.get()) && caret && caret->offset() == 0) return unindentListItem();
  if (const auto* edge = selection->extent().nodePositionAs<UpstreamDownstreamNodePosition>()) {
    // With the caret after a block, the block is what lies behind it, so it gives way to an empty
    // paragraph.
    if (edge->affinity() == TextAffinity::downstream) {
      if (!node->isDeletable()) return false;
      replaceBlockNodeWithEmptyParagraphAndCollapsedSelection(node->id());
      return true;
    }
    const NodePtr before = document_.getNodeBeforeById(node->id());
    if (!before) return false;
    const auto* beforeText = dynamic_cast<const TextNode*>(before.get());
    // The caret stays at the block's edge here: only the empty text before it goes, so the block
    // moves up.
    if (beforeText && beforeText->text().isEmpty()) {
      editor_.execute(std::make_shared<DeleteNodeRequest>(before->id()));
      return true;
    }
    const DocumentComponent* component = componentOf(before->id());
    if (component && !component->isVisualSelectionSupported() && before->isDeletable()) {
      deleteNonSelectedNode(*before);
      return true;
    }
    // Nothing before the block is to be deleted, so the caret only moves back to a node that can
    // hold it.
    return moveSelectionToEndOfFirstSelectableUpstreamNode();
  }
  if (!caret) return false;
  if (caret->offset() > 0) {
    editor_.execute(std::make_shared<DeleteUpstreamCharacterRequest>());
    return true;
  }
  const NodePtr before = document_.getNodeBeforeById(node->id());
  if (!before) return false;
  // As in the forward case, the merge passes over undeletable blocks to reach an earlier text
  // node.
  if (dynamic_cast<const TextNode*>(before.get()) || !before->isDeletable()) return mergeTextNodeWithUpstreamTextNode();
  const DocumentComponent* component = componentOf(before->id());
  if (component && !component->isVisualSelectionSupported()) {
    deleteNonSelectedNode(*before);
    return true;
  }
  const auto* text = dynamic_cast<const TextNode*>(node.get());
  // Text is kept when a selectable block comes before it; only the caret moves onto that block.
  if (text && text->text().isNotEmpty()) return moveSelectionToEndOfPrecedingNode();
  // The empty node is deleted only after the caret has left it, so the selection does not name a
  // node that is gone.
  if (moveSelectionToEndOfPrecedingNode()) editor_.execute(std::make_shared<DeleteNodeRequest>(node->id()));
  return true;
}

bool CommonEditorOperations::indentListItem() {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) return false;
  if (!dynamic_cast<const ListItemNode*>(document_.getNode(selection->base()).get()) ||
      !dynamic_cast<const ListItemNode*>(document_.getNode(selection->extent()).get())) {
    return false;
  }
  editor_.execute(std::make_shared<IndentListItemRequest>(selection->extent().nodeId()));
  return true;
}

bool CommonEditorOperations::unindentListItem() {
  const std::optional<DocumentSelection> selection = currentSelection();
  // A selection across nodes is refused, so just the item holding the caret or the whole selection
  // is unindented.
  if (!selection || selection->base().nodeId() != selection->extent().nodeId()) return false;
  if (!dynamic_cast<const ListItemNode*>(document_.getNode(selection->extent()).get())) return false;
  editor_.execute(std::make_shared<UnIndentListItemRequest>(selection->extent().nodeId()));
  return true;
}

bool CommonEditorOperations::convertToParagraph() {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection || selection->base().nodeId() != selection->extent().nodeId()) return false;
  const NodePtr node = document_.getNode(selection->extent());
  if (!dynamic_cast<const TextNode*>(node.get())) return false;
  // Only a paragraph whose block type is already "paragraph" is left alone. A ParagraphNode with
  // another block type is still converted, as are other text nodes.
  if (dynamic_cast<const ParagraphNode*>(node.get()) && hasBlockType(*node, QStringLiteral("paragraph"))) return false;
  editor_.execute(std::make_shared<ConvertTextNodeToParagraphRequest>(node->id()));
  return true;
}

// Does nothing at a bare caret; styles for text yet to be typed go through
// toggleComposerAttributions.
void CommonEditorOperations::toggleAttributionsOnSelection(const AttributionSet& attributions) {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection || selection->isCollapsed()) return;
  editor_.execute(std::make_shared<ToggleTextAttributionsRequest>(*selection, attributions));
}

bool CommonEditorOperations::toggleComposerAttributions(const AttributionSet& attributions) {
  // Changes the composer's preferences directly, not through a request, so the document is
  // untouched until insertCharacter passes these styles on.
  composer_.preferences().toggleStyles(attributions);
  return true;
}

namespace {

// Each node inside the selection with the part of it selected.
template <typename Visit>
void forEachSelectedPart(const MutableDocument& document, const DocumentSelection& selection, Visit visit) {
  // The nodes come in document order, while the base may lie after the extent.
  const std::vector<NodePtr> nodes = document.getNodesInside(selection.base(), selection.extent());
  const std::size_t n = nodes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const NodePtr& node = nodes[i];
    const bool isBase = node->id() == selection.base().nodeId();
    NodePositionPtr start;
    NodePositionPtr end;
    if (i == 0) {
      // With several nodes, the first holds whichever end of the selection is upstream: if the
      // base is in the third node and the extent in the first, the part starts at the extent. With
      // one node, base and extent are passed as they are, so start may come after end and visitors
      // must order them.
      start = isBase ? selection.base().nodePosition() : selection.extent().nodePosition();
      end = n == 1 ? selection.extent().nodePosition() : node->endPosition();
    } else if (i == n - 1) {
      start = node->beginningPosition();
      end = isBase ? selection.base().nodePosition() : selection.extent().nodePosition();
    } else {
      start = node->beginningPosition();
      end = node->endPosition();
    }
    visit(node, *node->computeSelection(start, end), i + 1 == n);
  }
}

}  // namespace

// Joins the parts with line breaks. A node without text content adds neither text nor a break, so
// "ab", such a block and "cd" give "ab", one break and "cd".
QString CommonEditorOperations::textInSelection(const MutableDocument& document, const DocumentSelection& selection) {
  QString out;
  forEachSelectedPart(document, selection, [&](const NodePtr& node, const NodeSelection& part, bool last) {
    const std::optional<QString> content = node->copyContent(part);
    if (!content) return;
    out += *content;
    if (!last) out += QLatin1Char('\n');
  });
  return out;
}

std::vector<NodePtr> CommonEditorOperations::nodesInSelection(const MutableDocument& document,
                                                              const DocumentSelection& selection) {
  std::vector<NodePtr> out;
  const bool single = selection.base().nodeId() == selection.extent().nodeId();
  forEachSelectedPart(document, selection, [&](const NodePtr& node, const NodeSelection& part, bool) {
    if (const auto* text = dynamic_cast<const TextNode*>(node.get())) {
      const auto* range = dynamic_cast<const TextNodeSelection*>(&part);
      // A text node whose part is not a text selection is left out.
      if (!range) return;
      // Puts the offsets in order and limits them to the text: a backward selection from 5 to 2
      // gives start 2 and end 5. Clamping end from start upward keeps the copied span from being
      // negative.
      const int start = std::clamp(std::min(range->baseOffset(), range->extentOffset()), 0, text->text().length());
      const int end = std::clamp(std::max(range->baseOffset(), range->extentOffset()), start, text->text().length());
      // A fully covered node is passed on whole, so it keeps its kind even when it is the only one
      // selected. An empty text node between others also counts, since 0 equals its length.
      if (start == 0 && end == text->text().length()) {
        out.push_back(node);
      } else if (single) {
        // Words from inside one node carry their marks, not the node's kind.
        out.push_back(ParagraphNode::make(node->id(), text->text().copyText(start, end)));
      } else {
        out.push_back(text->copyTextNodeWith({text->text().copyText(start, end)}));
      }
      return;
    }
    // A block counts when the selection covers it, not when it only touches an edge.
    const auto* edges = dynamic_cast<const UpstreamDownstreamNodeSelection*>(&part);
    if (edges && edges->isCollapsed()) return;
    out.push_back(node);
  });
  return out;
}

void CommonEditorOperations::copySelection(const MutableDocument& document, const DocumentSelection& selection,
                                           EditorClipboard& clipboard) {
  // Writes the nodes for pasting with structure and the plain text beside them, both taken from
  // the same selection.
  clipboard.writeNodes(nodesInSelection(document, selection), textInSelection(document, selection));
}

void CommonEditorOperations::copy() {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection || !clipboard_) return;
  copySelection(document_, *selection, *clipboard_);
}

void CommonEditorOperations::cut() {
  // Has to run before the deletion, because the content is read from the document.
  copy();
  deleteSelection(TextAffinity::downstream);
}

// Replaces the selection with the clipboard's content. The deletion and the move of the caret
// share one transaction, and the paste request then runs at the resulting position. With a bare
// caret the deletion is skipped and the position is the caret's own.
void CommonEditorOperations::paste() {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) return;
  DocumentPosition position = selection->extent();
  editor_.startTransaction();
  try {
    if (!selection->isCollapsed()) {
      // Worked out before deleting, while both end nodes can still be found and compared.
      const std::optional<DocumentPosition> after = getDocumentPositionAfterExpandedDeletion(document_, *selection);
      // No position means that the selection covers only nodes that may not be deleted, so nothing
      // is removed or pasted.
      if (!after) {
        editor_.endTransaction();
        return;
      }
      // The smaller index is where the selection began, whichever way it was made. It has to be
      // read now, since the nodes may be gone after the deletion.
      const int firstIndex = std::min(document_.getNodeIndexById(selection->base().nodeId()),
                                      document_.getNodeIndexById(selection->extent().nodeId()));
      editor_.execute(std::make_shared<DeleteContentRequest>(*selection));
      // Deleting every node leaves an empty paragraph of a new id in their place.
      const std::optional<DocumentPosition> caret = caretAfterDeletion(document_, after, firstIndex);
      if (!caret) {
        editor_.endTransaction();
        return;
      }
      position = *caret;
      // Moves the selection off the deleted content before the transaction ends, to the same place
      // where the paste will go.
      editor_.execute(std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(position),
                                                               SelectionChangeType::deleteContent, kOpsUserInteraction));
    }
  } catch (...) {
    if (editor_.isInTransaction()) editor_.endTransaction();
    throw;
  }
  // The clipboard is read at once; the paste is a transaction of its own after the deletion's.
  std::optional<std::vector<NodePtr>> nodes = clipboard_ ? clipboard_->readNodes() : std::nullopt;
  // Plain text is read only when the clipboard offers no nodes.
  const QString text = !nodes && clipboard_ ? clipboard_->readPlainText() : QString();
  editor_.endTransaction();
  if (nodes) {
    editor_.execute(std::make_shared<PasteEditorRequest>(std::move(*nodes), position));
  } else {
    editor_.execute(std::make_shared<PasteEditorRequest>(text, position));
  }
}

std::optional<DocumentPosition> CommonEditorOperations::caretAfterDeletion(const MutableDocument& document,
                                                                           const std::optional<DocumentPosition>& predicted,
                                                                           int firstIndex) {
  // The prediction stands as long as its node survived the deletion.
  if (predicted && document.getNode(*predicted)) return predicted;
  // Without this test the clamp below would get an upper limit of -1, under its lower limit, which
  // std::clamp does not allow.
  if (document.isEmpty()) return std::nullopt;
  // Takes the node now standing where the selection began, or the last one if the document became
  // shorter: with firstIndex 2 and two nodes left, the clamp gives 1.
  const NodePtr node = document.getNodeAt(std::clamp(firstIndex, 0, document.nodeCount() - 1));
  return DocumentPosition(node->id(), node->beginningPosition());
}

// Predicts the caret's place from the document as it is before the deletion. It changes nothing
// and throws when either end names a node that is gone; a collapsed selection gives no position.
std::optional<DocumentPosition> CommonEditorOperations::getDocumentPositionAfterExpandedDeletion(
    const MutableDocument& document, const DocumentSelection& selection) {
  if (selection.isCollapsed()) return std::nullopt;
  const NodePtr baseNode = document.getNode(selection.base());
  if (!baseNode) {
    throw EditorException(QStringLiteral("Failed to _getDocumentPositionAfterDeletion because the base node no longer exists."));
  }
  const NodePtr extentNode = document.getNode(selection.extent());
  if (!extentNode) {
    throw EditorException(
        QStringLiteral("Failed to _getDocumentPositionAfterDeletion because the extent node no longer exists."));
  }
  const bool downstream = selection.hasDownstreamAffinity(document);
  // Sorts the two ends by document order, so the cases below need not care which way the selection
  // was made.
  const DocumentPosition& upstream = downstream ? selection.base() : selection.extent();
  const DocumentPosition& downstreamEnd = downstream ? selection.extent() : selection.base();
  const NodePtr& upstreamNode = downstream ? baseNode : extentNode;
  const NodePtr& downstreamNode = downstream ? extentNode : baseNode;

  if (upstreamNode->id() == downstreamNode->id()) {
    const auto* a = upstream.nodePositionAs<TextNodePosition>();
    const auto* b = downstreamEnd.nodePositionAs<TextNodePosition>();
    // A block has no text offsets, so the result is offset 0 under the block's id. That fits when
    // a paragraph takes the block's place under the same id; paste checks that the id still exists
    // before using it.
    if (!a || !b) return DocumentPosition::text(baseNode->id(), 0);
    // The text closes up at the lower offset: a selection from 5 back to 2 leaves the caret at 2.
    return DocumentPosition::text(baseNode->id(), std::min(a->offset(), b->offset()));
  }
  const bool fromBeginning = upstream.nodePosition()->isEquivalentTo(*upstreamNode->beginningPosition());
  const bool toEnd = downstreamEnd.nodePosition()->isEquivalentTo(*downstreamNode->endPosition());
  // Both end nodes are covered completely, so neither keeps any content to hold the caret. The
  // first deletable node is chosen, trying the upstream end, the downstream end and then the nodes
  // between them.
  if (fromBeginning && toEnd) {
    NodePtr target;
    if (upstreamNode->isDeletable()) target = upstreamNode;
    else if (downstreamNode->isDeletable()) target = downstreamNode;
    else {
      for (const auto& node : document.getNodesInside(upstream, downstreamEnd)) {
        if (node->isDeletable()) {
          target = node;
          break;
        }
      }
    }
    // Nothing in the range may be deleted, which callers must treat as a refusal.
    if (!target) return std::nullopt;
    return DocumentPosition::text(target->id(), 0);
  }
  // The upstream node goes entirely while the downstream one keeps its tail, which then starts at
  // that node's beginning.
  if (fromBeginning) return DocumentPosition(downstreamNode->id(), downstreamNode->beginningPosition());
  // The upstream node keeps its head, so the cut itself is the place: deleting from offset 2 of
  // "abc" to offset 1 of "def" leaves the caret at 2 in the first node.
  return upstream;
}

}  // namespace tellwick::editor
