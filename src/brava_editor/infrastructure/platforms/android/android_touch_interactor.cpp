/*
 * Turns touch gestures into selection requests through the core and into show and hide calls on
 * the controls controller. A tap down records the finger's point and starts the hold timer; that
 * point, not a later one, decides what a hold selects and whether a pan began on the caret. A pan
 * then runs as a long press while longPress_ is set, or as a caret drag while caretDrag_ is, and
 * both end in finishDrag. Selection and document changes come back as notifications, which hide
 * controls or reveal the selection's extent on the next frame.
 */
#include "brava_editor/infrastructure/platforms/android/android_touch_interactor.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/infrastructure/platforms/android/android_controls_controller.h"
#include "brava_editor/views/document_scrollable.h"
#include "brava_editor/views/selection_operations.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace tellwick::editor {

// The core takes its slice of the settings as an rvalue before the rest moves into settings_, so
// read core settings through core(), not settings_. controller_ binds from settings_, which must
// stay declared before it, and settings.controller must not be null.
AndroidDocumentTouchInteractor::AndroidDocumentTouchInteractor(AndroidTouchInteractorSettings settings, QObject* parent)
    : DocumentTouchInteractorCore(static_cast<DocumentTouchCoreSettings&&>(settings), MultiTapMoment::down, parent),
      settings_(std::move(settings)),
      controller_(*settings_.controller) {
  watchWindowMetrics([this] { return keyboardRectangle(); }, [this] { revealSelectionExtent(true); });
}

AndroidDocumentTouchInteractor::~AndroidDocumentTouchInteractor() = default;

// An expanded selection changes nothing here; the gesture that made it shows its handles and
// toolbar.
void AndroidDocumentTouchInteractor::onSelectionChange() {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) {
    hideAllControls();
  } else if (selection->isCollapsed()) {
    Frames::onNextFrame(this, [this] { revealSelectionExtent(true); });
  }
}

void AndroidDocumentTouchInteractor::onDocumentChange() {
  controller_.hideToolbar();
  Frames::onNextFrame(this, [this] { revealSelectionExtent(true); });
}

void AndroidDocumentTouchInteractor::hideAllControls() {
  controller_.hideCollapsedHandle();
  controller_.hideExpandedHandles();
  controller_.hideMagnifier();
  controller_.hideToolbar();
}

QRectF AndroidDocumentTouchInteractor::keyboardRectangle() const {
  if (settings_.keyboardRectangle) return settings_.keyboardRectangle();
  return QGuiApplication::inputMethod() ? QGuiApplication::inputMethod()->keyboardRectangle() : QRectF();
}

// With a viewport 800 high, a keyboard whose top maps to y 500 leaves 500, one at 900 leaves 800,
// and one at -20 leaves 0.
double AndroidDocumentTouchInteractor::visibleViewportHeight() const {
  QWidget* port = viewport();
  if (!port) return 0;
  double height = port->height();
  // What a software keyboard covers of the viewport is not visible.
  const QRectF keyboard = keyboardRectangle();
  if (!keyboard.isEmpty()) {
    const double top = port->mapFromGlobal(keyboard.topLeft()).y();
    if (top < height) height = std::max(0.0, top);
  }
  return height;
}

// expand only picks the change type that is reported; the selection itself is sent as given.
void AndroidDocumentTouchInteractor::execute(const DocumentSelection& selection, bool expand) {
  requestSelection(selection, expand ? SelectionChangeType::expandSelection : SelectionChangeType::placeCaret, true);
}

void AndroidDocumentTouchInteractor::selectPosition(const DocumentPosition& position) {
  execute(DocumentSelection::collapsed(position), false);
}

void AndroidDocumentTouchInteractor::onTapDown(const TapDownDetails& details) {
  stopFling();
  globalTapDown_ = details.globalPosition;
  longPressTimerCleared_ = false;
  startLongPressTimer();
}

// A long press already under way is kept, because a pan may be taking over the finger. The flag
// tells onPanCancel that no tap up will come to end it.
void AndroidDocumentTouchInteractor::onTapCancel() {
  cancelLongPressTimer();
  longPressTimerCleared_ = true;
}

