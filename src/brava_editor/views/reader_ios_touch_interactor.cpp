#include "brava_editor/views/reader_ios_touch_interactor.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_affinity.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/infrastructure/gesture_loggers.h"
#include "brava_editor/views/document_scrollable.h"
#include "brava_editor/views/reader_ios_controls.h"
#include "brava_editor/views/selection_operations.h"

namespace tellwick::editor {

namespace {

const QString kReaderIosInteraction = QStringLiteral("userInteraction");

QString readerIosPointText(const QPointF& p) { return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y()); }

}  // namespace

BravaReaderIosDocumentTouchInteractor::BravaReaderIosDocumentTouchInteractor(ReaderIosTouchSettings settings, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      controller_(*settings_.controller),
      clock_(settings_.clock ? settings_.clock : &GestureClock::system()),
      tap_(clock_) {
  tap_.onTapDown = [this](const TapDownDetails& d) { onTapDown(d); };
  tap_.onTapUp = [this](const TapUpDetails& d) { onTapUp(d); };
  tap_.onTapCancel = [this] { onTapCancel(); };
  tap_.onDoubleTapUp = [this](const TapUpDetails& d) { onDoubleTapUp(d); };
  tap_.onTripleTapUp = [this](const TapUpDetails& d) { onTripleTapUp(d); };
  pan_.dragStartBehavior = DragStartBehavior::down;
  pan_.canAccept = [this] { return globalTapDown_ && (isOverAHandle(*globalTapDown_) || static_cast<bool>(longPress_)); };
  pan_.onStart = [this](const DragStartDetails& d) { onPanStart(d); };
  pan_.onUpdate = [this](const DragUpdateDetails& d) { onPanUpdate(d); };
  pan_.onEnd = [this](const DragEndDetails&) { onPanEnd(); };
  pan_.onCancel = [this] { onPanEnd(); };
  QWidget* viewport = settings_.view ? settings_.view->viewport() : nullptr;
  // The arena stops a fling at a touch down before the tap hears of it: what
  // the position did when the arena looked tells the tap down.
  arena_ = std::make_unique<TouchGestureArena>(viewport, [this] {
    ScrollPosition* position = scrollPosition();
    scrollingWhenAsked_ = position && position->isAnimating();
    return position;
  });
  arena_->setTapRecognizer(&tap_);
  arena_->setEagerPan(&pan_);
  autoScroller_ = std::make_unique<DragHandleAutoScroller>(
      [this] { return scrollPosition(); }, [this] { return settings_.view ? double(settings_.view->viewport()->height()) : 0.0; },
      std::move(settings_.autoScrollTicker));
  if (settings_.selection) {
    selectionListener_ = settings_.selection->addListener([this] {
      Frames::onNextFrame(this, [this] {
        if (!currentSelection()) controller_.hideToolbar();
      });
    });
  }
  if (settings_.document) {
    const int handle = settings_.document->addListener([this](const DocumentChangeLog&) {
      controller_.hideToolbar();
      Frames::onNextFrame(this, [this] {
        if (!currentSelection()) controller_.hideToolbar();
        ensureSelectionExtentIsVisible();
      });
    });
    documentListener_ = {settings_.document, handle};
  }
  if (ScrollPosition* position = scrollPosition()) {
    listenedPosition_ = position;
    positionAlive_ = position->lifetime();
    positionListener_ = position->addListener([this] {
      if (!dragScroll_) return;
      updateDragSelection();
      if (magnifierFocalPoint_) placeFocalPointNearTouch();
    });
  }
}

BravaReaderIosDocumentTouchInteractor::~BravaReaderIosDocumentTouchInteractor() {
  // A pending hold never fires on a gone view.
  cancelLongPressTimer();
  if (settings_.selection) settings_.selection->removeListener(selectionListener_);
  if (documentListener_.first) documentListener_.first->removeListener(documentListener_.second);
  if (listenedPosition_ && !positionAlive_.expired()) listenedPosition_->removeListener(positionListener_);
  arena_.reset();
}

DocumentLayout* BravaReaderIosDocumentTouchInteractor::layout() const {
  return settings_.getDocumentLayout ? settings_.getDocumentLayout() : nullptr;
}

ScrollPosition* BravaReaderIosDocumentTouchInteractor::scrollPosition() const {
  return settings_.view ? settings_.view->scrollPosition() : nullptr;
}

std::optional<DocumentSelection> BravaReaderIosDocumentTouchInteractor::currentSelection() const {
  return settings_.selection ? settings_.selection->value() : std::nullopt;
}

QPointF BravaReaderIosDocumentTouchInteractor::toDocument(const QPointF& global) const {
  DocumentLayout* current = layout();
  return current ? current->getDocumentOffsetFromAncestorOffset(global) : global;
}

QPointF BravaReaderIosDocumentTouchInteractor::toViewport(const QPointF& global) const {
  return settings_.view ? QPointF(settings_.view->viewport()->mapFromGlobal(global)) : global;
}

std::optional<DocumentPosition> BravaReaderIosDocumentTouchInteractor::nearest(const QPointF& documentOffset) const {
  DocumentLayout* current = layout();
  return current ? current->getDocumentPositionNearestToOffset(documentOffset) : std::nullopt;
}

void BravaReaderIosDocumentTouchInteractor::setSelection(const DocumentSelection& selection) {
  settings_.editor->execute(
      EditRequests{std::make_shared<ChangeSelectionRequest>(selection, SelectionChangeType::clearSelection, kReaderIosInteraction)});
}

void BravaReaderIosDocumentTouchInteractor::clearSelection() {
  settings_.editor->execute(
      EditRequests{std::make_shared<ChangeSelectionRequest>(std::nullopt, SelectionChangeType::clearSelection, kReaderIosInteraction)});
}

void BravaReaderIosDocumentTouchInteractor::cancelLongPressTimer() {
  if (longPressTimer_) clock_->cancelTimer(longPressTimer_);
  longPressTimer_ = 0;
}

bool BravaReaderIosDocumentTouchInteractor::isOverBaseHandle(const QPointF& documentOffset) const {
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  if (!selection || !current) return false;
  const std::optional<QRectF> r = current->getRectForPosition(selection->base());
  if (!r) return false;
  const double x = documentOffset.x(), y = documentOffset.y();
  return r->left() - kHandleReach <= x && x < r->left() + kHandleReach && r->top() - kHandleReach <= y && y < r->bottom() + kHandleReach;
}

bool BravaReaderIosDocumentTouchInteractor::isOverExtentHandle(const QPointF& documentOffset) const {
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  if (!selection || !current) return false;
  const std::optional<QRectF> r = current->getRectForPosition(selection->extent());
  if (!r) return false;
  const double x = documentOffset.x(), y = documentOffset.y();
  return r->left() - kHandleReach <= x && x < r->left() + kHandleReach && r->top() <= y && y < r->bottom() + kExtentReachBelow;
}

bool BravaReaderIosDocumentTouchInteractor::isOverAHandle(const QPointF& global) const {
  const QPointF offset = toDocument(global);
  return isOverBaseHandle(offset) || isOverExtentHandle(offset);
}

void BravaReaderIosDocumentTouchInteractor::onTapDown(const TapDownDetails& details) {
  // A touch while the document scrolls only stops the scrolling.
  ScrollPosition* position = scrollPosition();
  const bool scrolling = scrollingWhenAsked_ || (position && position->isAnimating());
  scrollingWhenAsked_ = false;
  if (scrolling) {
    if (position && position->isAnimating()) position->animateTo(position->pixels(), 0, QEasingCurve());
    return;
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

void BravaReaderIosDocumentTouchInteractor::onTapCancel() { cancelLongPressTimer(); }

void BravaReaderIosDocumentTouchInteractor::onTapUp(const TapUpDetails& details) {
  globalTapDown_.reset();
  cancelLongPressTimer();
  longPress_.reset();
  controller_.hideMagnifier();
  const std::optional<DocumentSelection> selection = currentSelection();
  if (selection && !selection->isCollapsed() && isOverAHandle(details.globalPosition)) {
    controller_.toggleToolbar();
    return;
  }
  DocumentLayout* current = layout();
  if (!current) return;
  const Logger& log = readerGesturesLog();
  log.info(QStringLiteral("Tap down on document"));
  const QPointF offset = toDocument(details.globalPosition);
  log.fine(QStringLiteral(" - document offset: ") + readerIosPointText(offset));
  if (settings_.contentTapHandler &&
      settings_.contentTapHandler->onTap(DocumentTapDetails{*current, offset}) == TapHandlingInstruction::halt) {
    return;
  }
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  log.fine(QStringLiteral(" - tapped document position: ") + (position ? position->toString() : QStringLiteral("null")));
  if (!position || !selection || selection->isCollapsed() || !settings_.document ||
      !InspectDocumentSelection::doesSelectionContainPosition(*settings_.document, *selection, *position)) {
    clearSelection();
    controller_.hideToolbar();
    if (settings_.requestFocus) settings_.requestFocus();
    return;
  }
  controller_.toggleToolbar();
}

void BravaReaderIosDocumentTouchInteractor::onDoubleTapUp(const TapUpDetails& details) {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (selection && !selection->isCollapsed() && isOverAHandle(details.globalPosition)) return;
  DocumentLayout* current = layout();
  if (!current) return;
  const Logger& log = readerGesturesLog();
  log.info(QStringLiteral("Double tap down on document"));
  const QPointF offset = toDocument(details.globalPosition);
  log.fine(QStringLiteral(" - document offset: ") + readerIosPointText(offset));
  if (settings_.contentTapHandler &&
      settings_.contentTapHandler->onDoubleTap(DocumentTapDetails{*current, offset}) == TapHandlingInstruction::halt) {
    return;
  }
  clearSelection();
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  log.fine(QStringLiteral(" - tapped document position: ") + (position ? position->toString() : QStringLiteral("null")));
  if (position) {
    DocumentComponent* component = current->getComponentByNodeId(position->nodeId());
    if (!component || !component->isVisualSelectionSupported()) return;
    clearSelection();
    if (const auto word = getWordSelection(*current, *position)) {
      setSelection(*word);
    } else if (const auto block = SelectionOperations::getBlockSelection(*position)) {
      setSelection(*block);
    }
  }
  const std::optional<DocumentSelection> now = currentSelection();
  if (!now || now->isCollapsed()) {
    controller_.hideToolbar();
  } else {
    controller_.showToolbar();
  }
  if (settings_.requestFocus) settings_.requestFocus();
}

void BravaReaderIosDocumentTouchInteractor::onTripleTapUp(const TapUpDetails& details) {
  DocumentLayout* current = layout();
  if (!current) return;
  const Logger& log = readerGesturesLog();
  log.info(QStringLiteral("Triple down down on document"));
  const QPointF offset = toDocument(details.globalPosition);
  if (settings_.contentTapHandler &&
      settings_.contentTapHandler->onTripleTap(DocumentTapDetails{*current, offset}) == TapHandlingInstruction::halt) {
    return;
  }
  clearSelection();
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  if (position) {
    DocumentComponent* component = current->getComponentByNodeId(position->nodeId());
    if (!component || !component->isVisualSelectionSupported()) return;
    if (const auto paragraph = getParagraphSelection(*current, *position)) setSelection(*paragraph);
  }
  const std::optional<DocumentSelection> now = currentSelection();
  if (!now || now->isCollapsed()) {
    controller_.hideToolbar();
  } else {
    controller_.showToolbar();
  }
  if (settings_.requestFocus) settings_.requestFocus();
}

void BravaReaderIosDocumentTouchInteractor::onLongPressDown() {
  DocumentLayout* current = layout();
  if (!current || !globalTapDown_ || !settings_.document) return;
  const QPointF offset = toDocument(*globalTapDown_);
  if (!current->getDocumentPositionNearestToOffset(offset)) return;
  // A drag from a selection end moves that end.
  if (isOverBaseHandle(offset) || isOverExtentHandle(offset)) return;
  globalDrag_ = globalTapDown_;
  longPress_ = std::make_unique<IosLongPressSelectionStrategy>(*settings_.document, *current,
                                                                [this](const DocumentSelection& s) { setSelection(s); });
  if (!longPress_->onLongPressStart(offset)) {
    longPress_.reset();
    return;
  }
  placeFocalPointNearTouch();
  controller_.hideToolbar();
  controller_.showMagnifier();
  if (settings_.requestFocus) settings_.requestFocus();
}

void BravaReaderIosDocumentTouchInteractor::onPanStart(const DragStartDetails& details) {
  globalTapDown_.reset();
  cancelLongPressTimer();
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) return;
  const QPointF offset = toDocument(details.globalPosition);
  if (!longPress_) {
    if (isOverBaseHandle(offset)) {
      dragMode_ = ReaderDragMode::base;
      dragHandleType_ = HandleType::upstream;
    } else if (isOverExtentHandle(offset)) {
      dragMode_ = ReaderDragMode::extent;
      dragHandleType_ = HandleType::downstream;
    } else {
      return;
    }
  } else {
    dragMode_ = ReaderDragMode::longPress;
    dragHandleType_.reset();
    longPress_->onLongPressDragStart();
  }
  controller_.hideToolbar();
  globalStartDrag_ = details.globalPosition;
  globalDrag_ = details.globalPosition;
  dragStartInDoc_ = offset;
  startDragPosition_ = offset;
  DocumentLayout* current = layout();
  if (dragHandleType_ && current) {
    const DocumentPosition& end = *dragHandleType_ == HandleType::upstream ? selection->base() : selection->extent();
    if (const std::optional<QRectF> rect = current->getRectForPosition(end)) startDragPosition_ = rect->center();
  }
  dragStartScroll_ = scrollPosition() ? scrollPosition()->pixels() : 0;
  autoScroller_->startAutoScrollHandleMonitoring();
  dragScroll_ = true;
}

QPointF BravaReaderIosDocumentTouchInteractor::draggedPoint() const {
  const double scrolled = (scrollPosition() ? scrollPosition()->pixels() : 0) - dragStartScroll_.value_or(0);
  return startDragPosition_.value_or(QPointF()) + (globalDrag_.value_or(QPointF()) - globalStartDrag_.value_or(QPointF())) +
         QPointF(0, scrolled);
}

void BravaReaderIosDocumentTouchInteractor::onPanUpdate(const DragUpdateDetails& details) {
  if (!dragMode_) return;
  globalDrag_ = details.globalPosition;
  dragEndInInteractor_ = toViewport(details.globalPosition);
  const std::optional<DocumentPosition> position = nearest(draggedPoint());
  if (!longPress_) {
    const std::optional<DocumentSelection> selection = currentSelection();
    if (position && selection) {
      if (dragHandleType_ == HandleType::upstream) {
        setSelection(DocumentSelection(*position, selection->extent()));
      } else {
        setSelection(DocumentSelection(selection->base(), *position));
      }
    }
  } else {
    longPress_->onLongPressDragUpdate(position);
  }
  autoScroller_->updateAutoScrollHandleMonitoring(toViewport(details.globalPosition));
  // The magnifier shows once the drag moves.
  controller_.showMagnifier();
  placeFocalPointNearTouch();
}

void BravaReaderIosDocumentTouchInteractor::updateDragSelection() {
  if (!dragStartInDoc_ || !dragEndInInteractor_ || !settings_.view) return;
  const QPointF global = settings_.view->viewport()->mapToGlobal(*dragEndInInteractor_);
  const std::optional<DocumentPosition> position = nearest(toDocument(global));
  readerGesturesLog().info(QStringLiteral("Selecting new position during drag: ") +
                           (position ? position->toString() : QStringLiteral("null")));
  if (!position || !dragHandleType_) return;
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) return;
  if (*dragHandleType_ == HandleType::downstream) {
    setSelection(DocumentSelection(selection->base(), *position));
  } else {
    setSelection(DocumentSelection(*position, selection->extent()));
  }
}

void BravaReaderIosDocumentTouchInteractor::onPanEnd() {
  dragScroll_ = false;
  if (dragMode_) onDragSelectionEnd();
}

void BravaReaderIosDocumentTouchInteractor::onDragSelectionEnd() {
  if (dragMode_ == ReaderDragMode::longPress) {
    if (longPress_) longPress_->onLongPressEnd();
    longPress_.reset();
  }
  dragMode_.reset();
  autoScroller_->stopAutoScrollHandleMonitoring();
  controller_.hideMagnifier();
  const std::optional<DocumentSelection> selection = currentSelection();
  if (selection) {
    if (selection->isCollapsed()) {
      // No collapsed selection outlives a gesture in the reader.
      clearSelection();
    } else {
      controller_.showToolbar();
    }
  }
}

void BravaReaderIosDocumentTouchInteractor::placeFocalPointNearTouch() {
  DocumentLayout* current = layout();
  if (!current || !settings_.view) return;
  const QPointF touch = globalTapDown_ ? toDocument(*globalTapDown_) : draggedPoint();
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(touch);
  if (!position) return;
  const std::optional<QRectF> rect = current->getRectForPosition(*position);
  if (!rect) return;
  const QPointF global = current->getGlobalOffsetFromDocumentOffset(rect->center());
  magnifierFocalPoint_ = global;
  QWidget* window = settings_.view->window();
  controller_.magnifierFocalPoint.setLeader(QRectF(window->mapFromGlobal(global), QSizeF(1, 1)));
}

void BravaReaderIosDocumentTouchInteractor::ensureSelectionExtentIsVisible() {
  readerGesturesLog().fine(QStringLiteral("Ensuring selection extent is visible"));
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  if (!selection || !current || !settings_.document) return;
  const std::optional<QRectF> rect = current->getRectForSelection(selection->base(), selection->extent());
  if (!rect) return;
  const bool downstream = selection->hasDownstreamAffinity(*settings_.document);
  const QPointF point = downstream ? QPointF(rect->center().x(), rect->bottom()) : QPointF(rect->center().x(), rect->top());
  autoScroller_->ensureOffsetIsVisible(toViewport(current->getGlobalOffsetFromDocumentOffset(point)));
}

}  // namespace tellwick::editor
