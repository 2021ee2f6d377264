#include "brava_editor/infrastructure/platforms/ios/ios_touch_interactor.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_affinity.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/infrastructure/platforms/ios/ios_controls_controller.h"
#include "brava_editor/views/document_scrollable.h"
#include "brava_editor/views/selection_operations.h"
#include "brava_editor/infrastructure/gesture_loggers.h"
#include "platform/log/logger.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QTouchEvent>

namespace tellwick::editor {

namespace {

const QString kIosUserInteraction = QStringLiteral("userInteraction");

}  // namespace

IosDocumentTouchInteractor::IosDocumentTouchInteractor(IosTouchInteractorSettings settings, QObject* parent)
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
  pan_.canAccept = [this] {
    if (!globalTapDown_) return false;
    return overAnyHandle(toDocument(*globalTapDown_)) || static_cast<bool>(longPress_);
  };
  pan_.onStart = [this](const DragStartDetails& d) { onPanStart(d); };
  pan_.onUpdate = [this](const DragUpdateDetails& d) { onPanUpdate(d); };
  pan_.onEnd = [this](const DragEndDetails&) { onPanEnd(); };
  pan_.onCancel = [this] { onPanCancel(); };
  QWidget* viewport = settings_.view ? settings_.view->viewport() : nullptr;
  arena_ = std::make_unique<TouchGestureArena>(viewport, [this] { return scrollPosition(); });
  arena_->setTapRecognizer(&tap_);
  arena_->setEagerPan(&pan_);
  autoScroller_ = std::make_unique<DragHandleAutoScroller>(
      [this] { return scrollPosition(); }, [this] { return settings_.view ? double(settings_.view->viewport()->height()) : 0.0; },
      std::move(settings_.autoScrollTicker));
  if (settings_.dragHandleAutoScroller) settings_.dragHandleAutoScroller->setValue(autoScroller_.get());
  if (settings_.selection) {
    // The bubble and the lens were made for a selection: with none they go.
    selectionListener_ = settings_.selection->addListener([this] {
      if (currentSelection()) return;
      controller_.hideToolbar();
      controller_.hideMagnifier();
    });
  }
  if (settings_.document) {
    const int handle = settings_.document->addListener([this](const DocumentChangeLog&) {
      controller_.hideToolbar();
      Frames::onNextFrame(this, [this] { ensureSelectionExtentIsVisible(); });
    });
    documentListener_ = {settings_.document, handle};
  }
  FloatingCursorController& cursor = controller_.floatingCursorController;
  cursorListener_ = cursor.addListener({[this] {
                                          if (currentSelection()) autoScroller_->startAutoScrollHandleMonitoring();
                                        },
                                        {},
                                        [this] { autoScroller_->stopAutoScrollHandleMonitoring(); }});
  cursorRectListener_ = cursor.rectInViewport.addListener([this] {
    const std::optional<QRectF>& rect = controller_.floatingCursorController.rectInViewport.value();
    if (rect) autoScroller_->updateAutoScrollHandleMonitoring(rect->center());
  });
  // Installed after the arena's: the two-finger drag is seen first.
  if (viewport) viewport->installEventFilter(this);
  // A scroll area pans by two fingers of its own (Qt's pan gesture, seen
  // before any event filter): here two fingers move the floating cursor.
  if (viewport) viewport->ungrabGesture(Qt::PanGesture);
  if (QInputMethod* input = QGuiApplication::inputMethod()) {
    connect(input, &QInputMethod::keyboardRectangleChanged, this, &IosDocumentTouchInteractor::checkWindowMetrics);
  }
  checkWindowMetrics();
}

IosDocumentTouchInteractor::~IosDocumentTouchInteractor() {
  cancelLongPressTimer();
  if (floatingDrag_) reportFloatingCursor(FloatingCursorDragState::end, QPointF());
  if (listeningToScroll_ && scrollPosition()) scrollPosition()->removeListener(scrollListener_);
  if (settings_.selection) settings_.selection->removeListener(selectionListener_);
  controller_.floatingCursorController.removeListener(cursorListener_);
  controller_.floatingCursorController.rectInViewport.removeListener(cursorRectListener_);
  if (documentListener_.first) documentListener_.first->removeListener(documentListener_.second);
  if (settings_.dragHandleAutoScroller && settings_.dragHandleAutoScroller->value() == autoScroller_.get()) {
    settings_.dragHandleAutoScroller->setValue(nullptr);
  }
  if (QWidget* viewport = settings_.view ? settings_.view->viewport() : nullptr) viewport->grabGesture(Qt::PanGesture);
  arena_.reset();
}

