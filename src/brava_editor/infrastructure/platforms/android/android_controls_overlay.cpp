/*
 * Puts the Android editing controls on the window as child widgets and turns drags of the handles
 * into selection changes. The controller's flags and the selection lead to refreshVisibility,
 * which shows, hides or fades the controls. A handle's drag runs through onHandlePanStart,
 * onHandlePanUpdate and onHandlePanEnd; the start must accept the drag, or the later steps do
 * nothing. During a drag one global focal point is shared by the magnifier and the scroll
 * handling, while a strategy object works out the selection. The toolbar widget at the end offers
 * actions that fit the current selection.
 */
#include "brava_editor/infrastructure/platforms/android/android_controls_overlay.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/default_editor/common_editor_operations.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

namespace tellwick::editor {

AndroidHandleFollower::AndroidHandleFollower(HandleType type, LeaderLink* link, QWidget* window)
    : LinkFollower(nullptr, window), type_(type) {
  resize(AndroidSelectionHandle::kPadSide * 2 + 20, 20 + AndroidSelectionHandle::kPadBottom);
  setAttribute(Qt::WA_AcceptTouchEvents);
  setAccessibleName(type == HandleType::collapsed  ? QStringLiteral("Caret handle")
                    : type == HandleType::upstream ? QStringLiteral("Selection start handle")
                                                   : QStringLiteral("Selection end handle"));
  pan_.dragStartBehavior = DragStartBehavior::down;
  pan_.onStart = [this](const DragStartDetails& d) {
    // Remembered so that onCancel can tell a tap from a broken-off drag.
    dragged_ = true;
    if (onPanStart) onPanStart(d);
  };
  pan_.onUpdate = [this](const DragUpdateDetails& d) {
    if (onPanUpdate) onPanUpdate(d);
  };
  pan_.onEnd = [this](const DragEndDetails&) {
    if (onPanEnd) onPanEnd();
  };
  // A press that never became a drag.
  pan_.onCancel = [this] {
    if (!dragged_ && onTap) onTap();
    if (dragged_ && onPanCancel) onPanCancel();
  };
  // The base was given no link; it gets one here, once the size and the callbacks are in place.
  setLink(link);
}

void AndroidHandleFollower::setColor(const QColor& color) {
  color_ = color;
  update();
}

void AndroidHandleFollower::setOpacity(double opacity) {
  opacity_ = opacity;
  // A handle faded out takes no presses.
  setAttribute(Qt::WA_TransparentForMouseEvents, opacity <= 0);
  update();
}

void AndroidHandleFollower::handlePointer(const PointerEvent& event) {
  if (event.kind == PointerEventKind::down) {
    // Reset before the recognizer sees the press, so a later cancel is judged by this press alone.
    dragged_ = false;
    pan_.addPointer(event);
  } else {
    pan_.handleEvent(event);
  }
}

bool AndroidHandleFollower::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
      for (PointerEvent pointer : pointerEventsFromTouch(*static_cast<QTouchEvent*>(event))) {
        // The screen's coordinates: the handle moves under the finger.
        pointer.position = pointer.globalPosition;
        handlePointer(pointer);
      }
      // Qt sends the rest of a touch sequence to a widget that accepts its start, and makes no
      // mouse events from an accepted touch, so one press is not handled twice.
      event->accept();
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      if (auto pointer = pointerEventFromMouse(*static_cast<QMouseEvent*>(event))) {
        // Global for the same reason as with touch: measured within the handle, a move would
        // shrink as the handle follows the pointer.
        pointer->position = pointer->globalPosition;
        handlePointer(*pointer);
        event->accept();
        return true;
      }
      break;
    default:
      break;
  }
  return LinkFollower::event(event);
}

void AndroidHandleFollower::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(opacity_);
  painter.translate(paintOffset());
  painter.fillPath(AndroidSelectionHandle::shape(type_), color_);
}

