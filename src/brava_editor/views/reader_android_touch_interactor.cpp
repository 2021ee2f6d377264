/*
 * Turns touches on a read-only document into selection requests, and keeps the handles, toolbar
 * and magnifier in step with the result. Gestures arrive from the base class, handle drags from
 * the attached controls, and both end in setSelection or clearSelection. The selection change then
 * comes back through onSelectionChange, which places the handles on the next frame. longPress_
 * marks a hold in progress and decides whether a drag extends the selection or is left to
 * scrolling. dragScroll_ makes scroll changes update a running drag, and the editing controller
 * and rebuildSignal_ carry the visible state to the controls.
 */
#include "brava_editor/views/reader_android_touch_interactor.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_affinity.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/infrastructure/gesture_loggers.h"
#include "brava_editor/infrastructure/touch_controls/android_touch_editing_controls.h"
#include "brava_editor/views/document_scrollable.h"
#include "brava_editor/views/selection_operations.h"

#include <QEvent>

namespace tellwick::editor {

namespace {

QString readerPointText(const QPointF& p) { return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y()); }

}  // namespace

// The base class is handed the core part of the settings first, so code here should rely only on
// the reader's own fields in settings_: the links, hasFocus and handleColor.
ReadOnlyAndroidDocumentTouchInteractor::ReadOnlyAndroidDocumentTouchInteractor(ReaderAndroidTouchSettings settings, QObject* parent)
    : DocumentTouchInteractorCore(static_cast<DocumentTouchCoreSettings&&>(settings), MultiTapMoment::down, parent),
      settings_(std::move(settings)) {
  // The controller keeps to members declared before editingController_, which are therefore
  // destroyed after it.
  editingController_ = std::make_unique<AndroidDocumentGestureEditingController>(settings_.selectionLinks, &magnifierFocalPointLink_,
                                                                                 magnifierAndToolbar_, &clock());
  // A selection that exists already sends no change, so its handles have to be requested here.
  if (currentSelection()) Frames::onNextFrame(this, [this] { updateHandlesAfterSelectionOrLayoutChange(); });
  if (settings_.hasFocus && settings_.hasFocus()) onFocusChange(true);
}

ReadOnlyAndroidDocumentTouchInteractor::~ReadOnlyAndroidDocumentTouchInteractor() {
  // The controls hold raw pointers to the editing controller and the magnifier value, so they must
  // go before those members do. If the widget is gone already, the QPointer is null and the delete
  // does nothing.
  delete controls_.data();
  overlay_.hide();
}

void ReadOnlyAndroidDocumentTouchInteractor::onSelectionChange() {
  Frames::onNextFrame(this, [this] { updateHandlesAfterSelectionOrLayoutChange(); });
}

void ReadOnlyAndroidDocumentTouchInteractor::onDocumentChange() {
  editingController_->hideToolbar();
  // The handles come first because ensureSelectionExtentIsVisible reads the downstream handle's
  // offset, which the edit may have moved.
  Frames::onNextFrame(this, [this] {
    updateHandlesAfterSelectionOrLayoutChange();
    ensureSelectionExtentIsVisible();
  });
}

void ReadOnlyAndroidDocumentTouchInteractor::onScrollChange() {
  // Scrolling moves the content under a finger that may be still, so the dragged end has to be
  // found again without a new touch event.
  if (dragScroll_) updateDragSelection();
  positionToolbar();
}

void ReadOnlyAndroidDocumentTouchInteractor::onViewportResize() {
  // New window metrics: the downstream end back into view, the handles again.
  Frames::onNextFrame(this, [this] {
    ensureSelectionExtentIsVisible();
    updateHandlesAfterSelectionOrLayoutChange();
    rebuildSignal_.notifyListeners();
  });
}

