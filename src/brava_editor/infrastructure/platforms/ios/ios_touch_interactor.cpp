/*
 * Turns touches on the document into selection requests and drives the toolbar, magnifier, caret
 * blinking and floating cursor through one shared controller. Raw touches pass through
 * onViewportTouch, which takes over once two fingers are down and otherwise leaves them to the
 * tap, long-press and pan callbacks. A touch down records its point and starts the press timer;
 * the lift or the pan that follows clears both, and a pan is accepted only from a handle or during
 * a long press. After a two-finger drag, the fingers still down are remembered so that their
 * lifting is swallowed.
 */
#include "brava_editor/infrastructure/platforms/ios/ios_touch_interactor.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_affinity.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/infrastructure/gesture_loggers.h"
#include "brava_editor/infrastructure/platforms/ios/ios_controls_controller.h"
#include "brava_editor/views/selection_operations.h"
#include "platform/log/logger.h"

#include <QTouchEvent>

namespace tellwick::editor {

// The cast hands only the base part of the settings to the core, so the members added here are
// still intact when settings_ takes them. Shared settings should therefore be read through the
// core, not settings_. The controller is dereferenced at once and must not be null; controller_ is
// bound through settings_, which has to stay declared before it.
IosDocumentTouchInteractor::IosDocumentTouchInteractor(IosTouchInteractorSettings settings, QObject* parent)
    : IosSelectionTouchCore(static_cast<DocumentTouchCoreSettings&&>(settings),
                            {&settings.controller->shouldShowToolbar, &settings.controller->shouldShowMagnifier,
                             &settings.controller->magnifierFocalPoint},
                            false, parent),
      settings_(std::move(settings)),
      controller_(*settings_.controller) {
  FloatingCursorController& cursor = controller_.floatingCursorController;
  // Auto-scroll watches the floating cursor only when there is a selection for it to move; the
  // rect listener below then feeds it the cursor's centre.
  cursorListener_ = cursor.addListener({[this] {
                                          if (currentSelection()) autoScroller().startAutoScrollHandleMonitoring();
                                        },
                                        {},
                                        [this] { autoScroller().stopAutoScrollHandleMonitoring(); }});
  cursorRectListener_ = cursor.rectInViewport.addListener([this] {
    const std::optional<QRectF>& rect = controller_.floatingCursorController.rectInViewport.value();
    if (rect) autoScroller().updateAutoScrollHandleMonitoring(rect->center());
  });
  // A scroll area pans by two fingers of its own (Qt's pan gesture, seen
  // before any event filter): here two fingers move the floating cursor.
  if (QWidget* port = viewport()) port->ungrabGesture(Qt::PanGesture);
  watchWindowMetrics(nullptr, [this] { revealSelectionExtent(true); });
}

// A drag still under way is ended first, while the listeners are attached, so whoever received its
// start also gets an end. The listeners capture this and must be gone before the object is, and
// the viewport gets its pan gesture back.
IosDocumentTouchInteractor::~IosDocumentTouchInteractor() {
  if (floatingDrag_) reportFloatingCursor(FloatingCursorDragState::end, QPointF());
  controller_.floatingCursorController.removeListener(cursorListener_);
  controller_.floatingCursorController.rectInViewport.removeListener(cursorRectListener_);
  if (QWidget* port = viewport()) port->grabGesture(Qt::PanGesture);
}

void IosDocumentTouchInteractor::onSelectionChange() {
  // The bubble and the lens were made for a selection: with none they go.
  if (currentSelection()) return;
  controller_.hideToolbar();
  controller_.hideMagnifier();
}

// The toolbar goes at once, but scrolling to the selection's extent waits for the next frame
// instead of running inside the change notification.
void IosDocumentTouchInteractor::onDocumentChange() {
  controller_.hideToolbar();
  Frames::onNextFrame(this, [this] { revealSelectionExtent(true); });
}

// Returns true when the touch is consumed here. Three states are handled in order: fingers left
// over from a finished drag, no drag yet, and a drag under way. Devices known not to be touch
// screens are left alone.
bool IosDocumentTouchInteractor::onViewportTouch(QTouchEvent& event) {
  if (event.pointingDevice() && event.pointingDevice()->type() != QInputDevice::DeviceType::TouchScreen) return false;
  const bool cancelled = event.type() == QEvent::TouchCancel;
  const bool sequenceEnds = cancelled || event.type() == QEvent::TouchEnd;
  if (!floatingDrag_ && !liftingFingers_.empty()) {
    // A touch that begins with fingers thought to be down: their lift went unseen.
    bool stale = event.type() == QEvent::TouchBegin;
    // Stale only if this is a new touch and every finger in it was thought to be down already.
    // With finger 1 left over, a begin listing just finger 1 clears the set and is handled afresh;
    // one that also lists finger 2 is swallowed.
    for (const QEventPoint& point : event.points()) stale = stale && liftingFingers_.count(point.id());
    if (!stale) {
      for (const QEventPoint& point : event.points()) {
        if (point.state() == QEventPoint::State::Released) {
          liftingFingers_.erase(point.id());
        } else {
          liftingFingers_.insert(point.id());
        }
      }
      // Qt ends each touch with an end or a cancel: nothing is left down after it.
      if (sequenceEnds) liftingFingers_.clear();
      event.accept();
      return true;
    }
    liftingFingers_.clear();
  }
  if (!floatingDrag_) {
    std::vector<const QEventPoint*> held;
    for (const QEventPoint& point : event.points()) {
      if (point.state() != QEventPoint::State::Released) held.push_back(&point);
    }
    // One finger, or a sequence that is ending, is left to the single-finger gestures.
    if (held.size() < 2 || sequenceEnds) return false;
    // The single-finger gestures under way give way.
    for (const QEventPoint& point : event.points()) {
      arena().handlePointer({point.id(), PointerEventKind::cancel, PointerDeviceKind::touch, toViewport(point.globalPosition()),
                             point.globalPosition(), clock().nowMs()});
    }
    // The timer has to be stopped as well, or a long press could fire in the middle of the
    // floating cursor drag.
    cancelLongPressTimer();
    FloatingDrag drag;
    for (int i = 0; i < 2; ++i) {
      drag.fingers[i] = held[i]->id();
      drag.at[i] = held[i]->globalPosition();
    }
    // Moves are reported relative to this midpoint. Fingers at (100, 200) and (200, 200) start at
    // (150, 200); if the first goes to (120, 220), the midpoint is (160, 210) and the offset is
    // (10, 10).
    drag.start = drag.midpoint();
    floatingDrag_ = drag;
    reportFloatingCursor(FloatingCursorDragState::start, QPointF(0, 0));
    event.accept();
    return true;
  }
  // Only the drag's own two fingers steer it: a third one that comes or goes
  // does not move the midpoint. A lifting finger's release is its last place.
  FloatingDrag& drag = *floatingDrag_;
  bool lifted = false;
  for (const QEventPoint& point : event.points()) {
    for (int i = 0; i < 2; ++i) {
      if (point.id() != drag.fingers[i]) continue;
      drag.at[i] = point.globalPosition();
      lifted = lifted || point.state() == QEventPoint::State::Released;
    }
  }
  // A cancelled touch leaves the caret where the last move put it.
  if (!cancelled) reportFloatingCursor(FloatingCursorDragState::update, drag.midpoint() - drag.start);
  // One of the two fingers lifting is enough to end the drag, even if others remain.
  if (lifted || sequenceEnds) {
    // The fingers still down stay with the drag until they lift.
    liftingFingers_.clear();
    if (!sequenceEnds) {
      std::set<int> released;
      for (const QEventPoint& point : event.points()) {
        if (point.state() == QEventPoint::State::Released) {
          released.insert(point.id());
        } else {
          liftingFingers_.insert(point.id());
        }
      }
      // A drag finger that this event does not list is taken to be still down, so its later lift
      // is swallowed too.
      for (const int finger : drag.fingers) {
        if (!released.count(finger)) liftingFingers_.insert(finger);
      }
    }
    // Cleared before the end is reported, so isFloatingCursorDragActive() is already false for the
    // receiver. The local drag refers into this optional and must not be used from here on.
    floatingDrag_.reset();
    reportFloatingCursor(FloatingCursorDragState::end, QPointF());
  }
  event.accept();
  return true;
}

// The callback from the settings is asked first on every report; only when it is unset or returns
// false does the controller's cursor get the call. A start also sends a first move, so the cursor
// has a position from the beginning.
void IosDocumentTouchInteractor::reportFloatingCursor(FloatingCursorDragState state, const QPointF& offset) {
  if (settings_.reportFloatingCursor && settings_.reportFloatingCursor({state, offset})) return;
  FloatingCursorController& cursor = controller_.floatingCursorController;
  switch (state) {
    case FloatingCursorDragState::start:
      cursor.onStart();
      cursor.onMove(offset);
      break;
    case FloatingCursorDragState::update:
      cursor.onMove(offset);
      break;
    case FloatingCursorDragState::end:
      cursor.onStop();
      break;
  }
}


// Tests the caret rectangle at the selection's extent, widened by kHandleArea to the left and
// right but not upwards or downwards. Without a selection, a layout or a rectangle the answer is
// no.
bool IosDocumentTouchInteractor::isOverCollapsedHandle(const QPointF& documentOffset) const {
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  const std::optional<QRectF> r = selection && current ? current->getRectForPosition(selection->extent()) : std::nullopt;
  if (!r) return false;
  return QRectF(QPointF(r->left() - kHandleArea, r->top()), QPointF(r->right() + kHandleArea, r->bottom())).contains(documentOffset);
}

void IosDocumentTouchInteractor::select(const DocumentSelection& selection) {
  requestSelection(selection, SelectionChangeType::expandSelection, true);
}

// Same request as select(), but reported as placing the caret instead of expanding the selection.
void IosDocumentTouchInteractor::selectBlock(const DocumentSelection& selection) {
  requestSelection(selection, SelectionChangeType::placeCaret, true);
}

void IosDocumentTouchInteractor::placeCaret(const DocumentPosition& position) {
  if (editorGesturesLog().isLoggable(Level::FINE)) editorGesturesLog().fine(QStringLiteral("Setting document selection to a position"));
  requestSelection(DocumentSelection::collapsed(position), SelectionChangeType::placeCaret, true);
}

// Stays set until the pan ends or is cancelled.
void IosDocumentTouchInteractor::onHandleMoved(HandleType type) { controller_.activeHandle.setValue(type); }

// Judged by where the finger went down, not where it is now, so a drag that begins on a handle
// counts even after leaving it. Without a recorded touch down the pan is refused and the drag is
// left to scrolling.
bool IosDocumentTouchInteractor::canAcceptPan() const {
  return globalTapDown_ && (isOverAnyHandle(toDocument(*globalTapDown_)) || static_cast<bool>(longPress_));
}

void IosDocumentTouchInteractor::onTapDown(const TapDownDetails& details) {
  // A long press that ended without a drag (its lift cancelled) does not capture this touch.
  if (longPress_ && dragMode_ != DragMode::longPress) {
    longPress_->onLongPressEnd();
    longPress_.reset();
  }
  globalTapDown_ = details.globalPosition;
  startLongPressTimer();
  controller_.doNotBlinkCaret();
}

// Gives the position back unchanged when it is not in a text node or lies at the end of the text;
// adjustTapOffset handles offsets below the length.
DocumentPosition IosDocumentTouchInteractor::moveTapPositionToWordBoundary(const DocumentPosition& position) const {
  const auto* text = position.nodePositionAs<TextNodePosition>();
  if (!text || !document()) return position;
  const NodePtr node = document()->getNodeById(position.nodeId());
  const auto* textNode = dynamic_cast<const TextNode*>(node.get());
  if (!textNode) return position;
  const QString plain = textNode->text().textWithPlaceholders();
  if (text->offset() >= plain.size()) return position;
  const int adjusted = IosHeuristics::adjustTapOffset(plain, text->offset());
  return DocumentPosition::text(position.nodeId(), adjusted);
}


// The checks run from most to least specific, and each one that matches ends the tap: a finished
// long press, a tap taken by offerTap, a handle, the inside of the selection. Only what is left
// over can clear the selection or move the caret.
void IosDocumentTouchInteractor::onTapUp(const TapUpDetails& details) {
  globalTapDown_.reset();
  cancelLongPressTimer();
  controller_.hideMagnifier();
  controller_.blinkCaret();
  if (longPress_) {
    // Lifted without a drag: the word stays selected with the bubble over it.
    longPress_->onLongPressEnd();
    longPress_.reset();
    const std::optional<DocumentSelection> selection = currentSelection();
    if (selection && !selection->isCollapsed()) controller_.showToolbar();
    requestFocus();
    return;
  }
  DocumentLayout* current = layout();
  if (!current) return;
  if (editorGesturesLog().isLoggable(Level::INFO)) editorGesturesLog().info(QStringLiteral("Tap down on document"));
  const QPointF offset = toDocument(details.globalPosition);
  if (offerTap(1, *current, offset)) return;
  const std::optional<DocumentSelection> selection = currentSelection();
  // Handles come before the containment test because their hit areas can reach past the selected
  // text; such a tap would otherwise be resolved to a position outside the selection and replace
  // it.
  if (selection && !selection->isCollapsed() && (isOverBaseHandle(offset) || isOverExtentHandle(offset))) {
    controller_.toggleToolbar();
    return;
  }
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  if (position && selection && !selection->isCollapsed() &&
      InspectDocumentSelection::doesSelectionContainPosition(*document(), *selection, *position)) {
    controller_.toggleToolbar();
    if (settings_.openSoftwareKeyboard) settings_.openSoftwareKeyboard();
    return;
  }
  if (!position) {
    requestClearSelection(false);
    controller_.hideToolbar();
  } else {
    const DocumentPosition target = moveTapPositionToWordBoundary(*position);
    // Asks about the position as tapped, before it is moved to a word edge.
    const bool onCaret = isCaretAt(*position);
    // With no isKeyboardOpen callback the keyboard counts as closed, and a tap on the caret then
    // hides the toolbar instead of toggling it.
    const bool keyboardOpen = settings_.isKeyboardOpen ? settings_.isKeyboardOpen() : false;
    if (onCaret && keyboardOpen) {
      controller_.toggleToolbar();
    } else {
      controller_.hideToolbar();
    }
    // A tap on the caret with the keyboard closed brings the keyboard up; with it open, the same
    // tap has toggled the toolbar above. This path does not look at openKeyboardOnTap, unlike a
    // tap that moves the caret.
    if (onCaret) {
      if (settings_.openSoftwareKeyboard) settings_.openSoftwareKeyboard();
    } else {
      // A node that has a component but cannot show a selection gets no caret; the selection is
      // sent to the nearest selectable node instead.
      if (current->getComponentByNodeId(target.nodeId()) && !isVisuallySelectable(target)) {
        if (const NodePtr node = document()->getNodeById(target.nodeId())) {
          SelectionOperations::moveSelectionToNearestSelectableNode(currentSelection(), *document(), core().getDocumentLayout, editor(), *node);
        }
        return;
      }
      placeCaret(target);
      if (settings_.openKeyboardOnTap && settings_.openSoftwareKeyboard) settings_.openSoftwareKeyboard();
    }
  }
  requestFocus();
}

void IosDocumentTouchInteractor::onLongPressDown() { startLongPress(); }

// The recorded touch and the press timer are cleared even if no selection drag begins, so the
// timer cannot start a press during the movement. The controls change only once a drag has really
// begun.
void IosDocumentTouchInteractor::onPanStart(const DragStartDetails& details) {
  globalTapDown_.reset();
  cancelLongPressTimer();
  if (!beginSelectionDrag(details.globalPosition)) return;
  controller_.doNotBlinkCaret();
  controller_.hideToolbar();
  controller_.showMagnifier();
}

void IosDocumentTouchInteractor::onPanUpdate(const DragUpdateDetails& details) {
  // The magnifier's focal point follows the finger only when the core reports that the drag was
  // updated.
  if (updateSelectionDrag(details.globalPosition)) placeFocalPointNearTouch();
}

void IosDocumentTouchInteractor::onPanEnd() {
  controller_.hideMagnifier();
  controller_.blinkCaret();
  // No handle is being dragged any more, which undoes what onHandleMoved set.
  controller_.activeHandle.setValue(std::nullopt);
  endSelectionDrag();
}

void IosDocumentTouchInteractor::onPanCancel() {
  endSelectionDrag();
  controller_.activeHandle.setValue(std::nullopt);
  // As after a pan end, the caret blinks again.
  controller_.blinkCaret();
}

}  // namespace tellwick::editor