bool IosDocumentTouchInteractor::eventFilter(QObject* watched, QEvent* event) {
  if (!settings_.view || watched != settings_.view->viewport()) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Resize:
      checkWindowMetrics();
      break;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      if (handleTwoFingers(*static_cast<QTouchEvent*>(event))) return true;
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

bool IosDocumentTouchInteractor::handleTwoFingers(QTouchEvent& event) {
  if (event.pointingDevice() && event.pointingDevice()->type() != QInputDevice::DeviceType::TouchScreen) return false;
  const bool cancelled = event.type() == QEvent::TouchCancel;
  const bool sequenceEnds = cancelled || event.type() == QEvent::TouchEnd;
  if (!floatingDrag_ && !liftingFingers_.empty()) {
    // A touch that begins with fingers thought to be down: their lift went unseen.
    bool stale = event.type() == QEvent::TouchBegin;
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
    if (held.size() < 2 || sequenceEnds) return false;
    // The single-finger gestures under way give way.
    for (const QEventPoint& point : event.points()) {
      const QPointF local = settings_.view->viewport()->mapFromGlobal(point.globalPosition());
      arena_->handlePointer({point.id(), PointerEventKind::cancel, PointerDeviceKind::touch, local, point.globalPosition(), clock_->nowMs()});
    }
    cancelLongPressTimer();
    FloatingDrag drag;
    for (int i = 0; i < 2; ++i) {
      drag.fingers[i] = held[i]->id();
      drag.at[i] = held[i]->globalPosition();
    }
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
      for (const int finger : drag.fingers) {
        if (!released.count(finger)) liftingFingers_.insert(finger);
      }
    }
    floatingDrag_.reset();
    reportFloatingCursor(FloatingCursorDragState::end, QPointF());
  }
  event.accept();
  return true;
}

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

DocumentLayout* IosDocumentTouchInteractor::layout() const { return settings_.getDocumentLayout ? settings_.getDocumentLayout() : nullptr; }

ScrollPosition* IosDocumentTouchInteractor::scrollPosition() const { return settings_.view ? settings_.view->scrollPosition() : nullptr; }

std::optional<DocumentSelection> IosDocumentTouchInteractor::currentSelection() const {
  return settings_.selection ? settings_.selection->value() : std::nullopt;
}

QPointF IosDocumentTouchInteractor::toDocument(const QPointF& global) const {
  DocumentLayout* current = layout();
  return current ? current->getDocumentOffsetFromAncestorOffset(global) : global;
}

QPointF IosDocumentTouchInteractor::toViewport(const QPointF& global) const {
  return settings_.view ? settings_.view->viewport()->mapFromGlobal(global) : global;
}

QPointF IosDocumentTouchInteractor::documentToViewport(const QPointF& documentOffset) const {
  DocumentLayout* current = layout();
  return toViewport(current ? current->getGlobalOffsetFromDocumentOffset(documentOffset) : documentOffset);
}

bool IosDocumentTouchInteractor::isOverBaseHandle(const QPointF& documentOffset) const {
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  if (!selection || !current) return false;
  const std::optional<QRectF> r = current->getRectForPosition(selection->base());
  if (!r) return false;
  return QRectF(QPointF(r->left() - kHandleArea, r->top() - kHandleArea), QPointF(r->left() + kHandleArea, r->bottom() + kHandleArea))
      .contains(documentOffset);
}

bool IosDocumentTouchInteractor::isOverExtentHandle(const QPointF& documentOffset) const {
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  if (!selection || !current) return false;
  const std::optional<QRectF> r = current->getRectForPosition(selection->extent());
  if (!r) return false;
  return QRectF(QPointF(r->left() - kHandleArea, r->top()), QPointF(r->left() + kHandleArea, r->bottom() + kExtentAreaBelow))
      .contains(documentOffset);
}