void ReadOnlyAndroidDocumentTouchInteractor::attachControls(QWidget* window, LeaderLink* upstream, LeaderLink* downstream,
                                                            MagnifierSource magnifierSource,
                                                            std::function<QWidget*(QWidget*)> popoverToolbarBuilder) {
  // Attaching again replaces the earlier controls; the listener that served them is swapped
  // further down.
  delete controls_.data();
  AndroidTouchEditingControlsSettings s;
  s.editingController = editingController_.get();
  s.upstreamLink = upstream;
  s.downstreamLink = downstream;
  s.handleColor = settings_.handleColor;
  s.onHandleDragStart = [this](HandleType type, const QPointF& global) { onHandleDragStart(type, global); };
  s.onHandleDragUpdate = [this](const QPointF& global) { onHandleDragUpdate(global); };
  s.onHandleDragEnd = [this] { onHandleDragEnd(); };
  s.popoverToolbarBuilder = std::move(popoverToolbarBuilder);
  s.longPressMagnifierGlobalOffset = &longPressMagnifier_;
  s.magnifierSource = std::move(magnifierSource);
  auto* controls = new AndroidDocumentTouchEditingControls(std::move(s), window);
  controls_ = controls;
  if (rebuildListener_) rebuildSignal_.removeListener(rebuildListener_);
  // The listener has its own QPointer, so a rebuild signalled after the widget is destroyed does
  // nothing.
  rebuildListener_ = rebuildSignal_.addListener([controls = QPointer<AndroidDocumentTouchEditingControls>(controls)] {
    if (controls) controls->rebuild();
  });
  // Focus may have arrived before any controls existed, as when the constructor calls
  // onFocusChange. The overlay remembers that, and new controls take their visibility from it.
  controls->setShown(overlay_.isShowing());
}

void ReadOnlyAndroidDocumentTouchInteractor::onFocusChange(bool hasFocus) {
  if (hasFocus) {
    overlay_.show();
  } else {
    overlay_.hide();
  }
  if (controls_) controls_->setShown(hasFocus);
}

// Goes through a request, so callers that need the outcome read currentSelection() again
// afterwards.
void ReadOnlyAndroidDocumentTouchInteractor::setSelection(const DocumentSelection& selection) {
  requestSelection(selection, SelectionChangeType::clearSelection, false);
}

void ReadOnlyAndroidDocumentTouchInteractor::clearSelection() { requestSelection(std::nullopt, SelectionChangeType::clearSelection, false); }

// A drag is taken only while a finger is down and its hold has started a long press. Refusing the
// others leaves them to scrolling.
bool ReadOnlyAndroidDocumentTouchInteractor::canAcceptPan() const { return globalTapDown_ && static_cast<bool>(longPress_); }

void ReadOnlyAndroidDocumentTouchInteractor::onTapDown(const TapDownDetails& details) {
  stopFling();
  // A hold released without a drag never captures the next touch.
  longPress_.reset();
  // Kept for onLongPressDown, which gets no point of its own. Lifting the finger or starting a
  // drag clears it.
  globalTapDown_ = details.globalPosition;
  startLongPressTimer();
}

void ReadOnlyAndroidDocumentTouchInteractor::onTapUp(const TapUpDetails& details) {
  globalTapDown_.reset();
  // Stopped before anything else can return, so the hold can't fire after the finger has lifted.
  cancelLongPressTimer();
  if (longPress_) {
    // Lifted without dragging: the toolbar shown at the hold stays.
    longPress_.reset();
    longPressMagnifier_.setValue(std::nullopt);
    // Handles were disallowed when the hold began. This path never reaches onLongPressEnd, so it
    // has to allow them again itself.
    editingController_->allowHandles();
    rebuildSignal_.notifyListeners();
    return;
  }
  DocumentLayout* current = layout();
  if (!current) return;
  const Logger& log = readerGesturesLog();
  log.info(QStringLiteral("Tap down on document"));
  const QPointF offset = toDocument(details.globalPosition);
  log.fine(QStringLiteral(" - document offset: ") + readerPointText(offset));
  // A tap taken by a delegate leaves selection, toolbar and focus as they are.
  if (offerTap(1, *current, offset)) return;
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  log.fine(QStringLiteral(" - tapped document position: ") + (position ? position->toString() : QStringLiteral("null")));
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!position) {
    clearSelection();
    editingController_->hideToolbar();
  } else if (!selection) {
    editingController_->hideToolbar();
    clearSelection();
  } else if (document() && InspectDocumentSelection::doesSelectionContainPosition(*document(), *selection, *position)) {
    // With text 4 to 9 selected, a tap at 6 toggles the toolbar and keeps the selection, while a
    // tap at 12 takes the last branch and clears it.
    editingController_->toggleToolbar();
  } else {
    editingController_->hideToolbar();
    clearSelection();
  }
  requestFocus();
}