// Creates the controls first and registers the listeners after them, since refreshVisibility needs
// the four followers. The window becomes the parent of this object and of the controls.
BravaEditorAndroidControlsOverlayManager::BravaEditorAndroidControlsOverlayManager(
    BravaEditorAndroidControlsController& controller, AndroidControlsOverlaySettings settings, QWidget* window)
    : QObject(window), controller_(controller), settings_(std::move(settings)), window_(window) {
  auto ticker = [this]() -> std::unique_ptr<RepeatingTimer> {
    return settings_.tickerFactory ? settings_.tickerFactory() : nullptr;
  };
  // The fixed offsets below are scaled by this ratio as it is at construction.
  const double dpr = ratio();
  magnifier_ = new AndroidFollowingMagnifier(&controller_.magnifierFocalPoint, window, settings_.magnifierSource);
  magnifier_->setObjectName(QStringLiteral("document_magnifier"));
  if (settings_.devicePixelRatio) magnifier_->devicePixelRatioSource = settings_.devicePixelRatio;
  magnifier_->setOffsetFromFocalPoint(QPointF(0, kMagnifierOffsetY * dpr));

  auto makeHandle = [&](HandleType type, LeaderLink* link, const QString& name, RectAnchor leader, RectAnchor follower,
                        QPointF offset) {
    auto* handle = new AndroidHandleFollower(type, link, window);
    handle->setObjectName(name);
    if (settings_.devicePixelRatio) handle->devicePixelRatioSource = settings_.devicePixelRatio;
    handle->setColor(settings_.handleColor);
    handle->leaderAnchor = leader;
    handle->followerAnchor = follower;
    handle->setDeviceOffset(offset * dpr);
    // The start and the end need the handle's type. An update does not, as the accepted drag has
    // stored what it moves.
    handle->onPanStart = [this, type](const DragStartDetails&) { onHandlePanStart(type); };
    handle->onPanUpdate = [this](const DragUpdateDetails& d) { onHandlePanUpdate(d); };
    handle->onPanEnd = [this, type] { onHandlePanEnd(type); };
    return handle;
  };
  // The anchors are fractions of each rectangle: the middle of the handle's top edge sits on the
  // middle of the caret's bottom edge.
  caretHandle_ = makeHandle(HandleType::collapsed, &controller_.collapsedHandleFocalPoint, QStringLiteral("document_android_caret_handle"),
                            {0.5, 1}, {0.5, 0}, {0, 0});
  caretHandle_->onTap = [this] { controller_.toggleToolbar(); };
  // The handle's top right corner meets the leader's bottom left corner, so it hangs outside the
  // selection; the downstream handle mirrors this.
  upstreamHandle_ = makeHandle(HandleType::upstream, &controller_.upstreamHandleFocalPoint, QStringLiteral("document_upstream_handle"),
                               {0, 1}, {1, 0}, {kExpandedHandleOffsetX, 0});
  downstreamHandle_ = makeHandle(HandleType::downstream, &controller_.downstreamHandleFocalPoint,
                                 QStringLiteral("document_downstream_handle"), {1, 1}, {0, 0}, {-kExpandedHandleOffsetX, 0});
  caretFade_ = std::make_unique<ClockAnimation>(kCaretHandleFadeMs, kCaretHandleFadeMs, settings_.clock, ticker());
  caretFade_->onChange = [this] {
    if (caretHandle_) caretHandle_->setOpacity(caretFade_->value());
  };
  // Starts invisible and, through setOpacity, deaf to presses until the fade brings it in.
  caretHandle_->setOpacity(0);

  if (settings_.defaultToolbarBuilder) {
    toolbar_ = settings_.defaultToolbarBuilder(window, &controller_.toolbarFocalPoint);
    if (toolbar_) {
      toolbar_->setObjectName(QStringLiteral("document_mobile_toolbar"));
      // Hidden until placeToolbar has both the flag and a leader to place it by.
      toolbar_->hide();
    }
  }
  // Keeps each notifier with its listener handle so the destructor can unregister it. The
  // notifiers must therefore outlive this manager.
  auto listen = [this](ChangeNotifier& notifier, std::function<void()> f) { listeners_.emplace_back(&notifier, notifier.addListener(std::move(f))); };
  for (ValueNotifier<bool>* flag : {&controller_.shouldShowCollapsedHandle, &controller_.shouldShowExpandedHandles,
                                    &controller_.shouldShowMagnifier, &controller_.shouldShowToolbar}) {
    listen(*flag, [this] { refreshVisibility(); });
  }
  if (settings_.selection) {
    // onSelectionChange goes first because it may switch flags. The refresh is still needed when
    // no flag changes, since the caret handle also depends on whether the selection is collapsed.
    listen(*settings_.selection, [this] {
      onSelectionChange();
      refreshVisibility();
    });
  }
  // The toolbar is moved by hand, so it has to be placed again whenever its leader changes.
  connect(&controller_.toolbarFocalPoint, &LeaderLink::changed, this, [this] { placeToolbar(); });
  refreshVisibility();
}

