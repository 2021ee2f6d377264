/*
 * Keeps two drag handles, a magnifier and a toolbar in step with the editing controller, and
 * passes handle drags on to the interactor's callbacks. Notifications from the controller and the
 * long-press notifier, drag steps and show or hide calls all lead to one rebuild, which reads the
 * whole state afresh and places the toolbar last. The widgets are made over the window, while the
 * controller and the notifier belong to others, so teardown has to allow for either having gone
 * first. A small toolbar widget with a copy button closes the file.
 */
#include "brava_editor/infrastructure/touch_controls/android_touch_editing_controls.h"

#include "brava_editor/infrastructure/gesture_loggers.h"
#include "brava_editor/infrastructure/toolbar_position_delegate.h"
#include "brava_editor/views/selection_operations.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QRegion>
#include <algorithm>
#include <cmath>

namespace tellwick::editor {

AndroidDocumentTouchEditingControls::AndroidDocumentTouchEditingControls(AndroidTouchEditingControlsSettings settings, QWidget* window)
    : QObject(window), settings_(std::move(settings)), window_(window) {
  // Scales the offsets below: at a ratio of 2 the handles' x offsets come to 32 and -33 and the
  // magnifier's y offset to -108, while the handles' y offset stays 2.
  const double dpr = ratio();
  auto makeHandle = [&](HandleType type, LeaderLink* link, const QString& name, RectAnchor leader, RectAnchor follower, QPointF offset) {
    auto* handle = new AndroidHandleFollower(type, link, window);
    handle->setObjectName(name);
    if (settings_.devicePixelRatio) handle->devicePixelRatioSource = settings_.devicePixelRatio;
    handle->setColor(settings_.handleColor);
    handle->leaderAnchor = leader;
    handle->followerAnchor = follower;
    handle->setDeviceOffset(offset);
    handle->onPanStart = [this, type](const DragStartDetails& d) { onHandlePanStart(type, d.globalPosition); };
    handle->onPanUpdate = [this](const DragUpdateDetails& d) { onHandlePanUpdate(d.globalPosition, d.delta); };
    handle->onPanEnd = [this] {
      editorGesturesLog().fine(QStringLiteral("AndroidDocumentTouchEditingControls: handle pan end"));
      onHandlePanEnd();
    };
    // A cancelled drag ends as a lifted one.
    handle->onPanCancel = [this] {
      editorGesturesLog().fine(QStringLiteral("AndroidDocumentTouchEditingControls: handle pan cancel"));
      onHandlePanEnd();
    };
    handle->bottomInset = [this] { return keyboardInset(); };
    handle->setWanted(false);
    return handle;
  };
  // Beside the drawn drop lies the 16 px touch margin: the drop's tip meets the selection's end.
  upstream_ = makeHandle(HandleType::upstream, settings_.upstreamLink, QStringLiteral("document_upstream_handle"), {0, 1}, {1, 0},
                         {kHandleOffsetX * dpr, kHandleOffsetY});
  downstream_ = makeHandle(HandleType::downstream, settings_.downstreamLink, QStringLiteral("document_downstream_handle"), {1, 1},
                           {0, 0}, {-1 - kHandleOffsetX * dpr, kHandleOffsetY});
  LeaderLink* focal = settings_.editingController ? settings_.editingController->magnifierFocalPointLink() : nullptr;
  magnifier_ = new AndroidFollowingMagnifier(focal, window, settings_.magnifierSource);
  magnifier_->setObjectName(QStringLiteral("document_magnifier"));
  if (settings_.devicePixelRatio) magnifier_->devicePixelRatioSource = settings_.devicePixelRatio;
  magnifier_->setOffsetFromFocalPoint(QPointF(0, kMagnifierOffsetY * dpr));
  magnifier_->bottomInset = [this] { return keyboardInset(); };
  magnifier_->setWanted(false);
  if (settings_.popoverToolbarBuilder) toolbar_ = settings_.popoverToolbarBuilder(window);
  if (toolbar_) {
    toolbar_->setObjectName(QStringLiteral("document_mobile_toolbar"));
    toolbar_->hide();
  }
  if (settings_.editingController) {
    // The listener holds a bare this, so it has to be removed before this object dies. The
    // lifetime token tells the destructor whether the controller is still there to remove it from.
    controllerListener_ = settings_.editingController->addListener([this] { rebuild(); });
    controllerAlive_ = settings_.editingController->lifetime();
  }
  if (settings_.longPressMagnifierGlobalOffset) {
    longPressListener_ = settings_.longPressMagnifierGlobalOffset->addListener([this] { rebuild(); });
    longPressAlive_ = settings_.longPressMagnifierGlobalOffset->lifetime();
  }
  // Nothing shows yet, as shown_ is still false: handles, magnifier and toolbar wait for
  // setShown(true).
  rebuild();
}

// An expired token covers both a controller that was never given and one already destroyed; its
// pointer is not touched then. The widgets were created over the window and not as children of
// this object, so they are deleted by hand; those the window already deleted read as null, and
// deleting null does nothing.
AndroidDocumentTouchEditingControls::~AndroidDocumentTouchEditingControls() {
  if (!controllerAlive_.expired()) settings_.editingController->removeListener(controllerListener_);
  if (!longPressAlive_.expired()) settings_.longPressMagnifierGlobalOffset->removeListener(longPressListener_);
  delete upstream_.data();
  delete downstream_.data();
  delete magnifier_.data();
  delete toolbar_.data();
}

double AndroidDocumentTouchEditingControls::keyboardInset() const {
  // A supplied source replaces the input method altogether, and a negative answer counts as 0.
  if (settings_.keyboardInset) return std::max(0.0, settings_.keyboardInset());
  QInputMethod* input = QGuiApplication::inputMethod();
  if (!window_ || !input || !input->isVisible()) return 0;
  const QRectF keyboard = input->keyboardRectangle();
  if (keyboard.isEmpty()) return 0;
  return std::max(0.0, window_->height() - double(window_->mapFromGlobal(keyboard.topLeft().toPoint()).y()));
}

double AndroidDocumentTouchEditingControls::ratio() const {
  if (settings_.devicePixelRatio) return settings_.devicePixelRatio();
  return window_ ? window_->devicePixelRatioF() : 1;
}

void AndroidDocumentTouchEditingControls::setShown(bool shown) {
  if (shown_ == shown) return;
  shown_ = shown;
  rebuild();
}

// Safe to repeat, since it derives everything from the current state. It does nothing once the
// window or one of the followers is gone, which can happen while the window is being torn down.
void AndroidDocumentTouchEditingControls::rebuild() {
  AndroidDocumentGestureEditingController* c = settings_.editingController;
  if (!c || !window_ || !upstream_ || !downstream_ || !magnifier_) return;
  // Both ends must be known: a single missing offset hides both handles. Allowing or disallowing
  // handles on the controller does not notify, so that flag takes effect at the next rebuild.
  const bool handles = shown_ && c->areHandlesAllowed() && c->upstreamHandleOffset() && c->downstreamHandleOffset();
  if (!handles) editorGesturesLog().finer(QStringLiteral("Not building overlay handles because there is no selection"));
  upstream_->setWanted(handles);
  downstream_->setWanted(handles);
  // The focal point: the long-press selection's end, else 20 px above the finger on a handle.
  const std::optional<QPointF> longPress =
      settings_.longPressMagnifierGlobalOffset ? settings_.longPressMagnifierGlobalOffset->value() : std::nullopt;
  // The long press wins over a handle drag. With neither, the link keeps its last place. For a
  // finger at y 300 on a handle the focal point is at y 280, a 1 x 1 rectangle.
  if (LeaderLink* focal = c->magnifierFocalPointLink()) {
    if (longPress) {
      focal->setLeader(QRectF(window_->mapFromGlobal(*longPress), QSizeF(1, 1)));
    } else if (draggingHandle_ && localDragPosition_) {
      focal->setLeader(QRectF(*localDragPosition_ - QPointF(0, kFingerClearance), QSizeF(1, 1)));
    }
  }
  magnifier_->setWanted(shown_ && c->shouldDisplayMagnifier());
  if (magnifier_->isWanted()) magnifier_->raise();
  placeToolbar();
}

void AndroidDocumentTouchEditingControls::placeToolbar() {
  AndroidDocumentGestureEditingController* c = settings_.editingController;
  if (!toolbar_ || !window_ || !c) return;
  // The anchors are optional and are dereferenced below, so the check that both are set has to
  // come first.
  if (!shown_ || !c->shouldDisplayToolbar() || !c->isToolbarPositioned()) {
    toolbar_->hide();
    return;
  }
  // The size decides the side, the centring and the clipping, so it must be settled before the
  // position is asked for.
  toolbar_->adjustSize();
  // The anchors are global and are mapped into the window here, which is why the delegate's own
  // offset stays zero.
  ToolbarPositionDelegate delegate{QPointF(), window_->mapFromGlobal(*c->toolbarTopAnchor()),
                                   window_->mapFromGlobal(*c->toolbarBottomAnchor())};
  // Laid out in what the software keyboard leaves of the window, and clipped above it.
  const int visibleBottom = std::max(0, window_->height() - static_cast<int>(std::ceil(keyboardInset())));
  const QPointF at = delegate.getPositionForChild(QSizeF(window_->width(), visibleBottom), toolbar_->size());
  toolbar_->move(at.toPoint());
  // Starting at or under the keyboard's edge, no row of the toolbar would be visible, so it is
  // hidden rather than given an empty mask.
  if (toolbar_->y() >= visibleBottom) {
    toolbar_->hide();
    return;
  }
  // The mask is in the toolbar's own coordinates. With 499 px visible, a toolbar 48 px high at y
  // 480 keeps its top 19 rows.
  if (toolbar_->y() + toolbar_->height() > visibleBottom) {
    toolbar_->setMask(QRegion(0, 0, toolbar_->width(), visibleBottom - toolbar_->y()));
  } else if (!toolbar_->mask().isEmpty()) {
    // A mask left from an earlier placement would go on cutting the toolbar after the keyboard has
    // gone.
    toolbar_->clearMask();
  }
  toolbar_->show();
  toolbar_->raise();
}

// The finger's place is stored and the controls rebuilt before the interactor hears of the drag,
// so the focal point is already at this handle when its callback runs.
void AndroidDocumentTouchEditingControls::onHandlePanStart(HandleType type, const QPointF& global) {
  draggingHandle_ = true;
  localDragPosition_ = window_ ? QPointF(window_->mapFromGlobal(global)) : global;
  rebuild();
  if (settings_.onHandleDragStart) settings_.onHandleDragStart(type, global);
}

// The interactor gets the global point and may move the selection first. The local position is
// advanced by the delta instead of being mapped again, and the rebuild then reads both results.
void AndroidDocumentTouchEditingControls::onHandlePanUpdate(const QPointF& global, const QPointF& delta) {
  editorGesturesLog().fine(QStringLiteral("AndroidDocumentTouchEditingControls::onHandlePanUpdate"));
  if (settings_.onHandleDragUpdate) settings_.onHandleDragUpdate(global);
  if (localDragPosition_) *localDragPosition_ += delta;
  rebuild();
}

void AndroidDocumentTouchEditingControls::onHandlePanEnd() {
  // Told once, whether the drag was lifted or cancelled.
  if (!draggingHandle_) return;
  editorGesturesLog().fine(QStringLiteral("AndroidDocumentTouchEditingControls::onHandlePanEnd"));
  // The drag state is cleared before the callback, so the interactor already sees
  // isDraggingHandle() as false, and a further end call from within it returns early.
  draggingHandle_ = false;
  localDragPosition_.reset();
  rebuild();
  if (settings_.onHandleDragEnd) settings_.onHandleDragEnd();
}

// The document, selection and controller are kept by reference and must outlive this widget.
DefaultAndroidReaderToolbar::DefaultAndroidReaderToolbar(const MutableDocument& document,
                                                         PausableValueNotifier<std::optional<DocumentSelection>>& selection,
                                                         GestureEditingController& controller, QWidget* parent)
    : QWidget(parent), document_(document), selection_(selection), controller_(controller), toolbar_(new AndroidPopoverToolbar(this)) {
  // Tapping the toolbar must not take the keyboard focus from the widget that has it.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* button = new ToolbarTextButton(QStringLiteral("Copy"), 14.5, 14.5, toolbar_);
  connect(button, &QAbstractButton::clicked, this, [this] { copy(); });
  toolbar_->setButtons({button});
  resize(toolbar_->size());
}

// The toolbar is hidden before the selection is looked at, so it closes even when there is nothing
// to copy; the clipboard is then left as it was.
void DefaultAndroidReaderToolbar::copy() {
  controller_.hideToolbar();
  const std::optional<DocumentSelection>& selection = selection_.value();
  if (!selection) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    clipboard->setText(SelectionOperations::textInSelection(document_, *selection), QClipboard::Clipboard);
  }
}

}  // namespace tellwick::editor