// The old selection is cleared before the position is looked up, so a tap on something that can't
// show a selection leaves none behind. That case also returns without asking for focus.
void ReadOnlyAndroidDocumentTouchInteractor::onMultiTap(const QPointF& global, bool triple) {
  DocumentLayout* current = layout();
  if (!current) return;
  const Logger& log = readerGesturesLog();
  log.info(triple ? QStringLiteral("Triple down down on document") : QStringLiteral("Double tap down on document"));
  const QPointF offset = toDocument(global);
  log.fine(QStringLiteral(" - document offset: ") + readerPointText(offset));
  if (offerTap(triple ? 3 : 2, *current, offset)) return;
  clearSelection();
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  log.fine(QStringLiteral(" - tapped document position: ") + (position ? position->toString() : QStringLiteral("null")));
  if (position) {
    if (!isVisuallySelectable(*position)) return;
    if (triple) {
      if (const auto paragraph = paragraphAt(*position)) setSelection(*paragraph);
    } else {
      if (const auto word = wordAt(*position)) {
        // Content without a word at this point is selected as a whole block, if it has a block
        // selection.
        setSelection(*word);
      } else if (const auto block = SelectionOperations::getBlockSelection(*position)) {
        setSelection(*block);
      }
      const std::optional<DocumentSelection> selection = currentSelection();
      // The toolbar is shown only over an expanded selection, because positionToolbar refuses to
      // place it for a collapsed one.
      if (selection && !selection->isCollapsed()) {
        editingController_->showToolbar();
        positionToolbar();
      }
    }
  }
  requestFocus();
}

// Runs when the hold timer fires. The strategy reports selections through
// updateLongPressSelection, and longPress_ stays set until the finger lifts, the drag ends or is
// cancelled, or a new touch starts.
void ReadOnlyAndroidDocumentTouchInteractor::onLongPressDown() {
  DocumentLayout* current = layout();
  if (!current || !globalTapDown_ || !document()) return;
  longPress_ = std::make_unique<AndroidDocumentLongPressSelectionStrategy>(
      *document(), *current, [this](const DocumentSelection& s) { updateLongPressSelection(s); });
  if (!longPress_->onLongPressStart(toDocument(*globalTapDown_))) {
    // Nothing was selected by the hold. Dropping the strategy makes canAcceptPan refuse, so a drag
    // from here scrolls.
    longPress_.reset();
    return;
  }
  // The handles stay away for the whole hold, since the finger itself moves the selection; onTapUp
  // or onLongPressEnd brings them back.
  editingController_->disallowHandles();
  editingController_->hideMagnifier();
  // Must precede positionToolbar, which returns at once unless the toolbar is meant to be
  // displayed.
  editingController_->showToolbar();
  positionToolbar();
  rebuildSignal_.notifyListeners();
  requestFocus();
}