BravaEditorAndroidControlsOverlayManager::~BravaEditorAndroidControlsOverlayManager() {
  // The view may go in the middle of a drag, with auto-scrolling and the scroll listener still
  // active.
  if (DragHandleAutoScroller* scroller = autoScroller()) scroller->stopAutoScrollHandleMonitoring();
  if (scrollListener_ && settings_.scrollChangeSignal) settings_.scrollChangeSignal->removeListener(scrollListener_);
  for (auto& [notifier, handle] : listeners_) notifier->removeListener(handle);
  // The window outlives the editor view: no control of a gone view stays on it.
  for (QWidget* control : std::initializer_list<QWidget*>{toolbar_, magnifier_, caretHandle_, upstreamHandle_, downstreamHandle_}) {
    delete control;
  }
}

double BravaEditorAndroidControlsOverlayManager::ratio() const {
  if (settings_.devicePixelRatio) return settings_.devicePixelRatio();
  return window_ ? window_->devicePixelRatioF() : 1;
}

DragHandleAutoScroller* BravaEditorAndroidControlsOverlayManager::autoScroller() const {
  return settings_.dragHandleAutoScroller ? settings_.dragHandleAutoScroller->value() : nullptr;
}

// Brings the controls in line with the flags and the selection. The caret handle is wanted for any
// collapsed selection, and its flag drives just the fade: with a caret and the flag off it remains
// in place at opacity 0. The other controls follow their flags directly.
void BravaEditorAndroidControlsOverlayManager::refreshVisibility() {
  const std::optional<DocumentSelection> selection = settings_.selection ? settings_.selection->value() : std::nullopt;
  const bool collapsed = selection && selection->isCollapsed();
  if (!caretHandle_ || !upstreamHandle_ || !downstreamHandle_ || !magnifier_) return;
  caretHandle_->setWanted(collapsed);
  if (controller_.shouldShowCollapsedHandle.value()) {
    caretFade_->forward();
  } else {
    caretFade_->reverse();
  }
  // With no fade running, no animation step is due to set the opacity, so the resting value is
  // applied here.
  if (!caretFade_->isAnimating()) caretHandle_->setOpacity(caretFade_->value());
  upstreamHandle_->setWanted(controller_.shouldShowExpandedHandles.value());
  downstreamHandle_->setWanted(controller_.shouldShowExpandedHandles.value());
  magnifier_->setWanted(controller_.shouldShowMagnifier.value());
  placeToolbar();
}

// Places the toolbar in window coordinates, above the leader if it fits. Without the flag or a
// leader it is hidden.
void BravaEditorAndroidControlsOverlayManager::placeToolbar() {
  if (!toolbar_ || !window_) return;
  const std::optional<QRectF>& leader = controller_.toolbarFocalPoint.leader();
  if (!controller_.shouldShowToolbar.value() || !leader) {
    toolbar_->hide();
    return;
  }
  const QSizeF size = toolbar_->size();
  double y = leader->top() - kToolbarGapAbove - size.height();
  // No room above within the window: below, clear of the handles.
  if (y < 0) y = leader->bottom() + kToolbarGapBelow;
  // The inner max keeps the upper bound at 0 or more when the toolbar is larger than the window;
  // std::clamp needs its bounds in order.
  y = std::clamp(y, 0.0, std::max(0.0, window_->height() - size.height()));
  // Centred on the leader, then kept in the window: a 200 wide toolbar over a leader centred at 50
  // would start at -50 and is moved to 0.
  const double x = std::clamp(leader->center().x() - size.width() / 2, 0.0, std::max(0.0, window_->width() - size.width()));
  toolbar_->move(QPoint(qRound(x), qRound(y)));
  // The leader is passed in the toolbar's own coordinates. When the clamp has shifted the toolbar,
  // the leader's centre is no longer the toolbar's centre.
  if (auto* floating = toolbar_->findChild<AndroidTextEditingFloatingToolbar*>()) floating->followLeader(leader->translated(-x, -y));
  toolbar_->show();
  toolbar_->raise();
}

