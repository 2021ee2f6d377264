#include "brava_editor/infrastructure/platforms/android/android_touch_interactor.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/infrastructure/platforms/android/android_controls_controller.h"
#include "brava_editor/views/document_scrollable.h"
#include "brava_editor/views/selection_operations.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>

namespace tellwick::editor {

namespace {

const QString kTouchUserInteraction = QStringLiteral("userInteraction");

}  // namespace

AndroidDocumentTouchInteractor::AndroidDocumentTouchInteractor(AndroidTouchInteractorSettings settings, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      controller_(*settings_.controller),
      clock_(settings_.clock ? settings_.clock : &GestureClock::system()),
      tap_(clock_) {
  tap_.onTapDown = [this](const TapDownDetails& d) { onTapDown(d); };
  tap_.onTapUp = [this](const TapUpDetails& d) { onTapUp(d); };
  tap_.onTapCancel = [this] { onTapCancel(); };
  tap_.onDoubleTapDown = [this](const TapDownDetails& d) { onDoubleTapDown(d); };
  tap_.onTripleTapDown = [this](const TapDownDetails& d) { onTripleTapDown(d); };
  pan_.dragStartBehavior = DragStartBehavior::down;
  pan_.canAccept = [this] {
    return globalTapDown_ && (isOverCaret(toDocument(*globalTapDown_)) || static_cast<bool>(longPress_));
  };
  pan_.onStart = [this](const DragStartDetails& d) { onPanStart(d); };
  pan_.onUpdate = [this](const DragUpdateDetails& d) { onPanUpdate(d); };
  pan_.onEnd = [this](const DragEndDetails&) { onPanEnd(); };
  pan_.onCancel = [this] { onPanCancel(); };
  QWidget* viewport = settings_.view ? settings_.view->viewport() : nullptr;
  arena_ = std::make_unique<TouchGestureArena>(viewport, [this] { return scrollPosition(); });
  arena_->setTapRecognizer(&tap_);
  if (Editor* editor = settings_.editor) {
    arena_->setGuard([editor](const std::function<void()>& body) { editor->runGuarded(QStringLiteral("touch event"), body); });
  }
  arena_->setEagerPan(&pan_);
  autoScroller_ = std::make_unique<DragHandleAutoScroller>([this] { return scrollPosition(); }, [this] { return visibleViewportHeight(); },
                                                           std::move(settings_.autoScrollTicker));
  if (settings_.dragHandleAutoScroller) settings_.dragHandleAutoScroller->setValue(autoScroller_.get());
  if (settings_.selection) {
    listeners_.emplace_back(settings_.selection, settings_.selection->addListener([this] {
      const std::optional<DocumentSelection> selection = currentSelection();
      if (!selection) {
        controller_.hideCollapsedHandle();
        controller_.hideExpandedHandles();
        controller_.hideMagnifier();
        controller_.hideToolbar();
      } else if (selection->isCollapsed()) {
        Frames::onNextFrame(this, [this] { ensureSelectionExtentIsVisible(); });
      }
    }));
  }
  if (settings_.document) {
    const int handle = settings_.document->addListener([this](const DocumentChangeLog&) {
      controller_.hideToolbar();
      Frames::onNextFrame(this, [this] { ensureSelectionExtentIsVisible(); });
    });
    documentListener_ = {settings_.document, handle};
  }
  if (viewport) viewport->installEventFilter(this);
  if (QInputMethod* input = QGuiApplication::inputMethod()) {
    connect(input, &QInputMethod::keyboardRectangleChanged, this, &AndroidDocumentTouchInteractor::checkWindowMetrics);
  }
  checkWindowMetrics();
}

AndroidDocumentTouchInteractor::~AndroidDocumentTouchInteractor() {
  cancelLongPressTimer();
  for (auto& [notifier, handle] : listeners_) notifier->removeListener(handle);
  if (documentListener_.first) documentListener_.first->removeListener(documentListener_.second);
  if (settings_.dragHandleAutoScroller && settings_.dragHandleAutoScroller->value() == autoScroller_.get()) {
    settings_.dragHandleAutoScroller->setValue(nullptr);
  }
  // The arena leaves the viewport before the recognizers it holds go.
  arena_.reset();
}

bool AndroidDocumentTouchInteractor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && settings_.view && watched == settings_.view->viewport()) checkWindowMetrics();
  return QObject::eventFilter(watched, event);
}

DocumentLayout* AndroidDocumentTouchInteractor::layout() const {
  return settings_.getDocumentLayout ? settings_.getDocumentLayout() : nullptr;
}

ScrollPosition* AndroidDocumentTouchInteractor::scrollPosition() const {
  return settings_.view ? settings_.view->scrollPosition() : nullptr;
}