void ReadOnlyAndroidDocumentTouchInteractor::updateLongPressSelection(const DocumentSelection& selection) {
  // Small finger movements often yield the same selection. Comparing first avoids a repeated
  // request and a haptic tick for each of them.
  if (currentSelection() != selection) {
    setSelection(selection);
    haptics().lightImpact();
  }
  const std::optional<DocumentSelection> now = currentSelection();
  // The extent is taken from the selection now in force, not from the argument. Without a
  // selection or a caret rectangle, the magnifier and auto-scroll keep their last point.
  const std::optional<QPointF> global = now ? caretCentreGlobal(now->extent()) : std::nullopt;
  if (!global) return;
  // During a long press the magnifier looks at the extent, not at the finger.
  autoScroller().updateAutoScrollHandleMonitoring(toViewport(*global));
  longPressMagnifier_.setValue(*global);
  rebuildSignal_.notifyListeners();
}

void ReadOnlyAndroidDocumentTouchInteractor::onPanStart(const DragStartDetails& details) {
  // canAcceptPan has already used this point. Clearing it and the timer stops a second hold from
  // starting during the drag.
  globalTapDown_.reset();
  cancelLongPressTimer();
  beginDrag(details.globalPosition);
  if (longPress_) longPress_->onLongPressDragStart();
  // The finger's point serves only until the first selection update moves the magnifier to the
  // extent.
  longPressMagnifier_.setValue(details.globalPosition);
  autoScroller().startAutoScrollHandleMonitoring();
  dragScroll_ = true;
  editingController_->hideToolbar();
  editingController_->showMagnifier();
  rebuildSignal_.notifyListeners();
}

std::optional<DocumentPosition> ReadOnlyAndroidDocumentTouchInteractor::draggedPosition() const {
  const std::optional<QPointF> point = draggedPoint();
  return point ? nearest(*point) : std::nullopt;
}

void ReadOnlyAndroidDocumentTouchInteractor::onPanUpdate(const DragUpdateDetails& details) {
  if (!longPress_) return;
  // The drag has to move first, because draggedPosition reads the point that moveDrag leaves
  // behind. The strategy gets both the finger's document point and that position, which may be
  // none.
  moveDrag(details.globalPosition);
  longPress_->onLongPressDragUpdate(toDocument(details.globalPosition), draggedPosition());
}

void ReadOnlyAndroidDocumentTouchInteractor::onPanEnd() {
  if (longPress_) onLongPressEnd();
}

void ReadOnlyAndroidDocumentTouchInteractor::onPanCancel() {
  // Any cancel ends the hold: none keeps later drags captured.
  if (longPress_) onLongPressEnd();
}

// Serves both a finished and a cancelled drag, so a cancelled one keeps the text selected so far.
// The strategy is told of the end before it is destroyed.
void ReadOnlyAndroidDocumentTouchInteractor::onLongPressEnd() {
  if (longPress_) longPress_->onLongPressEnd();
  longPress_.reset();
  longPressMagnifier_.setValue(std::nullopt);
  autoScroller().stopAutoScrollHandleMonitoring();
  dragScroll_ = false;
  editingController_->allowHandles();
  editingController_->hideMagnifier();
  const std::optional<DocumentSelection> selection = currentSelection();
  // The toolbar was hidden when the drag began and returns only if there is a range for it to
  // point at.
  if (selection && !selection->isCollapsed()) {
    editingController_->showToolbar();
    positionToolbar();
  }
  rebuildSignal_.notifyListeners();
}