// Keeps the global point for the next horizontal step and gives the link a 1 by 1 rectangle at
// that point in window coordinates. No point clears the leader.
void BravaEditorAndroidControlsOverlayManager::setMagnifierFocalPoint(std::optional<QPointF> global) {
  magnifierFocalPointOffset_ = global;
  if (!global || !window_) {
    controller_.magnifierFocalPoint.setLeader(std::nullopt);
    return;
  }
  controller_.magnifierFocalPoint.setLeader(QRectF(window_->mapFromGlobal(*global), QSizeF(1, 1)));
}

// Accepts or ignores a drag. Setting dragHandleType_ and dragHandleGlobalOffset_ is what accepts
// it; the returns above that leave both unset.
void BravaEditorAndroidControlsOverlayManager::onHandlePanStart(HandleType type) {
  const std::optional<DocumentSelection> selection = settings_.selection ? settings_.selection->value() : std::nullopt;
  // A handle left from a selection that changed under it: the drag moves nothing.
  if (!selection || selection->isCollapsed() != (type == HandleType::collapsed)) return;
  DocumentLayout* layout = settings_.getDocumentLayout ? settings_.getDocumentLayout() : nullptr;
  if (!layout || !settings_.document) return;
  const bool downstream = selection->hasDownstreamAffinity(*settings_.document);
  dragHandleType_ = type;
  // The handle moves the end it stands at, which may be base or extent. With the base at 3 and the
  // extent at 8, the upstream handle moves the base. With the base at 8 and the extent at 3, it
  // moves the extent.
  dragHandleSelectionBound_ = (downstream && type == HandleType::upstream) || (!downstream && type != HandleType::upstream)
                                  ? SelectionBound::base
                                  : SelectionBound::extent;
  const DocumentPosition& position = *dragHandleSelectionBound_ == SelectionBound::base ? selection->base() : selection->extent();
  const std::optional<QRectF> rect = layout->getRectForPosition(position);
  // The focal point starts at the centre of the position's rectangle, not at the finger, so
  // pressing low on the handle does not make the selection jump a line. Without a rectangle it
  // starts at the document's origin.
  const QPointF global = layout->getGlobalOffsetFromDocumentOffset(rect ? rect->center() : QPointF());
  dragHandleGlobalOffset_ = global;
  setMagnifierFocalPoint(global);
  // The strategy reports new selections through updateDragHandleSelection, which filters out
  // repeats.
  strategy_ = std::make_unique<AndroidTextFieldDragHandleSelectionStrategy>(
      *settings_.document, *layout, [this](const DocumentSelection& s) { updateDragHandleSelection(s); });
  strategy_->onHandlePanStart(*selection, type);
  // Otherwise the caret handle could fade out under the finger. onHandlePanEnd starts the
  // countdown again if the selection is not expanded.
  controller_.cancelCollapsedHandleAutoHideCountdown();
  controller_.doNotBlinkCaret();
  controller_.showMagnifier();
  controller_.hideToolbar();
  if (DragHandleAutoScroller* scroller = autoScroller()) scroller->startAutoScrollHandleMonitoring();
  // Listens for the length of the drag; the check keeps a second listener from being added.
  if (settings_.scrollChangeSignal && !scrollListener_) {
    scrollListener_ = settings_.scrollChangeSignal->addListener([this] { onDocumentScroll(); });
  }
}

void BravaEditorAndroidControlsOverlayManager::onHandlePanUpdate(const DragUpdateDetails& details) {
  // An ignored drag has no focal point.
  if (!dragHandleGlobalOffset_) return;
  *dragHandleGlobalOffset_ += details.delta;
  // The focal point has already taken in the delta, which the magnifier step below reads to find
  // the line.
  if (strategy_) strategy_->onHandlePanUpdate(details);
  moveMagnifierToDragHandleOffset(details.delta.x());
}

