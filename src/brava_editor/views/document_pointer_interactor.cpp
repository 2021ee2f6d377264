/*
 * Sorts the mouse events of one widget into taps and drags and hands each gesture to virtual
 * methods. Events go from the filter through runPointerEvent to press, move and release. A press
 * belongs to the tap recognizer until the pointer has moved too far; then the recognizer is told
 * to give up and the pan methods take over. pressAt_ and panning_ record which of the two is
 * running. The drag's ends are kept in global coordinates and mapped to the layout on request, so
 * the same drag can be worked out again after a scroll.
 */
#include "brava_editor/views/document_pointer_interactor.h"

#include "brava_editor/core/document_layout.h"
#include "brava_editor/presentation/scrolling.h"

#include <QLineF>
#include <QMouseEvent>
#include <QWidget>

namespace tellwick::editor {

QString toString(SelectionType type) {
  switch (type) {
    case SelectionType::position:
      return QStringLiteral("SelectionType.position");
    case SelectionType::word:
      return QStringLiteral("SelectionType.word");
    case SelectionType::paragraph:
      return QStringLiteral("SelectionType.paragraph");
  }
  // The switch has no default, so the compiler can warn about an enumerator left out; a value
  // outside the enum gives a null string.
  return {};
}

// The clock is read from settings_, since the parameter has been moved from; this relies on
// settings_ being declared before recognizer_.
DocumentPointerInteractor::DocumentPointerInteractor(DocumentPointerSettings settings, const Logger& log, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), log_(log), recognizer_(settings_.clock) {
  recognizer_.onTapUp = [this](const TapUpDetails& d) { onTapUp(d.globalPosition); };
  recognizer_.onDoubleTapDown = [this](const TapDownDetails& d) { onDoubleTapDown(d.globalPosition); };
  recognizer_.onDoubleTap = [this] { onDoubleTap(); };
  recognizer_.onTripleTapDown = [this](const TapDownDetails& d) { onTripleTapDown(d.globalPosition); };
  recognizer_.onTripleTap = [this] { onTripleTap(); };
  // A scroll moves the content under a still pointer, so the drag's end and the cursor may now
  // belong to another position.
  if (settings_.autoScroll) {
    autoScrollListener_ = settings_.autoScroll->addListener([this] {
      updateDragSelection();
      updateCursor(lastHover_);
    });
  }
  for (const ContentTapDelegatePtr& delegate : settings_.contentTapDelegates) {
    if (!delegate) continue;
    delegateListeners_.emplace_back(delegate, delegate->addListener([this] { updateCursor(lastHover_); }));
  }
}

// The listeners capture this and must go with it. The derived part is already destroyed and
// updateDragSelection is pure virtual here, so the scroll listener is removed before
// auto-scrolling is turned off. A drag cut short this way gets no onPanEnd.
DocumentPointerInteractor::~DocumentPointerInteractor() {
  for (auto& [delegate, handle] : delegateListeners_) delegate->removeListener(handle);
  if (settings_.autoScroll) {
    settings_.autoScroll->removeListener(autoScrollListener_);
    if (isDragging()) settings_.autoScroll->disableAutoScrolling();
  }
  if (widget_) widget_->removeEventFilter(this);
}

// Null only detaches from the current widget. Without mouse tracking Qt sends moves only while a
// button is held, and hover would not work.
void DocumentPointerInteractor::attachTo(QWidget* widget) {
  if (widget_) widget_->removeEventFilter(this);
  widget_ = widget;
  if (!widget_) return;
  widget_->setMouseTracking(true);
  widget_->setCursor(cursor_);
  widget_->installEventFilter(this);
}

bool DocumentPointerInteractor::eventFilter(QObject* watched, QEvent* event) {
  if (watched != widget_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::Leave:
    case QEvent::Hide:
    case QEvent::UngrabMouse: {
      bool taken = false;
      // The result comes back through a captured local, so an override of runPointerEvent must run
      // the handler before it returns.
      runPointerEvent([&] { taken = filterPointerEvent(event); });
      return taken;
    }
    default:
      return false;
  }
}

bool DocumentPointerInteractor::filterPointerEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      // Qt's own double click follows the system's time: it is one more press here.
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      // This takes the widget's own coordinates, unlike the calls below. A press taken here leaves
      // pressAt_ unset, so the moves after it count as hovers and its release passes on to the
      // widget.
      if (settings_.contentPress && settings_.contentPress(mouse->position())) return true;
      press(mouse->globalPosition(), mouse->buttons(), mouse->modifiers());
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (pressAt_) {
        move(mouse->globalPosition(), mouse->buttons(), mouse->modifiers());
      } else {
        hover(mouse->globalPosition());
      }
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !pressAt_) return false;
      release(mouse->globalPosition(), mouse->modifiers());
      return true;
    }
    case QEvent::Leave:
      leave();
      return false;
    case QEvent::Hide:
    case QEvent::UngrabMouse:
      // Once the widget is hidden or loses the mouse the release may never arrive, so the gesture
      // ends now. After an ordinary release pressAt_ is empty and nothing is cancelled.
      if (pressAt_) cancel();
      return false;
    default:
      return false;
  }
}