bool IosDocumentTouchInteractor::isOverCollapsedHandle(const QPointF& documentOffset) const {
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  if (!selection || !current) return false;
  const std::optional<QRectF> r = current->getRectForPosition(selection->extent());
  if (!r) return false;
  return QRectF(QPointF(r->left() - kHandleArea, r->top()), QPointF(r->right() + kHandleArea, r->bottom())).contains(documentOffset);
}

bool IosDocumentTouchInteractor::overAnyHandle(const QPointF& documentOffset) const {
  return isOverBaseHandle(documentOffset) || isOverExtentHandle(documentOffset) || isOverCollapsedHandle(documentOffset);
}

void IosDocumentTouchInteractor::select(const DocumentSelection& selection) {
  settings_.editor->execute(EditRequests{
      std::make_shared<ChangeSelectionRequest>(selection, SelectionChangeType::expandSelection, kIosUserInteraction),
      std::make_shared<ClearComposingRegionRequest>()});
}

void IosDocumentTouchInteractor::selectPosition(const DocumentPosition& position) {
  if (editorGesturesLog().isLoggable(Level::FINE)) editorGesturesLog().fine(QStringLiteral("Setting document selection to a position"));
  settings_.editor->execute(EditRequests{
      std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(position), SelectionChangeType::placeCaret, kIosUserInteraction),
      std::make_shared<ClearComposingRegionRequest>()});
}

void IosDocumentTouchInteractor::clearSelection() { settings_.editor->execute(EditRequests{std::make_shared<ClearSelectionRequest>()}); }

bool IosDocumentTouchInteractor::selectWordAt(const DocumentPosition& position) {
  DocumentLayout* current = layout();
  const std::optional<DocumentSelection> word = current ? getWordSelection(*current, position) : std::nullopt;
  if (!word) return false;
  select(*word);
  return true;
}

bool IosDocumentTouchInteractor::selectBlockAt(const DocumentPosition& position) {
  if (!position.nodePositionAs<UpstreamDownstreamNodePosition>()) return false;
  settings_.editor->execute(EditRequests{
      std::make_shared<ChangeSelectionRequest>(DocumentSelection(DocumentPosition(position.nodeId(), UpstreamDownstreamNodePosition::upstream()),
                                                                 DocumentPosition(position.nodeId(), UpstreamDownstreamNodePosition::downstream())),
                                               SelectionChangeType::placeCaret, kIosUserInteraction),
      std::make_shared<ClearComposingRegionRequest>()});
  return true;
}

bool IosDocumentTouchInteractor::selectParagraphAt(const DocumentPosition& position) {
  DocumentLayout* current = layout();
  const std::optional<DocumentSelection> paragraph = current ? getParagraphSelection(*current, position) : std::nullopt;
  if (!paragraph) return false;
  select(*paragraph);
  return true;
}

void IosDocumentTouchInteractor::cancelLongPressTimer() {
  if (longPressTimer_) clock_->cancelTimer(longPressTimer_);
  longPressTimer_ = 0;
}

void IosDocumentTouchInteractor::onTapDown(const TapDownDetails& details) {
  // A long press that ended without a drag (its lift cancelled) does not capture this touch.
  if (longPress_ && dragMode_ != DragMode::longPress) {
    longPress_->onLongPressEnd();
    longPress_.reset();
  }
  globalTapDown_ = details.globalPosition;
  cancelLongPressTimer();
  longPressTimer_ = clock_->startTimer(kLongPressMs, [this] {
    longPressTimer_ = 0;
    onLongPressDown();
  });
  controller_.doNotBlinkCaret();
}

void IosDocumentTouchInteractor::onTapCancel() { cancelLongPressTimer(); }

