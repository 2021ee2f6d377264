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

const QString kReaderTouchInteraction = QStringLiteral("userInteraction");

QString readerPointText(const QPointF& p) { return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y()); }

}  // namespace

ReadOnlyAndroidDocumentTouchInteractor::ReadOnlyAndroidDocumentTouchInteractor(ReaderAndroidTouchSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), clock_(settings_.clock ? settings_.clock : &GestureClock::system()), tap_(clock_) {
  tap_.onTapDown = [this](const TapDownDetails& d) { onTapDown(d); };
  tap_.onTapUp = [this](const TapUpDetails& d) { onTapUp(d); };
  tap_.onTapCancel = [this] { onTapCancel(); };
  tap_.onDoubleTapDown = [this](const TapDownDetails& d) { onDoubleTapDown(d); };
  tap_.onTripleTapDown = [this](const TapDownDetails& d) { onTripleTapDown(d); };
  pan_.dragStartBehavior = DragStartBehavior::down;
  pan_.canAccept = [this] { return globalTapDown_ && static_cast<bool>(longPress_); };
  pan_.onStart = [this](const DragStartDetails& d) { onPanStart(d); };
  pan_.onUpdate = [this](const DragUpdateDetails& d) { onPanUpdate(d); };
  pan_.onEnd = [this](const DragEndDetails&) { onPanEnd(); };
  pan_.onCancel = [this] { onPanCancel(); };
  QWidget* viewport = settings_.view ? settings_.view->viewport() : nullptr;
  arena_ = std::make_unique<TouchGestureArena>(viewport, [this] { return scrollPosition(); });
  arena_->setTapRecognizer(&tap_);
  arena_->setEagerPan(&pan_);
  autoScroller_ = std::make_unique<DragHandleAutoScroller>([this] { return scrollPosition(); }, [this] { return visibleViewportHeight(); },
                                                           std::move(settings_.autoScrollTicker));
  editingController_ = std::make_unique<AndroidDocumentGestureEditingController>(settings_.selectionLinks, &magnifierFocalPointLink_,
                                                                                 magnifierAndToolbar_, clock_);
  if (settings_.selection) {
    selectionListener_ = settings_.selection->addListener([this] {
      Frames::onNextFrame(this, [this] { updateHandlesAfterSelectionOrLayoutChange(); });
    });
  }
  if (settings_.document) {
    const int handle = settings_.document->addListener([this](const DocumentChangeLog&) {
      editingController_->hideToolbar();
      Frames::onNextFrame(this, [this] {
        updateHandlesAfterSelectionOrLayoutChange();
        ensureSelectionExtentIsVisible();
      });
    });
    documentListener_ = {settings_.document, handle};
  }
  if (ScrollPosition* position = scrollPosition()) {
    listenedPosition_ = position;
    positionAlive_ = position->lifetime();
    positionListener_ = position->addListener([this] {
      if (dragScroll_) updateDragSelection();
      positionToolbar();
    });
  }
  if (viewport) viewport->installEventFilter(this);
  if (currentSelection()) Frames::onNextFrame(this, [this] { updateHandlesAfterSelectionOrLayoutChange(); });
  if (settings_.hasFocus && settings_.hasFocus()) onFocusChange(true);
}

ReadOnlyAndroidDocumentTouchInteractor::~ReadOnlyAndroidDocumentTouchInteractor() {
  // A pending hold never fires on a gone view.
  cancelLongPressTimer();
  if (settings_.selection) settings_.selection->removeListener(selectionListener_);
  if (documentListener_.first) documentListener_.first->removeListener(documentListener_.second);
  if (listenedPosition_ && !positionAlive_.expired()) listenedPosition_->removeListener(positionListener_);
  delete controls_.data();
  overlay_.hide();
  arena_.reset();
}