std::optional<DocumentSelection> AndroidDocumentTouchInteractor::currentSelection() const {
  return settings_.selection ? settings_.selection->value() : std::nullopt;
}

HapticFeedback& AndroidDocumentTouchInteractor::haptics() const {
  return settings_.haptics ? *settings_.haptics : HapticFeedback::platform();
}

QPointF AndroidDocumentTouchInteractor::toDocument(const QPointF& global) const {
  DocumentLayout* current = layout();
  return current ? current->getDocumentOffsetFromAncestorOffset(global) : global;
}

QPointF AndroidDocumentTouchInteractor::toViewport(const QPointF& global) const {
  return settings_.view ? settings_.view->viewport()->mapFromGlobal(global) : global;
}

double AndroidDocumentTouchInteractor::visibleViewportHeight() const {
  if (!settings_.view) return 0;
  QWidget* viewport = settings_.view->viewport();
  double height = viewport->height();
  // What a software keyboard covers of the viewport is not visible.
  const QRectF keyboard = settings_.keyboardRectangle ? settings_.keyboardRectangle()
                          : QGuiApplication::inputMethod() ? QGuiApplication::inputMethod()->keyboardRectangle()
                                                           : QRectF();
  if (!keyboard.isEmpty()) {
    const double top = viewport->mapFromGlobal(keyboard.topLeft()).y();
    if (top < height) height = std::max(0.0, top);
  }
  return height;
}

void AndroidDocumentTouchInteractor::execute(const DocumentSelection& selection, bool expand) {
  settings_.editor->execute(EditRequests{
      std::make_shared<ChangeSelectionRequest>(selection, expand ? SelectionChangeType::expandSelection : SelectionChangeType::placeCaret,
                                               kTouchUserInteraction),
      std::make_shared<ClearComposingRegionRequest>()});
}

void AndroidDocumentTouchInteractor::selectPosition(const DocumentPosition& position) {
  execute(DocumentSelection::collapsed(position), false);
}

void AndroidDocumentTouchInteractor::clearSelection() {
  settings_.editor->execute(EditRequests{std::make_shared<ClearSelectionRequest>(), std::make_shared<ClearComposingRegionRequest>()});
}

bool AndroidDocumentTouchInteractor::selectWordAt(const DocumentPosition& position) {
  DocumentLayout* current = layout();
  const std::optional<DocumentSelection> word = current ? getWordSelection(*current, position) : std::nullopt;
  if (!word) return false;
  execute(*word, true);
  return true;
}

bool AndroidDocumentTouchInteractor::selectBlockAt(const DocumentPosition& position) {
  const std::optional<DocumentSelection> block = SelectionOperations::getBlockSelection(position);
  if (!block) return false;
  execute(*block, false);
  return true;
}

bool AndroidDocumentTouchInteractor::selectParagraphAt(const DocumentPosition& position) {
  DocumentLayout* current = layout();
  const std::optional<DocumentSelection> paragraph = current ? getParagraphSelection(*current, position) : std::nullopt;
  if (!paragraph) return false;
  execute(*paragraph, true);
  return true;
}

void AndroidDocumentTouchInteractor::cancelLongPressTimer() {
  if (longPressTimer_) clock_->cancelTimer(longPressTimer_);
  longPressTimer_ = 0;
}

void AndroidDocumentTouchInteractor::onTapDown(const TapDownDetails& details) {
  if (ScrollPosition* position = scrollPosition(); position && position->isAnimating()) {
    position->animateTo(position->pixels(), 0, QEasingCurve());
  }
  globalTapDown_ = details.globalPosition;
  cancelLongPressTimer();
  longPressTimerCleared_ = false;
  longPressTimer_ = clock_->startTimer(kLongPressMs, [this] {
    longPressTimer_ = 0;
    // A timer's event, guarded as the touches are.
    if (settings_.editor) {
      settings_.editor->runGuarded(QStringLiteral("long press"), [this] { onLongPressDown(); });
    } else {
      onLongPressDown();
    }
  });
}

void AndroidDocumentTouchInteractor::onTapCancel() {
  cancelLongPressTimer();
  longPressTimerCleared_ = true;
}