DocumentPosition IosDocumentTouchInteractor::moveTapPositionToWordBoundary(const DocumentPosition& position) const {
  const auto* text = position.nodePositionAs<TextNodePosition>();
  if (!text || !settings_.document) return position;
  const NodePtr node = settings_.document->getNodeById(position.nodeId());
  const auto* textNode = dynamic_cast<const TextNode*>(node.get());
  if (!textNode) return position;
  const QString plain = textNode->text().textWithPlaceholders();
  if (text->offset() >= plain.size()) return position;
  const int adjusted = IosHeuristics::adjustTapOffset(plain, text->offset());
  return DocumentPosition::text(position.nodeId(), adjusted);
}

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
    if (settings_.requestFocus) settings_.requestFocus();
    return;
  }
  DocumentLayout* current = layout();
  if (!current) return;
  if (editorGesturesLog().isLoggable(Level::INFO)) editorGesturesLog().info(QStringLiteral("Tap down on document"));
  const QPointF offset = toDocument(details.globalPosition);
  for (const ContentTapDelegatePtr& handler : settings_.contentTapHandlers) {
    if (handler && handler->onTap(DocumentTapDetails{*current, offset}) == TapHandlingInstruction::halt) return;
  }
  const std::optional<DocumentSelection> selection = currentSelection();
  if (selection && !selection->isCollapsed() && (isOverBaseHandle(offset) || isOverExtentHandle(offset))) {
    controller_.toggleToolbar();
    return;
  }
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  if (position && selection && !selection->isCollapsed() &&
      InspectDocumentSelection::doesSelectionContainPosition(*settings_.document, *selection, *position)) {
    controller_.toggleToolbar();
    if (settings_.openSoftwareKeyboard) settings_.openSoftwareKeyboard();
    return;
  }
  if (!position) {
    clearSelection();
    controller_.hideToolbar();
  } else {
    const DocumentPosition target = moveTapPositionToWordBoundary(*position);
    const bool onCaret = selection && selection->isCollapsed() && selection->extent().nodeId() == position->nodeId() &&
                         selection->extent().nodePosition()->isEquivalentTo(*position->nodePosition());
    const bool keyboardOpen = settings_.isKeyboardOpen ? settings_.isKeyboardOpen() : false;
    if (onCaret && keyboardOpen) {
      controller_.toggleToolbar();
    } else {
      controller_.hideToolbar();
    }
    if (onCaret) {
      if (settings_.openSoftwareKeyboard) settings_.openSoftwareKeyboard();
    } else {
      DocumentComponent* component = current->getComponentByNodeId(target.nodeId());
      if (component && !component->isVisualSelectionSupported()) {
        if (const NodePtr node = settings_.document->getNodeById(target.nodeId())) {
          SelectionOperations::moveSelectionToNearestSelectableNode(currentSelection(), *settings_.document, settings_.getDocumentLayout,
                                                                    *settings_.editor, *node);
        }
        return;
      }
      selectPosition(target);
      if (settings_.openKeyboardOnTap && settings_.openSoftwareKeyboard) settings_.openSoftwareKeyboard();
    }
  }
  if (settings_.requestFocus) settings_.requestFocus();
}

void IosDocumentTouchInteractor::onDoubleTapUp(const TapUpDetails& details) {
  DocumentLayout* current = layout();
  if (!current) return;
  const QPointF offset = toDocument(details.globalPosition);
  for (const ContentTapDelegatePtr& handler : settings_.contentTapHandlers) {
    if (handler && handler->onDoubleTap(DocumentTapDetails{*current, offset}) == TapHandlingInstruction::halt) return;
  }
  const std::optional<DocumentSelection> before = currentSelection();
  if (before && !before->isCollapsed() && (isOverBaseHandle(offset) || isOverExtentHandle(offset))) return;
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  if (!position) {
    clearSelection();
  } else {
    DocumentComponent* component = current->getComponentByNodeId(position->nodeId());
    if (!component || !component->isVisualSelectionSupported()) return;
    if (!selectWordAt(*position) && !selectBlockAt(*position)) selectPosition(*position);
  }
  const std::optional<DocumentSelection> after = currentSelection();
  if (!after || after->isCollapsed()) {
    controller_.hideToolbar();
  } else {
    controller_.showToolbar();
  }
  if (settings_.requestFocus) settings_.requestFocus();
}

void IosDocumentTouchInteractor::onTripleTapUp(const TapUpDetails& details) {
  DocumentLayout* current = layout();
  if (!current) return;
  const QPointF offset = toDocument(details.globalPosition);
  for (const ContentTapDelegatePtr& handler : settings_.contentTapHandlers) {
    if (handler && handler->onTripleTap(DocumentTapDetails{*current, offset}) == TapHandlingInstruction::halt) return;
  }
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  if (!position) {
    clearSelection();
  } else {
    DocumentComponent* component = current->getComponentByNodeId(position->nodeId());
    if (!component || !component->isVisualSelectionSupported()) return;
    if (!selectParagraphAt(*position)) selectPosition(*position);
  }
  const std::optional<DocumentSelection> after = currentSelection();
  if (!after || after->isCollapsed()) {
    controller_.hideToolbar();
  } else {
    controller_.showToolbar();
  }
  if (settings_.requestFocus) settings_.requestFocus();
}