void DocumentPointerInteractor::press(const QPointF& global, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  modifiers_ = modifiers;
  // Secondary and middle presses do nothing here.
  if (!(buttons & Qt::LeftButton)) return;
  pressAt_ = global;
  panning_ = false;
  recognizer_.addPointer(global, global, buttons);
}

void DocumentPointerInteractor::move(const QPointF& global, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  modifiers_ = modifiers;
  if (!pressAt_ || !(buttons & Qt::LeftButton)) return;
  if (!panning_) {
    // A press at (10, 10) moved to (11, 11) is 1.41 away and stays a tap, as does a distance of
    // exactly 2; (12, 11) is 2.24 away and starts a drag. Later moves skip this test, so coming
    // back does not undo the drag.
    if (QLineF(*pressAt_, global).length() <= kDragStartDistance) {
      recognizer_.handleMove(global);
      return;
    }
    // The drag wins over the taps from here on.
    panning_ = true;
    recognizer_.rejectGesture();
    // The drag is anchored at the press, not at the current point. The same move then reaches
    // onPanUpdate, which supplies the first drag end.
    onPanStart(*pressAt_);
  }
  onPanUpdate(global);
}

void DocumentPointerInteractor::release(const QPointF& global, Qt::KeyboardModifiers modifiers) {
  modifiers_ = modifiers;
  if (!pressAt_) return;
  // Cleared before the handlers run, so a Hide they cause finds no press to cancel.
  pressAt_.reset();
  if (panning_) {
    panning_ = false;
    log(Level::INFO, [] { return QStringLiteral("Pan end on document, device: mouse"); });
    onPanEnd();
    return;
  }
  recognizer_.handleRelease(global, global);
}

// A cancelled drag ends through onPanEnd just as a released one does; nothing here restores the
// earlier selection.
void DocumentPointerInteractor::cancel() {
  pressAt_.reset();
  if (panning_) {
    panning_ = false;
    log(Level::INFO, [] { return QStringLiteral("Pan cancel on document"); });
    onPanEnd();
    return;
  }
  recognizer_.handleCancel();
}

void DocumentPointerInteractor::hover(const QPointF& global) {
  lastHover_ = global;
  updateCursor(global);
}

// With no hover point, later scroll and delegate notices leave the cursor alone.
void DocumentPointerInteractor::leave() { lastHover_.reset(); }

void DocumentPointerInteractor::onDoubleTap() {
  log(Level::INFO, [] { return QStringLiteral("Double tap up on document"); });
  selectionType_ = SelectionType::position;
}

void DocumentPointerInteractor::onTripleTap() {
  log(Level::INFO, [] { return QStringLiteral("Triple tap up on document"); });
  selectionType_ = SelectionType::position;
}

// dragEnd_ stays empty until onPanUpdate, so a scroll notice in between gets no region from
// dragInLayout.
void DocumentPointerInteractor::startDrag(const QPointF& global) {
  log(Level::INFO, [&] {
    return QStringLiteral("Pan start on document, global offset: ") + pointText(global) + QStringLiteral(", device: mouse");
  });
  dragStart_ = global;
  if (settings_.autoScroll) settings_.autoScroll->enableAutoScrolling();
}