// Finds the document position nearest to the focal point and moves the magnifier to its line. If
// there is no layout, position or rectangle, the magnifier stays where it was.
void BravaEditorAndroidControlsOverlayManager::moveMagnifierToDragHandleOffset(double dx) {
  DocumentLayout* layout = settings_.getDocumentLayout ? settings_.getDocumentLayout() : nullptr;
  if (!layout || !dragHandleGlobalOffset_) return;
  const std::optional<DocumentPosition> position =
      layout->getDocumentPositionNearestToOffset(layout->getDocumentOffsetFromAncestorOffset(*dragHandleGlobalOffset_));
  if (!position) return;
  const std::optional<QRectF> rect = layout->getRectForPosition(*position);
  if (!rect) return;
  const QPointF centre = layout->getGlobalOffsetFromDocumentOffset(rect->center());
  // Across, it follows the finger freely instead of jumping between characters: from x 120 with dx
  // 3 on a line centred at y 210 it goes to (123, 210). A scroll passes 0 and so changes just the
  // height.
  const double x = (magnifierFocalPointOffset_ ? magnifierFocalPointOffset_->x() : centre.x()) + dx;
  // Along the finger, on the line's centre.
  setMagnifierFocalPoint(QPointF(x, centre.y()));
  if (DragHandleAutoScroller* scroller = autoScroller()) {
    QWidget* viewport = settings_.viewport ? settings_.viewport() : nullptr;
    // The scroller is given the centre of the resolved position, in the viewport's coordinates if
    // there is one, not the raw finger point.
    scroller->updateAutoScrollHandleMonitoring(viewport ? viewport->mapFromGlobal(centre) : centre);
  }
}

void BravaEditorAndroidControlsOverlayManager::updateDragHandleSelection(const DocumentSelection& selection) {
  const std::optional<DocumentSelection> current = settings_.selection ? settings_.selection->value() : std::nullopt;
  // Many updates resolve to the same selection. Stopping here gives one change and one tap of
  // haptic feedback for each new selection.
  if (current == selection) return;
  if (settings_.setSelection) settings_.setSelection(selection);
  (settings_.haptics ? *settings_.haptics : HapticFeedback::platform()).lightImpact();
}

void BravaEditorAndroidControlsOverlayManager::onDocumentScroll() {
  // Scrolling moves the text under a finger that may be still, so the same global point now falls
  // on another position and both the selection and the magnifier must be worked out again.
  if (!dragHandleType_) return;
  moveSelectionToDragHandleOffset();
  moveMagnifierToDragHandleOffset(0);
}

// Resolves the focal point again and moves the dragged end to it. This goes straight to
// setSelection, so scrolling gives no haptic feedback.
void BravaEditorAndroidControlsOverlayManager::moveSelectionToDragHandleOffset() {
  DocumentLayout* layout = settings_.getDocumentLayout ? settings_.getDocumentLayout() : nullptr;
  const std::optional<DocumentSelection> selection = settings_.selection ? settings_.selection->value() : std::nullopt;
  if (!layout || !dragHandleGlobalOffset_ || !selection) return;
  const std::optional<DocumentPosition> position =
      layout->getDocumentPositionNearestToOffset(layout->getDocumentOffsetFromAncestorOffset(*dragHandleGlobalOffset_));
  if (!position) return;
  DocumentSelection next = DocumentSelection::collapsed(*position);
  if (*dragHandleType_ != HandleType::collapsed) {
    // The other end stays fixed. Dragging the extent of 3 to 10 onto 14 gives 3 to 14. Onto 1 it
    // gives 3 to 1, as the bound chosen at the start is kept even when the ends cross.
    next = *dragHandleSelectionBound_ == SelectionBound::extent ? DocumentSelection(selection->base(), *position)
                                                                : DocumentSelection(*position, selection->extent());
  }
  if (settings_.setSelection) settings_.setSelection(next);
}

// Undoes what the start set up, then picks the controls for the selection the drag has left.
void BravaEditorAndroidControlsOverlayManager::onHandlePanEnd(HandleType type) {
  // A drag that was ignored at its start has nothing to undo and must not change the controls.
  if (!dragHandleType_) return;
  strategy_.reset();
  dragHandleType_.reset();
  dragHandleGlobalOffset_.reset();
  setMagnifierFocalPoint(std::nullopt);
  controller_.blinkCaret();
  controller_.hideMagnifier();
  const std::optional<DocumentSelection> selection = settings_.selection ? settings_.selection->value() : std::nullopt;
  // An expanded handle was dragged onto the other end. onSelectionChange leaves this case alone
  // during a drag, so the swap to the caret handle happens here.
  if (selection && selection->isCollapsed() && type != HandleType::collapsed) {
    controller_.hideExpandedHandles();
    controller_.showCollapsedHandle();
  }
  if (DragHandleAutoScroller* scroller = autoScroller()) scroller->stopAutoScrollHandleMonitoring();
  if (scrollListener_ && settings_.scrollChangeSignal) {
    settings_.scrollChangeSignal->removeListener(scrollListener_);
    scrollListener_ = 0;
  }
  if (selection && !selection->isCollapsed()) {
    controller_.showToolbar();
  } else {
    // Has to come after showCollapsedHandle above, which cancels any countdown.
    controller_.startCollapsedHandleAutoHideCountdown();
  }
}