void AndroidDocumentTouchInteractor::onTapUp(const TapUpDetails& details) {
  cancelLongPressTimer();
  // Lifting the finger after a hold ends the long press and is not a tap, so the selected word is
  // not replaced by a caret.
  if (longPress_) {
    onLongPressEnd();
    return;
  }
  DocumentLayout* current = layout();
  if (!current) return;
  const QPointF offset = toDocument(details.globalPosition);
  if (offerTap(1, *current, offset)) return;
  bool onCaret = false;
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  if (!position) {
    requestClearSelection(true);
  } else {
    // Asked before the selection moves; afterwards the tapped position would itself be the caret
    // and every such tap would count as one on it.
    onCaret = isCaretAt(*position);
    if (isVisuallySelectable(*position)) {
      selectPosition(*position);
    } else if (const NodePtr node = document()->getNodeById(position->nodeId())) {
      SelectionOperations::moveSelectionToNearestSelectableNode(currentSelection(), *document(), core().getDocumentLayout, editor(), *node);
    }
  }
  showAndHideControlsAfterTapSelection(onCaret);
  // A tap on the caret asks for the keyboard even when openKeyboardOnTap is off.
  if ((onCaret || settings_.openKeyboardOnTap) && settings_.openSoftwareKeyboard) settings_.openSoftwareKeyboard();
  requestFocus();
}

void AndroidDocumentTouchInteractor::onMultiTap(const QPointF& global, bool triple) {
  DocumentLayout* current = layout();
  if (!current) return;
  const QPointF offset = toDocument(global);
  if (offerTap(triple ? 3 : 2, *current, offset)) return;
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  if (!position) {
    requestClearSelection(true);
  } else {
    // Leaves the selection, the controls and the focus as they were.
    if (!isVisuallySelectable(*position)) return;
    if (triple) {
      const std::optional<DocumentSelection> paragraph = paragraphAt(*position);
      if (paragraph) {
        execute(*paragraph, true);
      } else {
        selectPosition(*position);
      }
    } else if (const std::optional<DocumentSelection> word = wordAt(*position)) {
      execute(*word, true);
    } else if (const std::optional<DocumentSelection> block = SelectionOperations::getBlockSelection(*position)) {
      execute(*block, false);
    } else {
      selectPosition(*position);
    }
  }
  showAndHideControlsAfterTapSelection(false);
  requestFocus();
}

void AndroidDocumentTouchInteractor::onLongPressDown() {
  DocumentLayout* current = layout();
  if (!current || !globalTapDown_ || !document()) return;
  longPress_ = std::make_unique<AndroidDocumentLongPressSelectionStrategy>(
      *document(), *current, [this](const DocumentSelection& s) { updateLongPressSelection(s); });
  // When nothing can be selected at the point, dropping the strategy lets the coming tap up act as
  // an ordinary tap.
  if (!longPress_->onLongPressStart(toDocument(*globalTapDown_))) {
    longPress_.reset();
    return;
  }
  // The handles stay away during the hold; finishDrag brings the expanded ones back.
  controller_.hideCollapsedHandle();
  controller_.hideExpandedHandles();
  controller_.hideMagnifier();
  controller_.showToolbar();
  requestFocus();
}

void AndroidDocumentTouchInteractor::onLongPressEnd() {
  if (longPress_) longPress_->onLongPressEnd();
  longPress_.reset();
  finishDrag();
}

bool AndroidDocumentTouchInteractor::isOverCaret(const QPointF& documentOffset) const {
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  if (!selection || !selection->isCollapsed() || !current) return false;
  const std::optional<QRectF> caret = current->getRectForPosition(selection->extent());
  if (!caret) return false;
  // Only the caret's left edge and vertical centre count, not its height. For a caret at x 100
  // centred on y 210, the box spans x 75 to 124 and y 186 to 235.
  const QRectF hit = QRectF(caret->left() - 1, caret->center().y(), 1, 1)
                         .adjusted(-kCaretHitInflation, -kCaretHitInflation, kCaretHitInflation, kCaretHitInflation);
  return hit.contains(documentOffset);
}

bool AndroidDocumentTouchInteractor::canAcceptPan() const {
  return globalTapDown_ && (isOverCaret(toDocument(*globalTapDown_)) || static_cast<bool>(longPress_));
}

void AndroidDocumentTouchInteractor::onPanStart(const DragStartDetails& details) {
  // Otherwise the hold could still fire in the middle of the drag.
  cancelLongPressTimer();
  beginDrag(details.globalPosition);
  // The long press comes first, since its finger may also lie within the caret's hit box.
  if (longPress_) {
    longPress_->onLongPressDragStart();
    autoScroller().startAutoScrollHandleMonitoring();
    controller_.hideToolbar();
    controller_.showMagnifier();
  } else if (globalTapDown_ && isOverCaret(toDocument(*globalTapDown_))) {
    caretDrag_ = true;
    autoScroller().startAutoScrollHandleMonitoring();
    controller_.doNotBlinkCaret();
    controller_.hideToolbar();
    controller_.showMagnifier();
  }
}