void DocumentPointerInteractor::onPanUpdate(const QPointF& global) {
  log(Level::FINE, [&] {
    return QStringLiteral("Pan update on document, global offset: ") + pointText(global) + QStringLiteral(", device: mouse");
  });
  // Stored first, because updateDragSelection takes no argument and dragInLayout reads the end
  // from here.
  dragEnd_ = global;
  updateDragSelection();
  if (settings_.autoScroll) settings_.autoScroll->setGlobalAutoScrollRegion(QRectF(global, QSizeF(1, 1)));
}

// An override has to call this, or isDragging stays true. The ends are cleared before
// auto-scrolling stops, so a notice from the controller finds no drag.
void DocumentPointerInteractor::onPanEnd() {
  dragStart_.reset();
  dragEnd_.reset();
  expandDuringDrag_ = false;
  selectionType_ = SelectionType::position;
  if (settings_.autoScroll) settings_.autoScroll->disableAutoScrolling();
}

std::optional<std::pair<QPointF, QPointF>> DocumentPointerInteractor::dragInLayout(const DocumentLayout& layout) const {
  if (!dragStart_ || !dragEnd_) return std::nullopt;
  const double delta = settings_.autoScroll ? settings_.autoScroll->deltaWhileAutoScrolling() : 0;
  // Say the press was on document y 100 and the view has scrolled down by 30: the same global
  // point now maps to 130, and a delta of -30 brings the start back to 100. The end gets no delta,
  // as it belongs under the pointer.
  const QPointF start = layout.getDocumentOffsetFromAncestorOffset(*dragStart_) + QPointF(0, delta);
  const QPointF end = layout.getDocumentOffsetFromAncestorOffset(*dragEnd_);
  log(Level::FINEST, [&] {
    return QStringLiteral("Updating drag selection:\n - drag start in doc: ") + pointText(start) +
           QStringLiteral("\n - drag end in doc: ") + pointText(end);
  });
  return std::make_pair(start, end);
}

DocumentLayout* DocumentPointerInteractor::layout() const {
  return settings_.documentLayoutResolver ? settings_.documentLayoutResolver() : nullptr;
}

void DocumentPointerInteractor::requestFocus() {
  if (settings_.requestFocus) settings_.requestFocus();
}

void DocumentPointerInteractor::log(Level level, const std::function<QString()>& message) const {
  // The text is built only when the level is on, which matters for messages sent at every mouse
  // move.
  if (log_.isLoggable(level)) log_.log(level, message());
}

QString DocumentPointerInteractor::pointText(const QPointF& p) { return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y()); }

// The first delegate that wants a cursor wins; with no layout, position or taker it is the text
// beam. The shape is remembered even without a widget, and attachTo applies it.
void DocumentPointerInteractor::updateCursor(const std::optional<QPointF>& global) {
  if (!global) return;
  Qt::CursorShape shape = Qt::IBeamCursor;
  if (DocumentLayout* current = layout()) {
    const QPointF offset = current->getDocumentOffsetFromAncestorOffset(*global);
    if (const std::optional<DocumentPosition> position = current->getDocumentPositionNearestToOffset(offset)) {
      for (const ContentTapDelegatePtr& delegate : settings_.contentTapDelegates) {
        if (const std::optional<Qt::CursorShape> wanted = delegate->mouseCursorForContentHover(*position)) {
          shape = *wanted;
          break;
        }
      }
    }
  }
  if (shape == cursor_) return;
  cursor_ = shape;
  if (widget_) widget_->setCursor(cursor_);
}

void DocumentPointerInteractor::ensureExtentVisible(const std::optional<DocumentSelection>& selection) const {
  log(Level::FINER, [] { return QStringLiteral("Ensuring selection extent is visible because the doc selection changed"); });
  DocumentLayout* current = layout();
  if (!selection || !current || !settings_.autoScroll) return;
  const std::optional<QRectF> rect = current->getRectForPosition(selection->extent());
  if (!rect) {
    log(Level::WARNING, [&] {
      return QStringLiteral("Tried to ensure that position ") + selection->extent().toString() +
             QStringLiteral(" is visible on screen but no bounding box was returned for that position.");
    });
    return;
  }
  // Only the corner is mapped and the size is carried over, so the layout may be shifted against
  // the screen but not scaled.
  const QPointF globalTopLeft = current->getGlobalOffsetFromDocumentOffset(rect->topLeft());
  settings_.autoScroll->ensureGlobalRectIsVisible(QRectF(globalTopLeft, rect->size()));
}

}  // namespace tellwick::editor