// Fits the controls to selection changes, including those made without a handle. With no selection
// the flags are left as they are.
void BravaEditorAndroidControlsOverlayManager::onSelectionChange() {
  const std::optional<DocumentSelection> selection = settings_.selection ? settings_.selection->value() : std::nullopt;
  if (!selection) return;
  // During a drag the handles must stay, as the finger may still pull the selection open again.
  // Otherwise a collapse, such as one caused by typing, puts the controls away and leaves a
  // blinking caret.
  if (selection->isCollapsed() && controller_.shouldShowExpandedHandles.value() && !dragHandleType_) {
    controller_.hideCollapsedHandle();
    controller_.hideExpandedHandles();
    controller_.hideMagnifier();
    controller_.hideToolbar();
    controller_.blinkCaret();
  } else if (!selection->isCollapsed() && controller_.shouldShowCollapsedHandle.value()) {
    // showExpandedHandles also clears this flag, but this call cancels the countdown as well.
    controller_.hideCollapsedHandle();
    controller_.showExpandedHandles();
    controller_.hideMagnifier();
  }
}

DefaultAndroidEditorToolbar::DefaultAndroidEditorToolbar(CommonEditorOperations& ops, BravaEditorAndroidControlsController& controller,
                                                         PausableValueNotifier<std::optional<DocumentSelection>>& selection,
                                                         QWidget* parent)
    : QWidget(parent), ops_(ops), controller_(controller), selection_(selection),
      toolbar_(new AndroidTextEditingFloatingToolbar({}, this)) {
  // A tap on the toolbar must not take the keyboard focus away from the editor.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  listener_ = selection_.addListener([this] { rebuild(); });
  // A weak handle that expires with the notifier. It is checked before selection_ is used later,
  // since a reference cannot tell that its object is gone.
  selectionAlive_ = selection_.lifetime();
  rebuild();
}

// The editor's composer may go before the widgets of its view.
DefaultAndroidEditorToolbar::~DefaultAndroidEditorToolbar() {
  if (!selectionAlive_.expired()) selection_.removeListener(listener_);
}

// Runs at construction and on each selection change. Cut and Copy are left unset without an
// expanded selection, while Paste and Select all are set either way.
void DefaultAndroidEditorToolbar::rebuild() {
  AndroidTextEditingFloatingToolbar::Actions actions;
  const std::optional<DocumentSelection>& selection = selection_.value();
  // Each action runs only while the view's selection lives, and Cut and Copy
  // only on an expanded one: a tap on a toolbar that outlived its moment does nothing.
  auto act = [this](std::function<void(CommonEditorOperations&)> op, bool needsExpanded, bool hides) {
    return [this, op = std::move(op), needsExpanded, hides] {
      if (selectionAlive_.expired()) return;
      // Read again at the tap, because the selection may have changed since the action was built.
      const std::optional<DocumentSelection>& now = selection_.value();
      if (needsExpanded && (!now || now->isCollapsed())) return;
      // The operation may lead to this toolbar being deleted. The guarded pointer then becomes
      // null and controller_ is not touched through a dead object.
      const QPointer<DefaultAndroidEditorToolbar> self(this);
      op(ops_);
      if (self && hides) controller_.hideToolbar();
    };
  };
  if (selection && !selection->isCollapsed()) {
    actions.onCut = act([](CommonEditorOperations& ops) { ops.cut(); }, true, true);
    actions.onCopy = act([](CommonEditorOperations& ops) { ops.copy(); }, true, true);
  }
  actions.onPaste = act([](CommonEditorOperations& ops) { ops.paste(); }, false, true);
  // Keeps the toolbar open: the new selection triggers a rebuild, which can then offer Cut and
  // Copy.
  actions.onSelectAll = act([](CommonEditorOperations& ops) { ops.selectAll(); }, false, false);
  toolbar_->setActions(std::move(actions));
  // placeToolbar measures this outer widget, so it has to take the size of the inner toolbar after
  // its actions change.
  resize(toolbar_->size());
}

}  // namespace tellwick::editor
