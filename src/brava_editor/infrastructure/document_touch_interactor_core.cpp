/*
 * Turns touches on a document's viewport into taps, multi-taps, holds and selection drags. A base
 * class wires the tap and pan recognizers into a gesture arena and keeps what the gestures share:
 * the hold timer, the drag's starting points, the auto-scroller and the requests sent to the
 * editor. A subclass decides what a multi-tap, a hold or a dragged selection end does to the
 * selection, the toolbar and the magnifier. Points arrive in global coordinates, are converted to
 * document coordinates to find a position, and to viewport coordinates for auto-scrolling. A drag
 * runs from beginDrag() through draggedPoint() to endDrag(), and scrolling in between counts as
 * movement.
 */
#include "brava_editor/infrastructure/document_touch_interactor_core.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/infrastructure/leader_link.h"
#include "brava_editor/views/document_scrollable.h"
#include "brava_editor/views/selection_operations.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QTouchEvent>

namespace tellwick::editor {

namespace {

// Goes with each selection change sent by requestSelection(); the request made by
// requestClearSelection() does not carry it.
const QString kTouchInteraction = QStringLiteral("userInteraction");

}  // namespace

// The clock is taken from core_ because `settings` has already been moved from. The callbacks and
// listeners registered here capture `this`, so whatever is added to an object that can outlive
// this one must be removed in the destructor.
DocumentTouchInteractorCore::DocumentTouchInteractorCore(DocumentTouchCoreSettings settings, MultiTapMoment multiTaps, QObject* parent)
    : QObject(parent), core_(std::move(settings)), clock_(core_.clock ? core_.clock : &GestureClock::system()), tap_(clock_) {
  tap_.onTapDown = [this](const TapDownDetails& d) { onTapDown(d); };
  tap_.onTapUp = [this](const TapUpDetails& d) { onTapUp(d); };
  tap_.onTapCancel = [this] { onTapCancel(); };
  // Only one pair of callbacks is set, on press or on release, so one multi-tap is not handled
  // twice.
  if (multiTaps == MultiTapMoment::down) {
    tap_.onDoubleTapDown = [this](const TapDownDetails& d) { onMultiTap(d.globalPosition, false); };
    tap_.onTripleTapDown = [this](const TapDownDetails& d) { onMultiTap(d.globalPosition, true); };
  } else {
    tap_.onDoubleTapUp = [this](const TapUpDetails& d) { onMultiTap(d.globalPosition, false); };
    tap_.onTripleTapUp = [this](const TapUpDetails& d) { onMultiTap(d.globalPosition, true); };
  }
  pan_.dragStartBehavior = DragStartBehavior::down;
  pan_.canAccept = [this] { return canAcceptPan(); };
  pan_.onStart = [this](const DragStartDetails& d) { onPanStart(d); };
  pan_.onUpdate = [this](const DragUpdateDetails& d) { onPanUpdate(d); };
  pan_.onEnd = [this](const DragEndDetails&) { onPanEnd(); };
  pan_.onCancel = [this] { onPanCancel(); };
  QWidget* port = viewport();
  arena_ = std::make_unique<TouchGestureArena>(port, [this] { return positionForArena(); });
  arena_->setTapRecognizer(&tap_);
  arena_->setEagerPan(&pan_);
  // The scroller gets functions rather than values, because the scroll position and the viewport's
  // height can change while it lives. The ticker is moved out of core_ and must not be used from
  // there afterwards.
  autoScroller_ = std::make_unique<DragHandleAutoScroller>([this] { return scrollPosition(); }, [this] { return visibleViewportHeight(); },
                                                           std::move(core_.autoScrollTicker));
  if (core_.dragHandleAutoScroller) core_.dragHandleAutoScroller->setValue(autoScroller_.get());
  if (core_.selection) selectionListener_ = core_.selection->addListener([this] { onSelectionChange(); });
  if (core_.document) {
    documentListener_ = {core_.document, core_.document->addListener([this](const DocumentChangeLog&) { onDocumentChange(); })};
  }
  // The position is remembered together with its lifetime token, since scrollPosition() may later
  // return another object, and the listener has to be taken off the one it was added to.
  if (ScrollPosition* position = scrollPosition()) {
    listenedPosition_ = position;
    positionAlive_ = position->lifetime();
    positionListener_ = position->addListener([this] { onScrollChange(); });
  }
  // Installed after the arena's: touches are seen here first.
  if (port) port->installEventFilter(this);
}

DocumentTouchInteractorCore::~DocumentTouchInteractorCore() {
  // A pending hold never fires on a gone view.
  cancelLongPressTimer();
  if (core_.selection) core_.selection->removeListener(selectionListener_);
  if (documentListener_.first) documentListener_.first->removeListener(documentListener_.second);
  // An expired token means the scroll position is gone, and the stored pointer must not be
  // followed.
  if (listenedPosition_ && !positionAlive_.expired()) listenedPosition_->removeListener(positionListener_);
  // Withdraws the shared auto-scroller only if it is still this object's own; another one may have
  // been put in its place since.
  if (core_.dragHandleAutoScroller && core_.dragHandleAutoScroller->value() == autoScroller_.get()) {
    core_.dragHandleAutoScroller->setValue(nullptr);
  }
  // The arena leaves the viewport before the recognizers it holds go.
  arena_.reset();
}

// Returning true consumes a touch, so the filters installed earlier on the viewport, the arena's
// among them, do not see it. A resize is noted and then passed on.
bool DocumentTouchInteractorCore::eventFilter(QObject* watched, QEvent* event) {
  if (watched != viewport()) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Resize:
      onViewportResize();
      break;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      if (onViewportTouch(*static_cast<QTouchEvent*>(event))) return true;
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

double DocumentTouchInteractorCore::visibleViewportHeight() const {
  QWidget* port = viewport();
  return port ? port->height() : 0.0;
}

DocumentLayout* DocumentTouchInteractorCore::layout() const { return core_.getDocumentLayout ? core_.getDocumentLayout() : nullptr; }

ScrollPosition* DocumentTouchInteractorCore::scrollPosition() const { return core_.view ? core_.view->scrollPosition() : nullptr; }

std::optional<DocumentSelection> DocumentTouchInteractorCore::currentSelection() const {
  return core_.selection ? core_.selection->value() : std::nullopt;
}

QWidget* DocumentTouchInteractorCore::viewport() const { return core_.view ? core_.view->viewport() : nullptr; }

// Without a layout the point comes back unchanged, still in global coordinates, so a caller that
// needs a real document offset has to check layout() first.
QPointF DocumentTouchInteractorCore::toDocument(const QPointF& global) const {
  DocumentLayout* current = layout();
  return current ? current->getDocumentOffsetFromAncestorOffset(global) : global;
}

QPointF DocumentTouchInteractorCore::toViewport(const QPointF& global) const {
  QWidget* port = viewport();
  return port ? QPointF(port->mapFromGlobal(global)) : global;
}

// There is no direct conversion: the offset goes from the document to global coordinates and from
// there to the viewport.
QPointF DocumentTouchInteractorCore::documentToViewport(const QPointF& documentOffset) const {
  DocumentLayout* current = layout();
  return toViewport(current ? current->getGlobalOffsetFromDocumentOffset(documentOffset) : documentOffset);
}

std::optional<DocumentPosition> DocumentTouchInteractorCore::nearest(const QPointF& documentOffset) const {
  DocumentLayout* current = layout();
  return current ? current->getDocumentPositionNearestToOffset(documentOffset) : std::nullopt;
}

HapticFeedback& DocumentTouchInteractorCore::haptics() const { return core_.haptics ? *core_.haptics : HapticFeedback::platform(); }

void DocumentTouchInteractorCore::requestFocus() const {
  if (core_.requestFocus) core_.requestFocus();
}

// Cancelling first leaves at most one hold pending. The callback clears the id before it calls
// onLongPressDown(), so a cancel made from there does not reach for a timer that has already
// fired.
void DocumentTouchInteractorCore::startLongPressTimer() {
  cancelLongPressTimer();
  longPressTimer_ = clock_->startTimer(kLongPressMs, [this] {
    longPressTimer_ = 0;
    onLongPressDown();
  });
}

// An id of 0 means that no hold is pending, which makes repeated calls harmless.
void DocumentTouchInteractorCore::cancelLongPressTimer() {
  if (longPressTimer_) clock_->cancelTimer(longPressTimer_);
  longPressTimer_ = 0;
}

// Ends a moving scroll by animating to its present offset in zero time. The result tells the
// caller whether there was any movement to stop.
bool DocumentTouchInteractorCore::stopFling() {
  ScrollPosition* position = scrollPosition();
  if (!position || !position->isAnimating()) return false;
  position->animateTo(position->pixels(), 0, QEasingCurve());
  return true;
}

// Asks the handlers in list order, and the first to answer `halt` claims the tap, so later ones
// are not asked. Any count other than 1 or 2 is offered as a triple tap.
bool DocumentTouchInteractorCore::offerTap(int taps, const DocumentLayout& layout, const QPointF& documentOffset) const {
  const DocumentTapDetails details{layout, documentOffset};
  for (const ContentTapDelegatePtr& handler : core_.contentTapHandlers) {
    if (!handler) continue;
    const TapHandlingInstruction answer =
        taps == 1 ? handler->onTap(details) : taps == 2 ? handler->onDoubleTap(details) : handler->onTripleTap(details);
    if (answer == TapHandlingInstruction::halt) return true;
  }
  return false;
}

// A position whose node has no component in the layout counts as not selectable.
bool DocumentTouchInteractorCore::isVisuallySelectable(const DocumentPosition& position) const {
  DocumentLayout* current = layout();
  DocumentComponent* component = current ? current->getComponentByNodeId(position.nodeId()) : nullptr;
  return component && component->isVisualSelectionSupported();
}

std::optional<DocumentSelection> DocumentTouchInteractorCore::wordAt(const DocumentPosition& position) const {
  DocumentLayout* current = layout();
  return current ? getWordSelection(*current, position) : std::nullopt;
}

std::optional<DocumentSelection> DocumentTouchInteractorCore::paragraphAt(const DocumentPosition& position) const {
  DocumentLayout* current = layout();
  return current ? getParagraphSelection(*current, position) : std::nullopt;
}

// The node ids are compared first, so the positions inside a node are compared only when both
// belong to the same node.
bool DocumentTouchInteractorCore::isCaretAt(const DocumentPosition& position) const {
  const std::optional<DocumentSelection> selection = currentSelection();
  return selection && selection->isCollapsed() && selection->extent().nodeId() == position.nodeId() &&
         selection->extent().nodePosition()->isEquivalentTo(*position.nodePosition());
}

// Both requests go to the editor in one execute() call, the selection change ahead of the clearing
// of the composing region. An empty `selection` asks for no selection at all. The editor is used
// without a check and must be set.
void DocumentTouchInteractorCore::requestSelection(const std::optional<DocumentSelection>& selection, SelectionChangeType type,
                                                   bool clearComposing) {
  EditRequests requests{std::make_shared<ChangeSelectionRequest>(selection, type, kTouchInteraction)};
  if (clearComposing) requests.push_back(std::make_shared<ClearComposingRegionRequest>());
  core_.editor->execute(std::move(requests));
}

void DocumentTouchInteractorCore::requestClearSelection(bool clearComposing) {
  EditRequests requests{std::make_shared<ClearSelectionRequest>()};
  if (clearComposing) requests.push_back(std::make_shared<ClearComposingRegionRequest>());
  core_.editor->execute(std::move(requests));
}

// `anchor` is the document point that draggedPoint() will move. For a selection end it is the
// caret's centre, so the distance between finger and caret is kept and the end does not jump when
// grabbed. Without one, the touched point itself is moved.
void DocumentTouchInteractorCore::beginDrag(const QPointF& global, std::optional<QPointF> anchor) {
  globalStartDrag_ = global;
  globalDrag_ = global;
  dragStartInDoc_ = toDocument(global);
  dragAnchor_ = anchor ? anchor : dragStartInDoc_;
  dragStartScroll_ = scrollPosition() ? scrollPosition()->pixels() : 0;
}

// The anchor and the global points stay, so a value from draggedPoint() does not prove that a drag
// is going on.
void DocumentTouchInteractorCore::endDrag() {
  dragStartInDoc_.reset();
  dragStartScroll_.reset();
}

// Adds the finger's travel to the anchor, and the distance scrolled since the start, because the
// document moves under the finger without any change in its global point. With the anchor at (50,
// 100), a finger going from (200, 300) to (210, 340) and 25 pixels of scrolling, the result is
// (60, 165).
std::optional<QPointF> DocumentTouchInteractorCore::draggedPoint(bool withScroll) const {
  if (!dragAnchor_ || !globalDrag_ || !globalStartDrag_) return std::nullopt;
  const double scrolled = withScroll ? (scrollPosition() ? scrollPosition()->pixels() : 0) - dragStartScroll_.value_or(0) : 0;
  return *dragAnchor_ + (*globalDrag_ - *globalStartDrag_) + QPointF(0, scrolled);
}

std::optional<QPointF> DocumentTouchInteractorCore::caretCentreGlobal(const DocumentPosition& position) const {
  DocumentLayout* current = layout();
  const std::optional<QRectF> rect = current ? current->getRectForPosition(position) : std::nullopt;
  if (!rect) return std::nullopt;
  return current->getGlobalOffsetFromDocumentOffset(rect->center());
}

// These are coordinates of the top-level window that holds the view, not of the viewport.
std::optional<QPointF> DocumentTouchInteractorCore::caretCentreInWindow(const DocumentPosition& position) const {
  const std::optional<QPointF> global = caretCentreGlobal(position);
  if (!global || !core_.view) return std::nullopt;
  return QPointF(core_.view->window()->mapFromGlobal(*global));
}

// The leader becomes a 1 by 1 rectangle with its top left corner on the caret's centre. If the
// caret cannot be located, the link keeps its former leader and the result is false.
bool DocumentTouchInteractorCore::lead(LeaderLink& link, const DocumentPosition& position) const {
  const std::optional<QPointF> inWindow = caretCentreInWindow(position);
  if (!inWindow) return false;
  link.setLeader(QRectF(*inWindow, QSizeF(1, 1)));
  return true;
}

// Scrolls to the edge of the selection's rectangle on the side of its extent: the bottom for a
// downstream selection, otherwise the top. The flag makes a collapsed selection count as
// downstream.
void DocumentTouchInteractorCore::revealSelectionExtent(bool collapsedIsDownstream) {
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  if (!selection || !current || !core_.document) return;
  const std::optional<QRectF> rect = current->getRectForSelection(selection->base(), selection->extent());
  if (!rect) return;
  const bool downstream = (collapsedIsDownstream && selection->isCollapsed()) || selection->hasDownstreamAffinity(*core_.document);
  const QPointF point = downstream ? QPointF(rect->center().x(), rect->bottom()) : QPointF(rect->center().x(), rect->top());
  // The point is in document coordinates up to here, while the auto-scroller works within the
  // viewport's height.
  autoScroller_->ensureOffsetIsVisible(documentToViewport(point));
}

// The area is measured from the caret's left edge, ignoring its width, and its right and bottom
// limits are exclusive. For a caret with left 100, top 40 and bottom 60 and a reach of 24, x runs
// from 76 to just under 124 and y from 16 to just under 84.
bool DocumentTouchInteractorCore::isOverSelectionBase(const QPointF& documentOffset, double reach) const {
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  const std::optional<QRectF> r = selection && current ? current->getRectForPosition(selection->base()) : std::nullopt;
  if (!r) return false;
  const double x = documentOffset.x(), y = documentOffset.y();
  return r->left() - reach <= x && x < r->left() + reach && r->top() - reach <= y && y < r->bottom() + reach;
}

// Unlike the base's area, this one does not extend above the caret, and its depth underneath is
// set apart from `reach`. With left 100, top 40, bottom 60, reach 24 and below 30, x runs from 76
// to just under 124 and y from 40 to just under 90.
bool DocumentTouchInteractorCore::isOverSelectionExtent(const QPointF& documentOffset, double reach, double below) const {
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  const std::optional<QRectF> r = selection && current ? current->getRectForPosition(selection->extent()) : std::nullopt;
  if (!r) return false;
  const double x = documentOffset.x(), y = documentOffset.y();
  return r->left() - reach <= x && x < r->left() + reach && r->top() <= y && y < r->bottom() + below;
}

// Both functions are stored before the check, which uses them. On the first call that check only
// records the present size and keyboard rectangle, and `changed` is not called for it.
void DocumentTouchInteractorCore::watchWindowMetrics(std::function<QRectF()> keyboardRectangle, std::function<void()> changed) {
  keyboardRectangle_ = std::move(keyboardRectangle);
  metricsChanged_ = std::move(changed);
  if (QInputMethod* input = QGuiApplication::inputMethod()) {
    connect(input, &QInputMethod::keyboardRectangleChanged, this, &DocumentTouchInteractorCore::checkWindowMetrics);
  }
  checkWindowMetrics();
}

void DocumentTouchInteractorCore::checkWindowMetrics() {
  QWidget* port = viewport();
  const QSize size = port ? port->size() : QSize();
  const QRectF keyboard = keyboardRectangle_                 ? keyboardRectangle_()
                          : QGuiApplication::inputMethod() ? QGuiApplication::inputMethod()->keyboardRectangle()
                                                           : QRectF();
  // Repeated signals with the same size and keyboard rectangle end here, so `changed` is scheduled
  // only for a real difference.
  if (lastViewSize_ == size && lastKeyboard_ == keyboard) return;
  const bool first = !lastViewSize_;
  lastViewSize_ = size;
  lastKeyboard_ = keyboard;
  // The callback runs on the next frame instead of inside the signal or event that revealed the
  // change.
  if (!first && metricsChanged_) Frames::onNextFrame(this, [this] { metricsChanged_(); });
}

// Double and triple taps act on release here. In caretless mode a multi-tap places no caret, and a
// selection left collapsed by a drag is cleared.
IosSelectionTouchCore::IosSelectionTouchCore(DocumentTouchCoreSettings settings, Controls controls, bool caretless, QObject* parent)
    : DocumentTouchInteractorCore(std::move(settings), MultiTapMoment::up, parent), controls_(controls), caretless_(caretless) {}

// Each control is optional, and without it the call does nothing.
void IosSelectionTouchCore::showToolbar(bool shown) {
  if (controls_.shouldShowToolbar) controls_.shouldShowToolbar->setValue(shown);
}

void IosSelectionTouchCore::toggleToolbar() {
  if (controls_.shouldShowToolbar) controls_.shouldShowToolbar->setValue(!controls_.shouldShowToolbar->value());
}

void IosSelectionTouchCore::showMagnifier(bool shown) {
  if (controls_.shouldShowMagnifier) controls_.shouldShowMagnifier->setValue(shown);
}

// Hides the toolbar when there is no selection or only a caret. It reads the current selection, so
// it has to be called after the selection has been changed.
void IosSelectionTouchCore::showToolbarForSelection() {
  const std::optional<DocumentSelection> now = currentSelection();
  showToolbar(now && !now->isCollapsed());
}

// A triple tap chooses a paragraph and a double tap a word, with fallbacks when none is found. The
// content handlers may claim the tap before the selection changes, and a claimed tap leaves the
// toolbar and focus alone.
void IosSelectionTouchCore::onMultiTap(const QPointF& global, bool triple) {
  const std::optional<DocumentSelection> before = currentSelection();
  const bool expanded = before && !before->isCollapsed();
  // A double tap on a selection end leaves it to the end's drag.
  auto onAnEnd = [&](const QPointF& offset) { return isOverBaseHandle(offset) || isOverExtentHandle(offset); };
  // In caretless mode a double tap on a selection end is dropped before the content handlers are
  // asked; with a caret they are asked first and the same test follows.
  if (!triple && caretless_ && expanded && onAnEnd(toDocument(global))) return;
  DocumentLayout* current = layout();
  if (!current) return;
  const QPointF offset = toDocument(global);
  if (offerTap(triple ? 3 : 2, *current, offset)) return;
  if (!triple && !caretless_ && expanded && onAnEnd(offset)) return;
  // Clearing comes before the lookup, so in caretless mode a tap that finds nothing to select
  // still removes the old selection. With a caret, the selection is cleared only when no position
  // is found.
  if (caretless_) requestSelection(std::nullopt, SelectionChangeType::clearSelection, false);
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  if (!position) {
    if (!caretless_) requestClearSelection(false);
  } else {
    // Content that does not support visual selection ends the tap here, without a toolbar update
    // or a focus request.
    if (!isVisuallySelectable(*position)) return;
    const std::optional<DocumentSelection> chosen = triple ? paragraphAt(*position) : wordAt(*position);
    // A block is tried only for a double tap that found no word. A triple tap without a paragraph
    // goes straight to the caret, or to nothing in caretless mode.
    const std::optional<DocumentSelection> block = triple || chosen ? std::nullopt : SelectionOperations::getBlockSelection(*position);
    if (chosen) {
      select(*chosen);
    } else if (block) {
      selectBlock(*block);
    } else if (!caretless_) {
      placeCaret(*position);
    }
  }
  showToolbarForSelection();
  requestFocus();
}

// Starts selecting by hold at the point where the finger went down, and returns false if there is
// no such point, no document position near it or a selection end under it. The toolbar and
// magnifier change only once the strategy has accepted the hold.
bool IosSelectionTouchCore::startLongPress() {
  DocumentLayout* current = layout();
  if (!current || !globalTapDown_ || !document()) return false;
  const QPointF offset = toDocument(*globalTapDown_);
  if (!current->getDocumentPositionNearestToOffset(offset)) return false;
  // A hold on a selection end is that end's drag.
  if (isOverAnyHandle(offset)) return false;
  moveDrag(*globalTapDown_);
  longPress_ = std::make_unique<IosLongPressSelectionStrategy>(*document(), *current, [this](const DocumentSelection& s) { select(s); });
  // A refused strategy must be dropped, because a set longPress_ is what makes the drag methods
  // treat a drag as a hold.
  if (!longPress_->onLongPressStart(offset)) {
    longPress_.reset();
    return false;
  }
  // The focal point is placed before the magnifier is shown, so that it does not appear at an
  // earlier place.
  placeFocalPointNearTouch();
  showToolbar(false);
  showMagnifier(true);
  requestFocus();
  return true;
}

// Decides what the drag will move, and returns false if the finger is on no selection end and no
// hold is active. The base is tested before the extent, so it wins where their areas overlap, as
// they can around a short selection.
bool IosSelectionTouchCore::beginSelectionDrag(const QPointF& global) {
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) return false;
  const QPointF offset = toDocument(global);
  if (!longPress_) {
    if (selection->isCollapsed() && isOverCollapsedHandle(offset)) {
      dragMode_ = DragMode::collapsed;
      dragHandleType_ = HandleType::collapsed;
    } else if (isOverBaseHandle(offset)) {
      dragMode_ = DragMode::base;
      dragHandleType_ = HandleType::upstream;
    } else if (isOverExtentHandle(offset)) {
      dragMode_ = DragMode::extent;
      dragHandleType_ = HandleType::downstream;
    } else {
      return false;
    }
  } else {
    dragMode_ = DragMode::longPress;
    dragHandleType_.reset();
    longPress_->onLongPressDragStart();
  }
  // A handle's drag moves its end of the selection, from where that end stands.
  std::optional<QPointF> anchor;
  DocumentLayout* current = layout();
  // A hold has no handle type, so its anchor stays empty and beginDrag() falls back to the touched
  // point.
  if (dragHandleType_ && current) {
    const std::optional<QRectF> rect =
        current->getRectForPosition(*dragHandleType_ == HandleType::upstream ? selection->base() : selection->extent());
    if (rect) anchor = rect->center();
  }
  beginDrag(global, anchor);
  autoScroller().startAutoScrollHandleMonitoring();
  // Lets onScrollChange() act until endSelectionDrag() clears it; scrolling outside a drag must
  // not move the selection.
  dragScrolls_ = true;
  return true;
}

// The new finger point is passed to moveDrag() before draggedPoint() is read, so the selection
// follows this event and not the one before. The result is false if there is no layout, drag mode
// or dragged point.
bool IosSelectionTouchCore::updateSelectionDrag(const QPointF& global) {
  moveDrag(global);
  DocumentLayout* current = layout();
  const std::optional<QPointF> finger = draggedPoint();
  if (!current || !dragMode_ || !finger) return false;
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(*finger);
  if (longPress_) {
    // The strategy is called even when no position was found, so it has to accept an empty one.
    longPress_->onLongPressDragUpdate(position);
  } else if (const std::optional<DocumentSelection> selection = currentSelection(); position && selection && dragHandleType_) {
    switch (*dragHandleType_) {
      case HandleType::collapsed:
        placeCaret(*position);
        break;
      case HandleType::upstream:
        onHandleMoved(HandleType::upstream);
        // Only the dragged end is replaced. If it is pulled past the other end, the selection
        // changes direction, but the base stays the end under the finger.
        select(DocumentSelection(*position, selection->extent()));
        break;
      case HandleType::downstream:
        onHandleMoved(HandleType::downstream);
        select(DocumentSelection(selection->base(), *position));
        break;
    }
  }
  // Auto-scrolling goes by the finger itself, not by the anchored point used for the selection, so
  // it depends on how near the finger is to the viewport's edge.
  autoScroller().updateAutoScrollHandleMonitoring(toViewport(global));
  return true;
}

// Auto-scrolling moves the document without a touch event, so updateSelectionDrag() does not run
// and the dragged end has to be set here. A hold has no handle type, so for it only the focal
// point is refreshed.
void IosSelectionTouchCore::onScrollChange() {
  if (!dragScrolls_) return;
  // The document scrolled under a still finger: the dragged end follows it.
  const std::optional<QPointF>& finger = globalDrag();
  if (isDragBegun() && dragHandleType_ && finger) {
    // The finger's global point is unchanged, but after scrolling it converts to another document
    // offset.
    const std::optional<DocumentPosition> position = nearest(toDocument(*finger));
    const std::optional<DocumentSelection> selection = currentSelection();
    if (position && selection) {
      switch (*dragHandleType_) {
        case HandleType::downstream:
          select(DocumentSelection(selection->base(), *position));
          break;
        case HandleType::upstream:
          select(DocumentSelection(*position, selection->extent()));
          break;
        case HandleType::collapsed:
          placeCaret(*position);
          break;
      }
    }
  }
  if (focalPointPlaced_) placeFocalPointNearTouch();
}

// Without a drag mode it returns early, leaving the magnifier and toolbar as they are. After a
// drag the magnifier is hidden, and the toolbar is shown only if an expanded selection remains.
void IosSelectionTouchCore::endSelectionDrag() {
  dragScrolls_ = false;
  if (!dragMode_) return;
  if (dragMode_ == DragMode::longPress) {
    // The strategy hears of the end before it is destroyed, and the selection is read only after
    // that, so whatever the strategy does at the end is taken into account.
    if (longPress_) longPress_->onLongPressEnd();
    longPress_.reset();
  }
  dragMode_.reset();
  autoScroller().stopAutoScrollHandleMonitoring();
  showMagnifier(false);
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) return;
  if (selection->isCollapsed()) {
    // No collapsed selection outlives a gesture in the reader.
    if (caretless_) requestSelection(std::nullopt, SelectionChangeType::clearSelection, false);
  } else {
    showToolbar(true);
  }
}

// Uses the point where the finger went down while that is set, and the dragged point otherwise.
// The lens is led to the caret of the nearest position, not to the raw touch. Once a placement has
// succeeded, focalPointPlaced_ lets onScrollChange() repeat it during a drag; a failed one leaves
// the flag as it was.
void IosSelectionTouchCore::placeFocalPointNearTouch() {
  const std::optional<QPointF> touch = globalTapDown_ ? std::optional<QPointF>(toDocument(*globalTapDown_)) : draggedPoint();
  if (!touch || !controls_.magnifierFocalPoint) return;
  const std::optional<DocumentPosition> position = nearest(*touch);
  // The caret's centre, from the document to the window the lens lies over.
  if (position && lead(*controls_.magnifierFocalPoint, *position)) focalPointPlaced_ = true;
}

}  // namespace tellwick::editor
