/*
 * Turns clicks and drags into selection requests to the editor. A tap is mapped into document
 * coordinates, offered to the content delegates, and then selects a position, a word, a block or a
 * paragraph. It also sets the unit by which a following drag selects, and a double click leaves
 * its word's bounds for that drag to grow from. During a drag each update recomputes the selection
 * from the drag's two points, while the end of the drag clears the anchors. Requests carry one
 * common reason, by which the selection listener knows the mouse's own changes and scrolls to
 * them.
 */
#include "brava_editor/views/document_mouse_interactor.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_affinity.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/presentation/layout_single_column/single_column_document_layout.h"
#include "brava_editor/presentation/scrolling.h"
#include "brava_editor/views/selection_operations.h"
#include "platform/log/logger.h"


namespace tellwick::editor {

namespace {

// Both the requests and the filter in onSelectionChange use this; a selection request sent without
// it would not scroll its extent into view.
const QString kMouseUserInteraction = QStringLiteral("userInteraction");

const Logger& mouseGesturesLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.gestures"));
  return log;
}


}  // namespace

DocumentMouseInteractor::DocumentMouseInteractor(DocumentMouseInteractorSettings settings, QObject* parent)
    : DocumentPointerInteractor(settings, mouseGesturesLog(), parent),
      editor_(settings.editor),
      document_(settings.document),
      composer_(settings.composer) {
  if (composer_) {
    lastSeenSelection_ = composer_->selection();
    selectionSubscription_ = composer_->selectionChanges().listen(
        [this](const DocumentSelectionChange& change) { onSelectionChange(change); });
  }
}

DocumentMouseInteractor::~DocumentMouseInteractor() = default;

std::optional<DocumentSelection> DocumentMouseInteractor::currentSelection() const {
  return composer_ ? composer_->selection() : std::nullopt;
}

void DocumentMouseInteractor::selectPosition(const DocumentPosition& position) {
  log(Level::FINE, [&] { return QStringLiteral("Setting document selection to ") + position.toString(); });
  // Moving the caret and ending the composition go in one call, so no composing region is left
  // behind at the old place.
  editor_->execute(EditRequests{
      std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(position), SelectionChangeType::placeCaret,
                                               kMouseUserInteraction),
      std::make_shared<ClearComposingRegionRequest>()});
}

bool DocumentMouseInteractor::selectWordAt(const DocumentLayout& layout, const DocumentPosition& position) {
  const std::optional<DocumentSelection> word = getWordSelection(layout, position);
  // False means that nothing was executed, which lets the caller try a wider or simpler selection.
  if (!word) return false;
  editor_->execute(
      std::make_shared<ChangeSelectionRequest>(*word, SelectionChangeType::expandSelection, kMouseUserInteraction));
  return true;
}

bool DocumentMouseInteractor::selectParagraphAt(const DocumentLayout& layout, const DocumentPosition& position) {
  const std::optional<DocumentSelection> paragraph = getParagraphSelection(layout, position);
  if (!paragraph) return false;
  editor_->execute(
      std::make_shared<ChangeSelectionRequest>(*paragraph, SelectionChangeType::expandSelection, kMouseUserInteraction));
  return true;
}

bool DocumentMouseInteractor::selectBlockAt(const DocumentPosition& position) {
  const std::optional<DocumentSelection> block = SelectionOperations::getBlockSelection(position);
  if (!block) return false;
  editor_->execute(
      std::make_shared<ChangeSelectionRequest>(*block, SelectionChangeType::placeCaret, kMouseUserInteraction));
  return true;
}

void DocumentMouseInteractor::clearSelection() {
  log(Level::FINE, [] { return QStringLiteral("Clearing document selection"); });
  editor_->execute(
      EditRequests{std::make_shared<ClearSelectionRequest>(), std::make_shared<ClearComposingRegionRequest>()});
}