void AndroidDocumentTouchInteractor::onTapUp(const TapUpDetails& details) {
  cancelLongPressTimer();
  if (longPress_) {
    onLongPressEnd();
    return;
  }
  DocumentLayout* current = layout();
  if (!current) return;
  const QPointF offset = toDocument(details.globalPosition);
  for (const ContentTapDelegatePtr& handler : settings_.contentTapHandlers) {
    if (handler && handler->onTap(DocumentTapDetails{*current, offset}) == TapHandlingInstruction::halt) return;
  }
  bool onCaret = false;
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  if (!position) {
    clearSelection();
  } else {
    const std::optional<DocumentSelection> selection = currentSelection();
    onCaret = selection && selection->isCollapsed() && selection->extent().nodeId() == position->nodeId() &&
              selection->extent().nodePosition()->isEquivalentTo(*position->nodePosition());
    DocumentComponent* component = current->getComponentByNodeId(position->nodeId());
    if (component && component->isVisualSelectionSupported()) {
      selectPosition(*position);
    } else if (const NodePtr node = settings_.document->getNodeById(position->nodeId())) {
      SelectionOperations::moveSelectionToNearestSelectableNode(currentSelection(), *settings_.document, settings_.getDocumentLayout,
                                                                *settings_.editor, *node);
    }
  }
  showAndHideControlsAfterTapSelection(onCaret);
  if ((onCaret || settings_.openKeyboardOnTap) && settings_.openSoftwareKeyboard) settings_.openSoftwareKeyboard();
  if (settings_.requestFocus) settings_.requestFocus();
}

void AndroidDocumentTouchInteractor::onDoubleTapDown(const TapDownDetails& details) {
  DocumentLayout* current = layout();
  if (!current) return;
  const QPointF offset = toDocument(details.globalPosition);
  for (const ContentTapDelegatePtr& handler : settings_.contentTapHandlers) {
    if (handler && handler->onDoubleTap(DocumentTapDetails{*current, offset}) == TapHandlingInstruction::halt) return;
  }
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset);
  if (!position) {
    clearSelection();
  } else {
    DocumentComponent* component = current->getComponentByNodeId(position->nodeId());
    if (!component || !component->isVisualSelectionSupported()) return;
    if (!selectWordAt(*position) && !selectBlockAt(*position)) selectPosition(*position);
  }
  showAndHideControlsAfterTapSelection(false);
  if (settings_.requestFocus) settings_.requestFocus();
}

void AndroidDocumentTouchInteractor::onTripleTapDown(const TapDownDetails& details) {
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
  showAndHideControlsAfterTapSelection(false);
  if (settings_.requestFocus) settings_.requestFocus();
}

void AndroidDocumentTouchInteractor::onLongPressDown() {
  DocumentLayout* current = layout();
  if (!current || !globalTapDown_ || !settings_.document) return;
  longPress_ = std::make_unique<AndroidDocumentLongPressSelectionStrategy>(
      *settings_.document, *current, [this](const DocumentSelection& s) { updateLongPressSelection(s); });
  if (!longPress_->onLongPressStart(toDocument(*globalTapDown_))) {
    longPress_.reset();
    return;
  }
  controller_.hideCollapsedHandle();
  controller_.hideExpandedHandles();
  controller_.hideMagnifier();
  controller_.showToolbar();
  if (settings_.requestFocus) settings_.requestFocus();
}

void AndroidDocumentTouchInteractor::onLongPressEnd() {
  if (longPress_) longPress_->onLongPressEnd();
  longPress_.reset();
  autoScroller_->stopAutoScrollHandleMonitoring();
  controller_.hideMagnifier();
  const std::optional<DocumentSelection> selection = currentSelection();
  if (selection && !selection->isCollapsed()) {
    controller_.showExpandedHandles();
    controller_.showToolbar();
  }
}

bool AndroidDocumentTouchInteractor::isOverCaret(const QPointF& documentOffset) const {
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  if (!selection || !selection->isCollapsed() || !current) return false;
  const std::optional<QRectF> caret = current->getRectForPosition(selection->extent());
  if (!caret) return false;
  const QRectF hit = QRectF(caret->left() - 1, caret->center().y(), 1, 1)
                         .adjusted(-kCaretHitInflation, -kCaretHitInflation, kCaretHitInflation, kCaretHitInflation);
  return hit.contains(documentOffset);
}

void AndroidDocumentTouchInteractor::onPanStart(const DragStartDetails& details) {
  cancelLongPressTimer();
  globalStartDrag_ = details.globalPosition;
  dragStartInDoc_ = toDocument(details.globalPosition);
  dragStartScroll_ = scrollPosition() ? scrollPosition()->pixels() : 0;
  if (longPress_) {
    longPress_->onLongPressDragStart();
    autoScroller_->startAutoScrollHandleMonitoring();
    controller_.hideToolbar();
    controller_.showMagnifier();
  } else if (globalTapDown_ && isOverCaret(toDocument(*globalTapDown_))) {
    caretDrag_ = true;
    autoScroller_->startAutoScrollHandleMonitoring();
    controller_.doNotBlinkCaret();
    controller_.hideToolbar();
    controller_.showMagnifier();
  }
}