void IosDocumentTouchInteractor::onLongPressDown() {
  DocumentLayout* current = layout();
  if (!current || !globalTapDown_ || !settings_.document) return;
  const QPointF offset = toDocument(*globalTapDown_);
  if (!current->getDocumentPositionNearestToOffset(offset)) return;
  if (overAnyHandle(offset)) return;
  globalDrag_ = globalTapDown_;
  longPress_ = std::make_unique<IosLongPressSelectionStrategy>(*settings_.document, *current,
                                                               [this](const DocumentSelection& s) { select(s); });
  if (!longPress_->onLongPressStart(offset)) {
    longPress_.reset();
    return;
  }
  placeFocalPointNearTouchOffset();
  controller_.hideToolbar();
  controller_.showMagnifier();
  if (settings_.requestFocus) settings_.requestFocus();
}

void IosDocumentTouchInteractor::onPanStart(const DragStartDetails& details) {
  globalTapDown_.reset();
  cancelLongPressTimer();
  const std::optional<DocumentSelection> selection = currentSelection();
  if (!selection) return;
  const QPointF offset = toDocument(details.globalPosition);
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
      return;
    }
  } else {
    dragMode_ = DragMode::longPress;
    dragHandleType_.reset();
    longPress_->onLongPressDragStart();
  }
  controller_.doNotBlinkCaret();
  controller_.hideToolbar();
  controller_.showMagnifier();
  updateDragStartLocation(details.globalPosition);
  autoScroller_->startAutoScrollHandleMonitoring();
  if (ScrollPosition* position = scrollPosition(); position && !listeningToScroll_) {
    scrollListener_ = position->addListener([this] { onAutoScrollChange(); });
    listeningToScroll_ = true;
  }
}

void IosDocumentTouchInteractor::updateDragStartLocation(const QPointF& global) {
  globalStartDrag_ = global;
  dragStartInDoc_ = toDocument(global);
  dragAnchorInDoc_ = dragStartInDoc_;
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  if (dragHandleType_ && selection && current) {
    const std::optional<QRectF> r =
        current->getRectForPosition(*dragHandleType_ == HandleType::upstream ? selection->base() : selection->extent());
    if (r) dragAnchorInDoc_ = r->center();
  }
  dragStartScroll_ = scrollPosition() ? scrollPosition()->pixels() : 0;
}

std::optional<QPointF> IosDocumentTouchInteractor::fingerDocumentPoint() const {
  if (!dragAnchorInDoc_ || !globalDrag_ || !globalStartDrag_) return std::nullopt;
  const double scrolled = (scrollPosition() ? scrollPosition()->pixels() : 0) - dragStartScroll_.value_or(0);
  return *dragAnchorInDoc_ + (*globalDrag_ - *globalStartDrag_) + QPointF(0, scrolled);
}

void IosDocumentTouchInteractor::onPanUpdate(const DragUpdateDetails& details) {
  globalDrag_ = details.globalPosition;
  DocumentLayout* current = layout();
  if (!current || !dragMode_) return;
  const std::optional<QPointF> finger = fingerDocumentPoint();
  if (!finger) return;
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(*finger);
  if (!longPress_) {
    const std::optional<DocumentSelection> selection = currentSelection();
    if (position && selection && dragHandleType_) {
      switch (*dragHandleType_) {
        case HandleType::collapsed:
          settings_.editor->execute(EditRequests{
              std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(*position), SelectionChangeType::placeCaret, kIosUserInteraction),
              std::make_shared<ClearComposingRegionRequest>()});
          break;
        case HandleType::upstream:
          controller_.activeHandle.setValue(HandleType::upstream);
          select(selection->copyWith({*position, std::nullopt}));
          break;
        case HandleType::downstream:
          controller_.activeHandle.setValue(HandleType::downstream);
          select(selection->copyWith({std::nullopt, *position}));
          break;
      }
    }
  } else {
    longPress_->onLongPressDragUpdate(position);
  }
  autoScroller_->updateAutoScrollHandleMonitoring(toViewport(details.globalPosition));
  placeFocalPointNearTouchOffset();
}