void AndroidDocumentTouchInteractor::onPanUpdate(const DragUpdateDetails& details) {
  moveDrag(details.globalPosition);
  DocumentLayout* current = layout();
  const std::optional<QPointF> compensated = draggedPoint();
  if (!current || !compensated) return;
  if (longPress_) {
    // The strategy answers through updateLongPressSelection, which sends the selection, so nothing
    // is requested here.
    longPress_->onLongPressDragUpdate(*draggedPoint(false), current->getDocumentPositionNearestToOffset(*compensated));
    return;
  }
  if (!caretDrag_) return;
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(*compensated);
  if (!position) return;
  const std::optional<DocumentSelection> selection = currentSelection();
  // A position whose node is gone (the document changed under the drag) is never sent.
  if (!document()->getNodeById(position->nodeId())) {
    // Clears caretDrag_, so later moves of the same finger stop at the check above.
    onCaretDragEnd();
    return;
  }
  // Ticks only when the caret reaches a new position, though the request below goes out on each
  // update.
  if (!selection || !(selection->extent() == *position)) haptics().lightImpact();
  selectPosition(*position);
  placeMagnifierAt(*position);
}

void AndroidDocumentTouchInteractor::placeMagnifierAt(const DocumentPosition& position) {
  // Over the line under the finger, where the caret or the selection's end is.
  lead(controller_.magnifierFocalPoint, position);
}

void AndroidDocumentTouchInteractor::updateLongPressSelection(const DocumentSelection& selection) {
  // A repeated selection is neither sent nor felt again, but the magnifier and the auto-scroll
  // still follow it.
  if (currentSelection() != selection) {
    execute(selection, true);
    haptics().lightImpact();
  }
  const std::optional<QPointF> centre = caretCentreGlobal(selection.extent());
  if (!centre) return;
  placeMagnifierAt(selection.extent());
  autoScroller().updateAutoScrollHandleMonitoring(toViewport(*centre));
}

void AndroidDocumentTouchInteractor::onPanEnd() {
  if (longPress_) {
    onLongPressEnd();
  } else {
    onCaretDragEnd();
  }
}

void AndroidDocumentTouchInteractor::onPanCancel() {
  // While the tap is still live, onTapUp must find longPress_ set; ending it here would turn the
  // release into a tap that places a caret.
  if (longPressTimerCleared_ && longPress_) {
    onLongPressEnd();
  } else if (caretDrag_) {
    onCaretDragEnd();
  }
}

void AndroidDocumentTouchInteractor::onCaretDragEnd() {
  caretDrag_ = false;
  controller_.blinkCaret();
  finishDrag();
}

// A collapsed selection gets no toolbar or handle here, so a finished caret drag leaves the
// toolbar hidden.
void AndroidDocumentTouchInteractor::finishDrag() {
  autoScroller().stopAutoScrollHandleMonitoring();
  controller_.hideMagnifier();
  const std::optional<DocumentSelection> selection = currentSelection();
  if (selection && !selection->isCollapsed()) {
    controller_.showExpandedHandles();
    controller_.showToolbar();
  }
}

void AndroidDocumentTouchInteractor::showAndHideControlsAfterTapSelection(bool tappedOnCaret) {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) {
    hideAllControls();
    controller_.doNotBlinkCaret();
    return;
  }
  if (selection->isCollapsed()) {
    controller_.showCollapsedHandle();
    controller_.startCollapsedHandleAutoHideCountdown();
    controller_.hideExpandedHandles();
    controller_.hideMagnifier();
    controller_.blinkCaret();
    const bool keyboardOpen = settings_.isKeyboardOpen ? settings_.isKeyboardOpen() : false;
    // The toolbar toggles only for a tap on the caret with the keyboard open; any other tap that
    // leaves a caret hides it.
    if (tappedOnCaret && keyboardOpen) {
      controller_.toggleToolbar();
    } else {
      controller_.hideToolbar();
    }
    return;
  }
  controller_.hideCollapsedHandle();
  controller_.showExpandedHandles();
  controller_.showToolbar();
  controller_.hideMagnifier();
  controller_.doNotBlinkCaret();
}

}  // namespace tellwick::editor