void ReadOnlyAndroidDocumentTouchInteractor::onHandleDragStart(HandleType type, const QPointF& global) {
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  if (!selection || !current || !document()) return;
  // A handle's type says where it sits in the text, while dragHandleType_ says which end moves:
  // upstream is the base, downstream the extent. With base 9 and extent 4 the affinity is not
  // downstream, so the handle at 9, the downstream one, maps to upstream and moves the base.
  const bool downstream = selection->hasDownstreamAffinity(*document());
  // The dragged handle's end of the selection is the one that moves.
  if (type == HandleType::downstream) {
    dragHandleType_ = downstream ? SelectionHandleType::downstream : SelectionHandleType::upstream;
  } else {
    dragHandleType_ = downstream ? SelectionHandleType::upstream : SelectionHandleType::downstream;
  }
  const DocumentPosition& end = *dragHandleType_ == SelectionHandleType::upstream ? selection->base() : selection->extent();
  const std::optional<QRectF> rect = current->getRectForPosition(end);
  // The centre of the moving end's rectangle is passed beside the finger's point, as the handle is
  // touched away from the text it stands for. Without a rectangle the drag starts from the finger
  // alone.
  beginDrag(global, rect ? std::optional<QPointF>(rect->center()) : std::nullopt);
  autoScroller().startAutoScrollHandleMonitoring();
  dragScroll_ = true;
}

void ReadOnlyAndroidDocumentTouchInteractor::onHandleDragUpdate(const QPointF& global) {
  // An update counts only between a start that found a selection and the matching end.
  if (!dragHandleType_ || !isDragBegun()) return;
  moveDrag(global);
  // Kept in viewport coordinates, so that updateDragSelection can find the same spot on screen
  // after the content has scrolled.
  dragEndInInteractor_ = toViewport(global);
  const std::optional<DocumentSelection> selection = currentSelection();
  const std::optional<DocumentPosition> position = draggedPosition();
  if (selection && position) {
    // The fixed end is never swapped, even when the handles cross. With base 4 and extent 9,
    // dragging the extent to 2 gives base 4 and extent 2, and the finger still moves the extent.
    if (*dragHandleType_ == SelectionHandleType::upstream) {
      setSelection(DocumentSelection(*position, selection->extent()));
    } else {
      setSelection(DocumentSelection(selection->base(), *position));
    }
  }
  autoScroller().updateAutoScrollHandleMonitoring(toViewport(global));
  editingController_->showMagnifier();
}

void ReadOnlyAndroidDocumentTouchInteractor::onHandleDragEnd() {
  autoScroller().stopAutoScrollHandleMonitoring();
  dragScroll_ = false;
  editingController_->hideMagnifier();
  // After this isDragBegun() should no longer hold, and clearing the stored point as well keeps
  // later scrolling from moving the selection.
  endDrag();
  dragEndInInteractor_.reset();
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) return;
  if (selection->isCollapsed()) {
    // No collapsed selection outlives a gesture in the reader.
    clearSelection();
  } else {
    editingController_->showToolbar();
    positionToolbar();
  }
}

// Called on scrolling, with no new touch event. A finger resting at viewport y 300 over content
// scrolled by 200 points at document y 500; once the scroll reaches 240 the same finger points at
// 540, and the dragged end moves there. The stored point comes from handle drags alone, so without
// one this returns early.
void ReadOnlyAndroidDocumentTouchInteractor::updateDragSelection() {
  if (!isDragBegun() || !dragEndInInteractor_ || !viewport()) return;
  const QPointF global = viewport()->mapToGlobal(*dragEndInInteractor_);
  const std::optional<DocumentPosition> position = nearest(toDocument(global));
  const Logger& log = readerGesturesLog();
  log.info(QStringLiteral("Selecting new position during drag: ") + (position ? position->toString() : QStringLiteral("null")));
  if (!position || !dragHandleType_) return;
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) return;
  if (*dragHandleType_ == SelectionHandleType::downstream) {
    setSelection(DocumentSelection(selection->base(), *position));
  } else if (*dragHandleType_ == SelectionHandleType::upstream) {
    setSelection(DocumentSelection(*position, selection->extent()));
  }
  log.fine(QStringLiteral("Selected region: ") + (currentSelection() ? currentSelection()->toString() : QStringLiteral("null")));
}