void IosDocumentTouchInteractor::onAutoScrollChange() {
  DocumentLayout* current = layout();
  if (current && dragStartInDoc_ && dragHandleType_ && globalDrag_) {
    const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(toDocument(*globalDrag_));
    const std::optional<DocumentSelection> selection = currentSelection();
    if (position && selection) {
      if (editorGesturesLog().isLoggable(Level::INFO)) editorGesturesLog().info(QStringLiteral("Selecting new position during drag"));
      switch (*dragHandleType_) {
        case HandleType::downstream:
          select(DocumentSelection(selection->base(), *position));
          break;
        case HandleType::upstream:
          select(DocumentSelection(*position, selection->extent()));
          break;
        case HandleType::collapsed:
          selectPosition(*position);
          break;
      }
    }
  }
  if (magnifierFocalPoint_) placeFocalPointNearTouchOffset();
}

void IosDocumentTouchInteractor::onPanEnd() {
  controller_.hideMagnifier();
  controller_.blinkCaret();
  controller_.activeHandle.setValue(std::nullopt);
  if (dragMode_) onDragSelectionEnd();
}

void IosDocumentTouchInteractor::onPanCancel() {
  if (dragMode_) onDragSelectionEnd();
  controller_.activeHandle.setValue(std::nullopt);
  // As after a pan end, the caret blinks again.
  controller_.blinkCaret();
}

void IosDocumentTouchInteractor::onDragSelectionEnd() {
  if (dragMode_ == DragMode::longPress) {
    if (longPress_) longPress_->onLongPressEnd();
    longPress_.reset();
  }
  dragMode_.reset();
  controller_.hideMagnifier();
  const std::optional<DocumentSelection> selection = currentSelection();
  if (selection && !selection->isCollapsed()) controller_.showToolbar();
  autoScroller_->stopAutoScrollHandleMonitoring();
  if (listeningToScroll_) {
    if (ScrollPosition* position = scrollPosition()) position->removeListener(scrollListener_);
    listeningToScroll_ = false;
  }
}

void IosDocumentTouchInteractor::placeFocalPointNearTouchOffset() {
  DocumentLayout* current = layout();
  if (!current || !settings_.view) return;
  std::optional<QPointF> touch;
  if (!globalTapDown_) {
    touch = fingerDocumentPoint();
  } else {
    touch = toDocument(*globalTapDown_);
  }
  if (!touch) return;
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(*touch);
  if (!position) return;
  const std::optional<QRectF> rect = current->getRectForPosition(*position);
  if (!rect) return;
  // The caret's centre, from the document to the window the lens lies over.
  QWidget* window = settings_.view->window();
  const QPointF inWindow = window->mapFromGlobal(current->getGlobalOffsetFromDocumentOffset(rect->center()));
  magnifierFocalPoint_ = inWindow;
  controller_.magnifierFocalPoint.setLeader(QRectF(inWindow, QSizeF(1, 1)));
}

void IosDocumentTouchInteractor::ensureSelectionExtentIsVisible() {
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  if (!selection || !current || !settings_.document) return;
  const std::optional<QRectF> rect = current->getRectForSelection(selection->base(), selection->extent());
  if (!rect) return;
  const bool downstream = selection->isCollapsed() || selection->hasDownstreamAffinity(*settings_.document);
  const QPointF point = downstream ? QPointF(rect->center().x(), rect->bottom()) : QPointF(rect->center().x(), rect->top());
  autoScroller_->ensureOffsetIsVisible(documentToViewport(point));
}

void IosDocumentTouchInteractor::checkWindowMetrics() {
  const QSize size = settings_.view ? settings_.view->viewport()->size() : QSize();
  const QRectF keyboard = QGuiApplication::inputMethod() ? QGuiApplication::inputMethod()->keyboardRectangle() : QRectF();
  if (lastViewSize_ == size && lastKeyboard_ == keyboard) return;
  const bool first = !lastViewSize_;
  lastViewSize_ = size;
  lastKeyboard_ = keyboard;
  if (!first) Frames::onNextFrame(this, [this] { ensureSelectionExtentIsVisible(); });
}

}  // namespace tellwick::editor