// Keeps the base and moves only the extent, so the selection can turn round: one from offset 3 to
// 8 that is shift-clicked at 1 becomes 3 to 1. Does nothing without a selection.
void DocumentMouseInteractor::shiftClickTo(const DocumentPosition& position) {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) return;
  editor_->execute(EditRequests{
      std::make_shared<ChangeSelectionRequest>(DocumentSelection(selection->base(), position),
                                               SelectionChangeType::expandSelection, kMouseUserInteraction),
      std::make_shared<ClearComposingRegionRequest>()});
}

void DocumentMouseInteractor::onTapUp(const QPointF& global) {
  log(Level::INFO, [] { return QStringLiteral("Tap up on document"); });
  DocumentLayout* current = layout();
  // Asked for before the layout check, so a click takes the focus even when there is no layout
  // yet.
  requestFocus();
  if (!current) return;
  const QPointF offset = current->getDocumentOffsetFromAncestorOffset(global);
  log(Level::FINE, [&] { return QStringLiteral(" - document offset: ") + pointText(offset); });
  // Delegates are asked in their order, and the first to halt ends the tap before the selection is
  // touched.
  for (const ContentTapDelegatePtr& delegate : settings_.contentTapDelegates) {
    if (delegate->onTap(DocumentTapDetails{*current, offset}) == TapHandlingInstruction::halt) return;
  }
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  if (!position) {
    log(Level::FINE, [&] { return QStringLiteral("No document content at ") + pointText(global) + "."; });
    clearSelection();
    return;
  }
  DocumentComponent* component = current->getComponentByNodeId(position->nodeId());
  const bool expand = shiftHeldWithSelection();
  // The nearest position may lie in a component that cannot show a selection. The caret is then
  // not placed there; the node serves as the starting point for finding a selectable one.
  if (!component || !component->isVisualSelectionSupported()) {
    const NodePtr node = document_->getNodeById(position->nodeId());
    if (node) {
      SelectionOperations::moveSelectionToNearestSelectableNode(currentSelection(), *document_,
                                                                settings_.documentLayoutResolver, *editor_,
                                                                *node, expand);
    }
    if (!expand) selectionType_ = SelectionType::position;
    return;
  }
  if (expand) {
    shiftClickTo(*position);
    return;
  }
  // A plain click puts later drags back to selecting by position. A shift-click has returned above
  // and leaves the unit as it was.
  selectionType_ = SelectionType::position;
  selectPosition(*position);
}

void DocumentMouseInteractor::onDoubleTapDown(const QPointF& global) {
  log(Level::INFO, [] { return QStringLiteral("Double tap down on document"); });
  DocumentLayout* current = layout();
  if (!current) return;
  const QPointF offset = current->getDocumentOffsetFromAncestorOffset(global);
  for (const ContentTapDelegatePtr& delegate : settings_.contentTapDelegates) {
    if (delegate->onDoubleTap(DocumentTapDetails{*current, offset}) == TapHandlingInstruction::halt) return;
  }
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  if (position) {
    DocumentComponent* component = current->getComponentByNodeId(position->nodeId());
    // Returns before the unit, the selection or the focus changes, so a double click on such a
    // component has no effect here.
    if (component && !component->isVisualSelectionSupported()) return;
  }
  selectionType_ = SelectionType::word;
  // Old bounds are dropped first: if this click finds no word, a drag must not grow from an
  // earlier one.
  wordStart_.reset();
  wordEnd_.reset();
  if (!position) {
    clearSelection();
  } else if (selectWordAt(*current, *position)) {
    if (const std::optional<DocumentSelection> selection = currentSelection()) {
      // Read back from the composer rather than from the request, so the drag grows from what was
      // really selected.
      wordStart_ = selection->base();
      wordEnd_ = selection->extent();
    }
  } else if (!selectBlockAt(*position)) {
    selectPosition(*position);
  }
  requestFocus();
}

