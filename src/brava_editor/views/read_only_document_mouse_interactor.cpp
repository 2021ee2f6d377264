/*
 * Turns clicks and drags over a read-only document into selection requests to the editor; no text
 * is changed here. A click handler converts the global point to a layout offset, offers it to the
 * tap delegates, then asks the layout for the nearest position. Clicks leave their unit in
 * selectionType_, and a later drag hands that unit to selectRegion on each update. The composer
 * reports selection changes back through a listener, which brings the extent into view one frame
 * later.
 */
#include "brava_editor/views/read_only_document_mouse_interactor.h"
#include "brava_editor/infrastructure/gesture_loggers.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/presentation/scrolling.h"
#include "brava_editor/views/selection_operations.h"

namespace tellwick::editor {

namespace {

const QString kReaderUserInteraction = QStringLiteral("userInteraction");


}  // namespace

// Works from the two offsets afresh on each call, so a drag that turns back shrinks the selection
// again. When the layout finds no region, or a word or paragraph is missing at either end, the
// selection is cleared rather than left at an outdated range.
void selectRegion(DocumentLayout& layout, const QPointF& baseOffset, const QPointF& extentOffset, SelectionType type,
                  bool expand, Editor& editor) {
  static const Logger& log = Logger::get(QStringLiteral("document.gestures"));
  if (log.isLoggable(Level::INFO)) log.info(QStringLiteral("Selecting region with selection mode: ") + toString(type));
  const std::optional<DocumentSelection> region = layout.getDocumentSelectionInRegion(baseOffset, extentOffset);
  if (!region) {
    editor.execute(std::make_shared<ClearSelectionRequest>());
    return;
  }
  DocumentPosition base = region->base();
  DocumentPosition extent = region->extent();
  if (type == SelectionType::paragraph || type == SelectionType::word) {
    const bool word = type == SelectionType::word;
    const auto baseUnit = word ? getWordSelection(layout, base) : getParagraphSelection(layout, base);
    const auto extentUnit = word ? getWordSelection(layout, extent) : getParagraphSelection(layout, extent);
    if (!baseUnit || !extentUnit) {
      editor.execute(std::make_shared<ClearSelectionRequest>());
      return;
    }
    if (word) {
      // In "alpha beta gamma", a forward drag from inside "beta" (6 to 10) to inside "gamma" (11
      // to 16) gives base 6 and extent 16.
      base = baseUnit->base();
      extent = extentUnit->extent();
    } else if (baseOffset.y() < extentOffset.y()) {
      base = textSelectionEnds(*baseUnit).first;
      extent = textSelectionEnds(*extentUnit).second;
    } else {
      // Upward or level, the base takes the far end of its paragraph so that both paragraphs are
      // covered whole. Dragging from a lower paragraph to a higher one runs from the lower one's
      // end to the higher one's start; the ends used for a downward drag would leave out both.
      base = textSelectionEnds(*baseUnit).second;
      extent = textSelectionEnds(*extentUnit).first;
    }
  }
  if (expand) {
    // Only the base is kept from the current selection. The extent still follows the pointer, and
    // later updates of the same drag find the same base again.
    if (const auto& current = editor.composer().selection()) base = current->base();
  }
  const DocumentSelection selection(base, extent);
  editor.execute(std::make_shared<ChangeSelectionRequest>(selection, SelectionChangeType::expandSelection,
                                                          kReaderUserInteraction));
  if (log.isLoggable(Level::FINE)) log.fine(QStringLiteral("Selected region: ") + selection.toString());
}

void moveToNearestSelectableComponent(Editor& editor, DocumentLayout& layout, const QString& nodeId) {
  const MutableDocument& document = editor.document();
  const NodePtr node = document.getNodeById(nodeId);
  const auto& selection = editor.composer().selection();
  // The node and the selection are both needed below; without either, the selection stays as it
  // is.
  if (!node || !selection) return;
  SelectionOperations::LayoutResolver resolver = [&layout] { return &layout; };
  SelectionOperations::moveSelectionToNearestSelectableNode(selection, document, resolver, editor, *node, true);
}

ReadOnlyDocumentMouseInteractor::ReadOnlyDocumentMouseInteractor(DocumentPointerSettings settings,
                                                                 const BravaReaderContext& context, QObject* parent)
    : DocumentPointerInteractor(
          [&] {
            // Runs before the base class is built, so it reads the `context` parameter: context_
            // has no value yet.
            if (!settings.documentLayoutResolver) settings.documentLayoutResolver = context.layoutResolver;
            return settings;
          }(),
          readerGesturesLog(), parent),
      context_(context),
      composer_(context.composer()) {
  // The selection is read when the frame comes, not captured now, so several changes before one
  // frame all scroll to the latest extent.
  selectionListener_ = composer_.selectionNotifier().addListener(
      [this] { Frames::onNextFrame(this, [this] { ensureExtentVisible(context_.composer().selection()); }); });
}

ReadOnlyDocumentMouseInteractor::~ReadOnlyDocumentMouseInteractor() {
  // The listener captures `this`, so it must go before the object does. The composer has to
  // outlive this interactor.
  composer_.selectionNotifier().removeListener(selectionListener_);
}

void ReadOnlyDocumentMouseInteractor::setSelection(const std::optional<DocumentSelection>& selection) {
  context_.editor.execute(
      std::make_shared<ChangeSelectionRequest>(selection, SelectionChangeType::clearSelection, kReaderUserInteraction));
}

void ReadOnlyDocumentMouseInteractor::onTapUp(const QPointF& global) {
  log(Level::INFO, [] { return QStringLiteral("Tap up on document"); });
  DocumentLayout* current = layout();
  // Focus comes before the layout check, so a click focuses the reader even when there is no
  // layout to select in.
  requestFocus();
  if (!current) return;
  const QPointF offset = current->getDocumentOffsetFromAncestorOffset(global);
  for (const ContentTapDelegatePtr& delegate : settings_.contentTapDelegates) {
    // The first delegate that halts ends the click: later delegates are not asked and the
    // selection stays untouched here.
    if (delegate->onTap(DocumentTapDetails{*current, offset}) == TapHandlingInstruction::halt) return;
  }
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  if (!position) {
    log(Level::FINE, [&] { return QStringLiteral("No document content at ") + pointText(global) + "."; });
    setSelection(std::nullopt);
    return;
  }
  const auto& selection = context_.composer().selection();
  if (shiftHeld() && selection) {
    DocumentComponent* component = current->getComponentByNodeId(position->nodeId());
    if (component && component->isVisualSelectionSupported()) {
      setSelection(DocumentSelection(selection->base(), *position));
    } else {
      moveToNearestSelectableComponent(context_.editor, *current, position->nodeId());
    }
    return;
  }
  setSelection(std::nullopt);
  // Undoes the word or paragraph unit of an earlier multi-click, so the next drag selects by
  // position.
  selectionType_ = SelectionType::position;
}

// Returns false when there is no layout, a delegate halts or the component can't show a selection;
// in those cases this method changes neither selection, unit nor focus. A point with no position
// still clears the selection, sets the unit and returns true.
bool ReadOnlyDocumentMouseInteractor::multiTapDown(const QPointF& global, bool triple) {
  DocumentLayout* current = layout();
  if (!current) return false;
  const QPointF offset = current->getDocumentOffsetFromAncestorOffset(global);
  for (const ContentTapDelegatePtr& delegate : settings_.contentTapDelegates) {
    const DocumentTapDetails details{*current, offset};
    if ((triple ? delegate->onTripleTap(details) : delegate->onDoubleTap(details)) == TapHandlingInstruction::halt) {
      return false;
    }
  }
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  if (position) {
    DocumentComponent* component = current->getComponentByNodeId(position->nodeId());
    if (component && !component->isVisualSelectionSupported()) return false;
  }
  selectionType_ = triple ? SelectionType::paragraph : SelectionType::word;
  setSelection(std::nullopt);
  if (position) {
    std::optional<DocumentSelection> unit = triple ? getParagraphSelection(*current, *position) : getWordSelection(*current, *position);
    // Only a double click falls back to the whole block. A triple click without a paragraph ends
    // in a collapsed selection at the position.
    if (!unit && !triple) unit = SelectionOperations::getBlockSelection(*position);
    setSelection(unit ? *unit : DocumentSelection::collapsed(*position));
  }
  requestFocus();
  return true;
}

void ReadOnlyDocumentMouseInteractor::onDoubleTapDown(const QPointF& global) {
  log(Level::INFO, [] { return QStringLiteral("Double tap down on document"); });
  multiTapDown(global, false);
}

void ReadOnlyDocumentMouseInteractor::onTripleTapDown(const QPointF& global) {
  log(Level::INFO, [] { return QStringLiteral("Triple tap down on document"); });
  multiTapDown(global, true);
}

void ReadOnlyDocumentMouseInteractor::onPanStart(const QPointF& global) {
  startDrag(global);
  if (shiftHeld()) {
    // The existing selection must survive here, since selectRegion takes its base from it.
    expandDuringDrag_ = true;
  } else {
    log(Level::FINE, [] { return QStringLiteral("Shift isn't pressed. Clearing any existing selection before panning."); });
    setSelection(std::nullopt);
  }
  requestFocus();
}

void ReadOnlyDocumentMouseInteractor::updateDragSelection() {
  DocumentLayout* current = layout();
  if (!current) return;
  if (const auto drag = dragInLayout(*current)) {
    selectRegion(*current, drag->first, drag->second, selectionType_, expandDuringDrag_, context_.editor);
  }
}

}  // namespace tellwick::editor