bool ReadOnlyAndroidDocumentTouchInteractor::eventFilter(QObject* watched, QEvent* event) {
  // New window metrics: the downstream end back into view, the handles again.
  if (event->type() == QEvent::Resize && settings_.view && watched == settings_.view->viewport()) {
    Frames::onNextFrame(this, [this] {
      ensureSelectionExtentIsVisible();
      updateHandlesAfterSelectionOrLayoutChange();
      rebuildSignal_.notifyListeners();
    });
  }
  return QObject::eventFilter(watched, event);
}

void ReadOnlyAndroidDocumentTouchInteractor::attachControls(QWidget* window, LeaderLink* upstream, LeaderLink* downstream,
                                                            MagnifierSource magnifierSource,
                                                            std::function<QWidget*(QWidget*)> popoverToolbarBuilder) {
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
  rebuildListener_ = rebuildSignal_.addListener([controls = QPointer<AndroidDocumentTouchEditingControls>(controls)] {
    if (controls) controls->rebuild();
  });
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

DocumentLayout* ReadOnlyAndroidDocumentTouchInteractor::layout() const {
  return settings_.getDocumentLayout ? settings_.getDocumentLayout() : nullptr;
}

ScrollPosition* ReadOnlyAndroidDocumentTouchInteractor::scrollPosition() const {
  return settings_.view ? settings_.view->scrollPosition() : nullptr;
}

std::optional<DocumentSelection> ReadOnlyAndroidDocumentTouchInteractor::currentSelection() const {
  return settings_.selection ? settings_.selection->value() : std::nullopt;
}

HapticFeedback& ReadOnlyAndroidDocumentTouchInteractor::haptics() const {
  return settings_.haptics ? *settings_.haptics : HapticFeedback::platform();
}

QPointF ReadOnlyAndroidDocumentTouchInteractor::toDocument(const QPointF& global) const {
  DocumentLayout* current = layout();
  return current ? current->getDocumentOffsetFromAncestorOffset(global) : global;
}

QPointF ReadOnlyAndroidDocumentTouchInteractor::toViewport(const QPointF& global) const {
  return settings_.view ? QPointF(settings_.view->viewport()->mapFromGlobal(global)) : global;
}

double ReadOnlyAndroidDocumentTouchInteractor::visibleViewportHeight() const {
  return settings_.view ? settings_.view->viewport()->height() : 0;
}

std::optional<DocumentPosition> ReadOnlyAndroidDocumentTouchInteractor::nearest(const QPointF& documentOffset) const {
  DocumentLayout* current = layout();
  return current ? current->getDocumentPositionNearestToOffset(documentOffset) : std::nullopt;
}

void ReadOnlyAndroidDocumentTouchInteractor::setSelection(const DocumentSelection& selection) {
  settings_.editor->execute(
      EditRequests{std::make_shared<ChangeSelectionRequest>(selection, SelectionChangeType::clearSelection, kReaderTouchInteraction)});
}

void ReadOnlyAndroidDocumentTouchInteractor::clearSelection() {
  settings_.editor->execute(
      EditRequests{std::make_shared<ChangeSelectionRequest>(std::nullopt, SelectionChangeType::clearSelection, kReaderTouchInteraction)});
}

void ReadOnlyAndroidDocumentTouchInteractor::cancelLongPressTimer() {
  if (longPressTimer_) clock_->cancelTimer(longPressTimer_);
  longPressTimer_ = 0;
}

void ReadOnlyAndroidDocumentTouchInteractor::onTapDown(const TapDownDetails& details) {
  if (ScrollPosition* position = scrollPosition(); position && position->isAnimating()) {
    position->animateTo(position->pixels(), 0, QEasingCurve());
  }
  // A hold released without a drag never captures the next touch.
  longPress_.reset();
  globalTapDown_ = details.globalPosition;
  cancelLongPressTimer();
  longPressTimer_ = clock_->startTimer(kLongPressMs, [this] {
    longPressTimer_ = 0;
    onLongPressDown();
  });
}

void ReadOnlyAndroidDocumentTouchInteractor::onTapCancel() { cancelLongPressTimer(); }

void ReadOnlyAndroidDocumentTouchInteractor::onTapUp(const TapUpDetails& details) {
  globalTapDown_.reset();
  cancelLongPressTimer();
  if (longPress_) {
    // Lifted without dragging: the toolbar shown at the hold stays.
    longPress_.reset();
    longPressMagnifier_.setValue(std::nullopt);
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
  if (settings_.contentTapHandler &&
      settings_.contentTapHandler->onTap(DocumentTapDetails{*current, offset}) == TapHandlingInstruction::halt) {
    return;
  }
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  log.fine(QStringLiteral(" - tapped document position: ") + (position ? position->toString() : QStringLiteral("null")));
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!position) {
    clearSelection();
    editingController_->hideToolbar();
  } else if (!selection) {
    editingController_->hideToolbar();
    clearSelection();
  } else if (settings_.document && InspectDocumentSelection::doesSelectionContainPosition(*settings_.document, *selection, *position)) {
    editingController_->toggleToolbar();
  } else {
    editingController_->hideToolbar();
    clearSelection();
  }
  if (settings_.requestFocus) settings_.requestFocus();
}

void ReadOnlyAndroidDocumentTouchInteractor::onDoubleTapDown(const TapDownDetails& details) { selectByTaps(details, false); }

void ReadOnlyAndroidDocumentTouchInteractor::onTripleTapDown(const TapDownDetails& details) { selectByTaps(details, true); }

void ReadOnlyAndroidDocumentTouchInteractor::selectByTaps(const TapDownDetails& details, bool triple) {
  DocumentLayout* current = layout();
  if (!current) return;
  const Logger& log = readerGesturesLog();
  log.info(triple ? QStringLiteral("Triple down down on document") : QStringLiteral("Double tap down on document"));
  const QPointF offset = toDocument(details.globalPosition);
  log.fine(QStringLiteral(" - document offset: ") + readerPointText(offset));
  if (settings_.contentTapHandler) {
    const DocumentTapDetails tap{*current, offset};
    const TapHandlingInstruction answer = triple ? settings_.contentTapHandler->onTripleTap(tap) : settings_.contentTapHandler->onDoubleTap(tap);
    if (answer == TapHandlingInstruction::halt) return;
  }
  clearSelection();
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  log.fine(QStringLiteral(" - tapped document position: ") + (position ? position->toString() : QStringLiteral("null")));
  if (position) {
    DocumentComponent* component = current->getComponentByNodeId(position->nodeId());
    if (!component || !component->isVisualSelectionSupported()) return;
    if (triple) {
      if (const auto paragraph = getParagraphSelection(*current, *position)) setSelection(*paragraph);
    } else {
      if (const auto word = getWordSelection(*current, *position)) {
        setSelection(*word);
      } else if (const auto block = SelectionOperations::getBlockSelection(*position)) {
        setSelection(*block);
      }
      const std::optional<DocumentSelection> selection = currentSelection();
      if (selection && !selection->isCollapsed()) {
        editingController_->showToolbar();
        positionToolbar();
      }
    }
  }
  if (settings_.requestFocus) settings_.requestFocus();
}

void ReadOnlyAndroidDocumentTouchInteractor::onLongPressDown() {
  DocumentLayout* current = layout();
  if (!current || !globalTapDown_ || !settings_.document) return;
  longPress_ = std::make_unique<AndroidDocumentLongPressSelectionStrategy>(
      *settings_.document, *current, [this](const DocumentSelection& s) { updateLongPressSelection(s); });
  if (!longPress_->onLongPressStart(toDocument(*globalTapDown_))) {
    longPress_.reset();
    return;
  }
  editingController_->disallowHandles();
  editingController_->hideMagnifier();
  editingController_->showToolbar();
  positionToolbar();
  rebuildSignal_.notifyListeners();
  if (settings_.requestFocus) settings_.requestFocus();
}

void ReadOnlyAndroidDocumentTouchInteractor::updateLongPressSelection(const DocumentSelection& selection) {
  if (currentSelection() != selection) {
    setSelection(selection);
    haptics().lightImpact();
  }
  DocumentLayout* current = layout();
  const std::optional<DocumentSelection> now = currentSelection();
  if (!current || !now) return;
  const std::optional<QRectF> rect = current->getRectForPosition(now->extent());
  if (!rect) return;
  // During a long press the magnifier looks at the extent, not at the finger.
  const QPointF global = current->getGlobalOffsetFromDocumentOffset(rect->center());
  autoScroller_->updateAutoScrollHandleMonitoring(toViewport(global));
  longPressMagnifier_.setValue(global);
  rebuildSignal_.notifyListeners();
}

void ReadOnlyAndroidDocumentTouchInteractor::onPanStart(const DragStartDetails& details) {
  globalTapDown_.reset();
  cancelLongPressTimer();
  globalStartDrag_ = details.globalPosition;
  dragStartInDoc_ = toDocument(details.globalPosition);
  dragStartScroll_ = scrollPosition() ? scrollPosition()->pixels() : 0;
  startDragPosition_ = dragStartInDoc_;
  if (longPress_) longPress_->onLongPressDragStart();
  longPressMagnifier_.setValue(details.globalPosition);
  autoScroller_->startAutoScrollHandleMonitoring();
  dragScroll_ = true;
  editingController_->hideToolbar();
  editingController_->showMagnifier();
  rebuildSignal_.notifyListeners();
}

QPointF ReadOnlyAndroidDocumentTouchInteractor::draggedPoint() const {
  const double scrolled = (scrollPosition() ? scrollPosition()->pixels() : 0) - dragStartScroll_.value_or(0);
  return startDragPosition_.value_or(QPointF()) + (globalDrag_.value_or(QPointF()) - globalStartDrag_.value_or(QPointF())) +
         QPointF(0, scrolled);
}

void ReadOnlyAndroidDocumentTouchInteractor::onPanUpdate(const DragUpdateDetails& details) {
  if (!longPress_) return;
  globalDrag_ = details.globalPosition;
  longPress_->onLongPressDragUpdate(toDocument(details.globalPosition), nearest(draggedPoint()));
}

void ReadOnlyAndroidDocumentTouchInteractor::onPanEnd() {
  if (longPress_) onLongPressEnd();
}

void ReadOnlyAndroidDocumentTouchInteractor::onPanCancel() {
  // Any cancel ends the hold: none keeps later drags captured.
  if (longPress_) onLongPressEnd();
}

void ReadOnlyAndroidDocumentTouchInteractor::onLongPressEnd() {
  if (longPress_) longPress_->onLongPressEnd();
  longPress_.reset();
  longPressMagnifier_.setValue(std::nullopt);
  autoScroller_->stopAutoScrollHandleMonitoring();
  dragScroll_ = false;
  editingController_->allowHandles();
  editingController_->hideMagnifier();
  const std::optional<DocumentSelection> selection = currentSelection();
  if (selection && !selection->isCollapsed()) {
    editingController_->showToolbar();
    positionToolbar();
  }
  rebuildSignal_.notifyListeners();
}

void ReadOnlyAndroidDocumentTouchInteractor::onHandleDragStart(HandleType type, const QPointF& global) {
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  if (!selection || !current || !settings_.document) return;
  const bool downstream = selection->hasDownstreamAffinity(*settings_.document);
  // The dragged handle's end of the selection is the one that moves.
  if (type == HandleType::downstream) {
    dragHandleType_ = downstream ? SelectionHandleType::downstream : SelectionHandleType::upstream;
  } else {
    dragHandleType_ = downstream ? SelectionHandleType::upstream : SelectionHandleType::downstream;
  }
  globalStartDrag_ = global;
  globalDrag_ = global;
  dragStartInDoc_ = toDocument(global);
  const DocumentPosition& end = *dragHandleType_ == SelectionHandleType::upstream ? selection->base() : selection->extent();
  const std::optional<QRectF> rect = current->getRectForPosition(end);
  startDragPosition_ = rect ? rect->center() : *dragStartInDoc_;
  dragStartScroll_ = scrollPosition() ? scrollPosition()->pixels() : 0;
  autoScroller_->startAutoScrollHandleMonitoring();
  dragScroll_ = true;
}

void ReadOnlyAndroidDocumentTouchInteractor::onHandleDragUpdate(const QPointF& global) {
  if (!dragHandleType_ || !dragStartInDoc_) return;
  globalDrag_ = global;
  dragEndInInteractor_ = toViewport(global);
  const std::optional<DocumentSelection> selection = currentSelection();
  const std::optional<DocumentPosition> position = nearest(draggedPoint());
  if (selection && position) {
    if (*dragHandleType_ == SelectionHandleType::upstream) {
      setSelection(DocumentSelection(*position, selection->extent()));
    } else {
      setSelection(DocumentSelection(selection->base(), *position));
    }
  }
  autoScroller_->updateAutoScrollHandleMonitoring(toViewport(global));
  editingController_->showMagnifier();
}

void ReadOnlyAndroidDocumentTouchInteractor::onHandleDragEnd() {
  autoScroller_->stopAutoScrollHandleMonitoring();
  dragScroll_ = false;
  editingController_->hideMagnifier();
  dragStartScroll_.reset();
  dragStartInDoc_.reset();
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

void ReadOnlyAndroidDocumentTouchInteractor::updateDragSelection() {
  if (!dragStartInDoc_ || !dragEndInInteractor_ || !settings_.view) return;
  const QPointF global = settings_.view->viewport()->mapToGlobal(*dragEndInInteractor_);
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
  const QRectF bounds = base->united(*extent);
  const QPointF topLeft = current->getGlobalOffsetFromDocumentOffset(bounds.topLeft());
  const QPointF bottomRight = current->getGlobalOffsetFromDocumentOffset(bounds.bottomRight());
  const QRectF global(topLeft, bottomRight);
  editingController_->positionToolbar(QPointF(global.center().x(), global.top() - kToolbarAnchorGap),
                                      QPointF(global.center().x(), global.bottom() + kToolbarAnchorGap));
}

void ReadOnlyAndroidDocumentTouchInteractor::updateHandlesAfterSelectionOrLayoutChange() {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) {
    editingController_->hideToolbar();
    editingController_->setUpstreamHandleOffset(std::nullopt);
    editingController_->setDownstreamHandleOffset(std::nullopt);
    editingController_->cancelCollapsedHandleAutoHideCountdown();
    return;
  }
  if (selection->isCollapsed()) return;
  DocumentLayout* current = layout();
  if (!current || !settings_.document) return;
  const bool downstream = selection->hasDownstreamAffinity(*settings_.document);
  const DocumentPosition& upstreamEnd = downstream ? selection->base() : selection->extent();
  const DocumentPosition& downstreamEnd = downstream ? selection->extent() : selection->base();
  const std::optional<QRectF> up = current->getRectForPosition(upstreamEnd);
  const std::optional<QRectF> down = current->getRectForPosition(downstreamEnd);
  if (!up || !down) return;
  editingController_->setUpstreamHandleOffset(up->bottomLeft());
  editingController_->setDownstreamHandleOffset(down->bottomRight());
  editingController_->cancelCollapsedHandleAutoHideCountdown();
}

void ReadOnlyAndroidDocumentTouchInteractor::ensureSelectionExtentIsVisible() {
  readerGesturesLog().fine(QStringLiteral("Ensuring selection extent is visible"));
  const std::optional<QPointF>& downstream = editingController_->downstreamHandleOffset();
  DocumentLayout* current = layout();
  if (!downstream || !current) return;
  readerGesturesLog().fine(QStringLiteral("The selection is expanded"));
  autoScroller_->ensureOffsetIsVisible(toViewport(current->getGlobalOffsetFromDocumentOffset(*downstream)));
}

}  // namespace tellwick::editor