void DocumentMouseInteractor::onTripleTapDown(const QPointF& global) {
  DocumentLayout* current = layout();
  if (!current) return;
  const QPointF offset = current->getDocumentOffsetFromAncestorOffset(global);
  for (const ContentTapDelegatePtr& delegate : settings_.contentTapDelegates) {
    if (delegate->onTripleTap(DocumentTapDetails{*current, offset}) == TapHandlingInstruction::halt) return;
  }
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  if (position) {
    DocumentComponent* component = current->getComponentByNodeId(position->nodeId());
    if (component && !component->isVisualSelectionSupported()) return;
  }
  selectionType_ = SelectionType::paragraph;
  // Cleared first, so a triple click with no position near it ends without a selection. Otherwise
  // a paragraph is tried, then a caret.
  clearSelection();
  if (position && !selectParagraphAt(*current, *position)) selectPosition(*position);
  requestFocus();
}

bool DocumentMouseInteractor::besideTextColumn(const QPointF& global) const {
  // The cast also fails for a null layout, so with no layout, or one of another kind, no point
  // counts as beside the text.
  const auto* column = dynamic_cast<const SingleColumnDocumentLayout*>(layout());
  if (!column) return false;
  const QPointF at = column->getDocumentOffsetFromAncestorOffset(global);
  const std::optional<DocumentPosition> nearest = column->getDocumentPositionNearestToOffset(at);
  const std::optional<QRectF> bounds = nearest ? column->componentBounds(nearest->nodeId()) : std::nullopt;
  // Only the horizontal distance counts, and the edges belong to the column. For a component from
  // x = 100 to 700, a drag begun at 60 is beside it and one begun at 100 is not.
  return bounds && (at.x() < bounds->left() || at.x() > bounds->right());
}

void DocumentMouseInteractor::onPanStart(const QPointF& global) {
  // With the last drag forgotten, the first update of this one cannot be skipped as a repeat.
  lastDrag_.reset();
  lastDragSelection_.reset();
  startDrag(global);
  // Begun in a margin, the drag leaves the writer's selection alone.
  keepSelectionDuringDrag_ = !shiftHeld() && currentSelection() && besideTextColumn(global);
  if (keepSelectionDuringDrag_) {
    requestFocus();
    return;
  }
  if (shiftHeldWithSelection()) {
    expandDuringDrag_ = true;
  } else {
    log(Level::INFO, [] { return QStringLiteral("Shift isn't pressed. Clearing any existing selection before panning."); });
    clearSelection();
  }
  requestFocus();
}

void DocumentMouseInteractor::onPanEnd() {
  keepSelectionDuringDrag_ = false;
  lastDrag_.reset();
  lastDragSelection_.reset();
  dragBase_.reset();
  // The bounds serve a single drag. Another drag by words needs a new double click.
  wordStart_.reset();
  wordEnd_.reset();
  DocumentPointerInteractor::onPanEnd();
}

void DocumentMouseInteractor::runPointerEvent(const std::function<void()>& handle) {
  // With no editor to guard the call, the handler still runs, directly.
  if (editor_) {
    editor_->runGuarded(QStringLiteral("mouse event"), handle);
  } else {
    handle();
  }
}

void DocumentMouseInteractor::updateDragSelection() {
  if (keepSelectionDuringDrag_) return;
  DocumentLayout* current = layout();
  if (!current) return;
  const auto drag = dragInLayout(*current);
  if (!drag) return;
  // Skips the work only if neither point moved and the selection is still the one this drag set.
  // If something else changed it, or the last update cleared it, the region is selected again.
  if (drag == lastDrag_ && lastDragSelection_ && currentSelection() == lastDragSelection_) return;
  selectRegion(*current, drag->first, drag->second);
  lastDrag_ = drag;
  lastDragSelection_ = currentSelection();
}