// Does nothing while the toolbar is hidden, so whoever shows it must call this afterwards. A
// missing rectangle at either end leaves the old anchors in place.
void ReadOnlyAndroidDocumentTouchInteractor::positionToolbar() {
  if (!editingController_->shouldDisplayToolbar()) return;
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  if (!selection || !current) return;
  if (selection->isCollapsed()) {
    readerGesturesLog().warning(QStringLiteral(
        "Tried to position toolbar for a collapsed selection in a read-only interactor. Collapsed selections shouldn't exist."));
    return;
  }
  const std::optional<QRectF> base = current->getRectForPosition(selection->base());
  const std::optional<QRectF> extent = current->getRectForPosition(selection->extent());
  if (!base || !extent) return;
  // Covers the rectangles of the two ends only; wider lines between them don't count towards the
  // centre.
  const QRectF bounds = base->united(*extent);
  const QPointF topLeft = current->getGlobalOffsetFromDocumentOffset(bounds.topLeft());
  const QPointF bottomRight = current->getGlobalOffsetFromDocumentOffset(bounds.bottomRight());
  const QRectF global(topLeft, bottomRight);
  // If the ends span global x 40 to 202 and y 100 to 160, the anchors are (121, 76) above and
  // (121, 184) below, each 24 away from the text.
  editingController_->positionToolbar(QPointF(global.center().x(), global.top() - kToolbarAnchorGap),
                                      QPointF(global.center().x(), global.bottom() + kToolbarAnchorGap));
}

void ReadOnlyAndroidDocumentTouchInteractor::updateHandlesAfterSelectionOrLayoutChange() {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) {
    // Without a selection everything attached to it must go, including a pending auto-hide, which
    // would have no handle left to act on.
    editingController_->hideToolbar();
    editingController_->setUpstreamHandleOffset(std::nullopt);
    editingController_->setDownstreamHandleOffset(std::nullopt);
    editingController_->cancelCollapsedHandleAutoHideCountdown();
    return;
  }
  // Handles keep their last offsets while the selection is collapsed, so a handle dragged across
  // the other end doesn't vanish midway. onHandleDragEnd clears a selection that stays collapsed.
  if (selection->isCollapsed()) return;
  DocumentLayout* current = layout();
  if (!current || !document()) return;
  const bool downstream = selection->hasDownstreamAffinity(*document());
  // Handles follow text order, not base and extent. With base 9 and extent 4 the upstream handle
  // goes to the bottom left of position 4 and the downstream one to the bottom right of position
  // 9.
  const DocumentPosition& upstreamEnd = downstream ? selection->base() : selection->extent();
  const DocumentPosition& downstreamEnd = downstream ? selection->extent() : selection->base();
  const std::optional<QRectF> up = current->getRectForPosition(upstreamEnd);
  const std::optional<QRectF> down = current->getRectForPosition(downstreamEnd);
  // Both handles move together or not at all, so they never show ends of two different selections.
  if (!up || !down) return;
  editingController_->setUpstreamHandleOffset(up->bottomLeft());
  editingController_->setDownstreamHandleOffset(down->bottomRight());
  editingController_->cancelCollapsedHandleAutoHideCountdown();
}

// Follows the downstream handle, which in a backward selection stands at the base and not at the
// extent. It uses the offset last stored by updateHandlesAfterSelectionOrLayoutChange and does
// nothing if there is none.
void ReadOnlyAndroidDocumentTouchInteractor::ensureSelectionExtentIsVisible() {
  readerGesturesLog().fine(QStringLiteral("Ensuring selection extent is visible"));
  const std::optional<QPointF>& downstream = editingController_->downstreamHandleOffset();
  DocumentLayout* current = layout();
  if (!downstream || !current) return;
  readerGesturesLog().fine(QStringLiteral("The selection is expanded"));
  // The stored offset is in document coordinates, so it passes through global ones to reach the
  // viewport's, which the auto-scroller works in.
  autoScroller().ensureOffsetIsVisible(toViewport(current->getGlobalOffsetFromDocumentOffset(*downstream)));
}

}  // namespace tellwick::editor