void AndroidDocumentTouchInteractor::onPanUpdate(const DragUpdateDetails& details) {
  globalDrag_ = details.globalPosition;
  DocumentLayout* current = layout();
  if (!current || !globalStartDrag_ || !dragStartInDoc_) return;
  const double scrolled = (scrollPosition() ? scrollPosition()->pixels() : 0) - dragStartScroll_.value_or(0);
  const QPointF moved = *globalDrag_ - *globalStartDrag_;
  const QPointF compensated = *dragStartInDoc_ + moved + QPointF(0, scrolled);
  if (longPress_) {
    longPress_->onLongPressDragUpdate(*dragStartInDoc_ + moved, current->getDocumentPositionNearestToOffset(compensated));
    return;
  }
  if (!caretDrag_) return;
  const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(compensated);
  if (!position) return;
  const std::optional<DocumentSelection> selection = currentSelection();
  // A position whose node is gone (the document changed under the drag) is never sent.
  if (!settings_.document->getNodeById(position->nodeId())) {
    onCaretDragEnd();
    return;
  }
  if (!selection || !(selection->extent() == *position)) haptics().lightImpact();
  selectPosition(*position);
  placeMagnifierAt(*position);
}

void AndroidDocumentTouchInteractor::placeMagnifierAt(const DocumentPosition& position) {
  DocumentLayout* current = layout();
  const std::optional<QRectF> rect = current ? current->getRectForPosition(position) : std::nullopt;
  if (!rect || !settings_.view) return;
  // Over the line under the finger, where the caret or the selection's end is.
  QWidget* window = settings_.view->window();
  const QPointF global = current->getGlobalOffsetFromDocumentOffset(rect->center());
  controller_.magnifierFocalPoint.setLeader(QRectF(window->mapFromGlobal(global), QSizeF(1, 1)));
}

void AndroidDocumentTouchInteractor::updateLongPressSelection(const DocumentSelection& selection) {
  if (currentSelection() != selection) {
    execute(selection, true);
    haptics().lightImpact();
  }
  DocumentLayout* current = layout();
  if (!current) return;
  const std::optional<QRectF> rect = current->getRectForPosition(selection.extent());
  if (!rect) return;
  placeMagnifierAt(selection.extent());
  autoScroller_->updateAutoScrollHandleMonitoring(toViewport(current->getGlobalOffsetFromDocumentOffset(rect->center())));
}

void AndroidDocumentTouchInteractor::onPanEnd() {
  if (longPress_) {
    onLongPressEnd();
  } else {
    onCaretDragEnd();
  }
}

void AndroidDocumentTouchInteractor::onPanCancel() {
  if (longPressTimerCleared_ && longPress_) {
    onLongPressEnd();
  } else if (caretDrag_) {
    onCaretDragEnd();
  }
}

void AndroidDocumentTouchInteractor::onCaretDragEnd() {
  caretDrag_ = false;
  autoScroller_->stopAutoScrollHandleMonitoring();
  controller_.blinkCaret();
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
    controller_.hideCollapsedHandle();
    controller_.hideExpandedHandles();
    controller_.hideMagnifier();
    controller_.hideToolbar();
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

void AndroidDocumentTouchInteractor::ensureSelectionExtentIsVisible() {
  const std::optional<DocumentSelection> selection = currentSelection();
  DocumentLayout* current = layout();
  if (!selection || !current || !settings_.document) return;
  const std::optional<QRectF> rect = current->getRectForSelection(selection->base(), selection->extent());
  if (!rect) return;
  const bool downstream = selection->isCollapsed() || selection->hasDownstreamAffinity(*settings_.document);
  const QPointF point = downstream ? QPointF(rect->center().x(), rect->bottom()) : QPointF(rect->center().x(), rect->top());
  autoScroller_->ensureOffsetIsVisible(toViewport(current->getGlobalOffsetFromDocumentOffset(point)));
}

void AndroidDocumentTouchInteractor::checkWindowMetrics() {
  const QSize size = settings_.view ? settings_.view->viewport()->size() : QSize();
  const QRectF keyboard = settings_.keyboardRectangle ? settings_.keyboardRectangle()
                          : QGuiApplication::inputMethod() ? QGuiApplication::inputMethod()->keyboardRectangle()
                                                           : QRectF();
  if (lastViewSize_ == size && lastKeyboard_ == keyboard) return;
  const bool first = !lastViewSize_;
  lastViewSize_ = size;
  lastKeyboard_ = keyboard;
  if (!first) Frames::onNextFrame(this, [this] { ensureSelectionExtentIsVisible(); });
}

}  // namespace tellwick::editor