void DocumentMouseInteractor::selectRegion(DocumentLayout& layout, const QPointF& start, const QPointF& end) {
  log(Level::INFO, [&] { return QStringLiteral("Selecting region with selection mode: ") + toString(selectionType_); });
  const std::optional<DocumentSelection> region = layout.getDocumentSelectionInRegion(start, end);
  // A drag over no selectable text (the gap between blocks, a card, the
  // page below the last line) selects from the place nearest its start to
  // the one nearest its end: it never leaves the writer without a selection.
  if (!dragBase_) dragBase_ = region ? std::optional(region->base()) : layout.getDocumentPositionNearestToOffset(start);
  std::optional<DocumentPosition> base = dragBase_;
  std::optional<DocumentPosition> extent = region ? std::optional(region->extent()) : layout.getDocumentPositionNearestToOffset(end);
  log(Level::FINE, [&] {
    return QStringLiteral(" - base: ") + (base ? base->toString() : QStringLiteral("null")) + QStringLiteral(", extent: ") +
           (extent ? extent->toString() : QStringLiteral("null"));
  });
  if (!base || !extent) {
    clearSelection();
    return;
  }
  // A word drag without word bounds (its double click chose a block or a
  // caret) selects by position.
  const SelectionType unit =
      selectionType_ == SelectionType::word && (!wordStart_ || !wordEnd_) ? SelectionType::position : selectionType_;
  if (unit == SelectionType::paragraph) {
    const std::optional<DocumentSelection> baseParagraph = getParagraphSelection(layout, *base);
    const std::optional<DocumentSelection> extentParagraph = getParagraphSelection(layout, *extent);
    if (!baseParagraph || !extentParagraph) {
      clearSelection();
      return;
    }
    const auto baseEnds = textSelectionEnds(*baseParagraph);
    const auto extentEnds = textSelectionEnds(*extentParagraph);
    // Takes the outer ends, so both paragraphs are covered whole. Dragging down from A to B runs
    // from A's first end to B's second; dragging up runs from A's second end to B's first. Equal
    // heights count as dragging up.
    if (start.y() < end.y()) {
      base = baseEnds.first;
      extent = extentEnds.second;
    } else {
      base = baseEnds.second;
      extent = extentEnds.first;
    }
  } else if (unit == SelectionType::word) {
    const bool downstream = InspectDocumentAffinity::getAffinityBetween(*document_, *wordStart_, *extent) ==
                            TextAffinity::downstream;
    // The base switches to the far end of the double-clicked word, so that word stays selected in
    // both directions. In "one two three" with "two" at 4 to 7, a drag into "three" selects 4 to
    // 13, and a drag back into "one" selects 7 to 0.
    base = downstream ? *wordStart_ : *wordEnd_;
    const std::optional<DocumentSelection> word = getWordSelection(layout, *extent);
    if (!word) {
      clearSelection();
      return;
    }
    const auto wordEnds = textSelectionEnds(*word);
    extent = downstream ? wordEnds.second : wordEnds.first;
  }
  if (expandDuringDrag_) {
    // With shift, the existing base replaces the one worked out above, whatever the unit. Each
    // update passes it on to the next, so it stays put while the extent follows the mouse.
    if (const std::optional<DocumentSelection> selection = currentSelection()) base = selection->base();
  }
  const DocumentSelection selection(*base, *extent);
  editor_->execute(
      std::make_shared<ChangeSelectionRequest>(selection, SelectionChangeType::expandSelection, kMouseUserInteraction));
  log(Level::FINE, [&] { return QStringLiteral("Selected region: ") + selection.toString(); });
}

void DocumentMouseInteractor::onSelectionChange(const DocumentSelectionChange& change) {
  // Changes from other sources, such as typing, are not scrolled to here, nor is a selection equal
  // to the last one seen.
  if (change.reason != kMouseUserInteraction || change.selection == lastSeenSelection_) return;
  lastSeenSelection_ = change.selection;
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) return;
  const NodePtr node = document_->getNodeById(selection->extent().nodeId());
  // No scrolling when the extent is in a block node. A node that is no longer found is not a
  // block, so it does not stop the scroll.
  if (dynamic_cast<const BlockNode*>(node.get())) return;
  // The selection is read again when the frame comes, as it may have moved on since this change.
  Frames::onNextFrame(this, [this] { ensureExtentVisible(currentSelection()); });
}

}  // namespace tellwick::editor
