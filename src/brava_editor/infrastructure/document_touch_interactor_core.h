#pragma once

// What the touch interactors of the document views share, whichever the
// profile and whether the document is edited or only read: the tap and pan
// recognizers in their arena over the view's viewport, the 500 ms hold, the
// drag's bookkeeping (where it began on the screen and in the document, the
// point it moves and how far the document scrolled since), the auto-scroller,
// the selection requests, the content tap handlers, and the listeners to the
// selection, the document, the scroll position and the viewport. Each
// interactor answers the gestures as its profile and its view say.

#include "brava_editor/core/document_selection.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/infrastructure/drag_handle_auto_scroller.h"
#include "brava_editor/infrastructure/haptic_feedback.h"
#include "brava_editor/infrastructure/magnifiers.h"
#include "brava_editor/infrastructure/platforms/ios/ios_long_press_selection.h"
#include "brava_editor/infrastructure/touch_gesture_arena.h"
#include "brava_editor/views/content_tap_delegate.h"
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"

#include <QObject>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTouchEvent;

namespace tellwick::editor {

class DocumentLayout;
class DocumentScrollable;
class LeaderLink;
class MutableDocument;
template <class T>
class PausableValueNotifier;

struct DocumentTouchCoreSettings {
  Editor* editor = nullptr;
  MutableDocument* document = nullptr;
  std::function<DocumentLayout*()> getDocumentLayout;
  PausableValueNotifier<std::optional<DocumentSelection>>* selection = nullptr;
  // Offered each tap first, in order (the link handler among them).
  std::vector<ContentTapDelegatePtr> contentTapHandlers;
  std::function<void()> requestFocus;
  // Its viewport takes the touches; its scroll position is the one moved.
  DocumentScrollable* view = nullptr;
  // Holds the auto-scroller while the interactor lives; may be none.
  ValueNotifier<DragHandleAutoScroller*>* dragHandleAutoScroller = nullptr;
  GestureClock* clock = nullptr;
  HapticFeedback* haptics = nullptr;
  std::unique_ptr<RepeatingTimer> autoScrollTicker;
};

// When a double or triple tap counts: at its last down or at its last up.
enum class MultiTapMoment { down, up };

class DocumentTouchInteractorCore : public QObject {
 public:
  static constexpr int kLongPressMs = 500;

  TapSequenceGestureRecognizer& tapRecognizer() { return tap_; }
  EagerPanGestureRecognizer& panRecognizer() { return pan_; }
  TouchGestureArena& arena() { return *arena_; }
  DragHandleAutoScroller& autoScroller() { return *autoScroller_; }

 protected:
  DocumentTouchInteractorCore(DocumentTouchCoreSettings settings, MultiTapMoment multiTaps, QObject* parent);
  ~DocumentTouchInteractorCore() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // The gestures, as the recognizers report them.
  virtual void onTapDown(const TapDownDetails&) {}
  virtual void onTapUp(const TapUpDetails&) {}
  virtual void onTapCancel() { cancelLongPressTimer(); }
  virtual void onMultiTap(const QPointF& global, bool triple) = 0;
  virtual void onLongPressDown() {}
  virtual bool canAcceptPan() const = 0;
  virtual void onPanStart(const DragStartDetails&) {}
  virtual void onPanUpdate(const DragUpdateDetails&) {}
  virtual void onPanEnd() {}
  virtual void onPanCancel() { onPanEnd(); }
  // What happened around the gestures.
  virtual void onSelectionChange() {}
  virtual void onDocumentChange() {}
  virtual void onScrollChange() {}
  virtual void onViewportResize() {}
  // A touch event on the viewport before the arena has it; true takes it.
  virtual bool onViewportTouch(QTouchEvent&) { return false; }
  // The scroll position the arena stops at a touch down and pans.
  virtual ScrollPosition* positionForArena() { return scrollPosition(); }
  // The height the auto-scroller keeps the dragged end within.
  virtual double visibleViewportHeight() const;

  // Where the finger went down, until the gesture takes it as a drag or lifts.
  std::optional<QPointF> globalTapDown_;

  const DocumentTouchCoreSettings& core() const { return core_; }
  Editor& editor() const { return *core_.editor; }
  MutableDocument* document() const { return core_.document; }
  DocumentLayout* layout() const;
  ScrollPosition* scrollPosition() const;
  std::optional<DocumentSelection> currentSelection() const;
  QWidget* viewport() const;
  QPointF toDocument(const QPointF& global) const;
  QPointF toViewport(const QPointF& global) const;
  QPointF documentToViewport(const QPointF& documentOffset) const;
  std::optional<DocumentPosition> nearest(const QPointF& documentOffset) const;
  HapticFeedback& haptics() const;
  void requestFocus() const;
  GestureClock& clock() const { return *clock_; }

  // The hold: onLongPressDown 500 ms after the start, unless cancelled first.
  void startLongPressTimer();
  void cancelLongPressTimer();
  // A touch stops a fling where it is; true when the document was moving.
  bool stopFling();

  // Whether a content tap handler took the tap (single, double or triple).
  bool offerTap(int taps, const DocumentLayout& layout, const QPointF& documentOffset) const;
  // The component at `position` draws a selection.
  bool isVisuallySelectable(const DocumentPosition& position) const;
  std::optional<DocumentSelection> wordAt(const DocumentPosition& position) const;
  std::optional<DocumentSelection> paragraphAt(const DocumentPosition& position) const;
  // Whether the caret stands at `position` (a collapsed selection there).
  bool isCaretAt(const DocumentPosition& position) const;

  // Selection requests, tagged as the writer's touch; the editors clear the composing region too.
  void requestSelection(const std::optional<DocumentSelection>& selection, SelectionChangeType type, bool clearComposing);
  void requestClearSelection(bool clearComposing);

  // The drag: begun at `global` moving `anchor` (a handle's end; none: the
  // finger's own document point), moved to the finger's last point.
  void beginDrag(const QPointF& global, std::optional<QPointF> anchor = std::nullopt);
  void moveDrag(const QPointF& global) { globalDrag_ = global; }
  void endDrag();
  bool isDragBegun() const { return dragStartInDoc_.has_value(); }
  const std::optional<QPointF>& dragStartInDocument() const { return dragStartInDoc_; }
  const std::optional<QPointF>& globalDrag() const { return globalDrag_; }
  // The anchor moved as the finger has, and by the scrolling since the start.
  std::optional<QPointF> draggedPoint(bool withScroll = true) const;

  // The centre of the caret at `position`, on the screen and in the window the controls stand on.
  std::optional<QPointF> caretCentreGlobal(const DocumentPosition& position) const;
  std::optional<QPointF> caretCentreInWindow(const DocumentPosition& position) const;
  // `link` led from the centre of the caret at `position`; false when it has no place.
  bool lead(LeaderLink& link, const DocumentPosition& position) const;
  // The selection's moving end back into view: its bottom downstream, its top upstream.
  void revealSelectionExtent(bool collapsedIsDownstream);

  // The hit areas of an iOS selection's ends, in document coordinates.
  bool isOverSelectionBase(const QPointF& documentOffset, double reach) const;
  bool isOverSelectionExtent(const QPointF& documentOffset, double reach, double below) const;

  // The window metrics (the viewport's size, a software keyboard): `changed`
  // on the next frame after each change but the first.
  void watchWindowMetrics(std::function<QRectF()> keyboardRectangle, std::function<void()> changed);
  void checkWindowMetrics();

 private:
  DocumentTouchCoreSettings core_;
  GestureClock* clock_;
  TapSequenceGestureRecognizer tap_;
  EagerPanGestureRecognizer pan_;
  std::unique_ptr<TouchGestureArena> arena_;
  std::unique_ptr<DragHandleAutoScroller> autoScroller_;
  int longPressTimer_ = 0;
  std::optional<QPointF> globalStartDrag_;
  std::optional<QPointF> dragStartInDoc_;
  std::optional<QPointF> dragAnchor_;
  std::optional<double> dragStartScroll_;
  std::optional<QPointF> globalDrag_;
  int selectionListener_ = 0;
  std::pair<MutableDocument*, int> documentListener_{nullptr, 0};
  ScrollPosition* listenedPosition_ = nullptr;
  int positionListener_ = 0;
  std::weak_ptr<const bool> positionAlive_;
  std::function<QRectF()> keyboardRectangle_;
  std::function<void()> metricsChanged_;
  std::optional<QSize> lastViewSize_;
  std::optional<QRectF> lastKeyboard_;
};

enum class DragMode { collapsed, base, extent, longPress };

// The iOS selection, the editor's and the reader's alike: a 500 ms hold
// selects by whole words as a drag goes on, a drag from a selection end (in
// the editor also from the caret) moves that end, the document scrolls near
// the viewport's edges and re-selects under the finger as it does, and the
// magnifier follows the touch. A double tap selects the word, a triple tap
// the paragraph; the bubble shows over an expanded selection.
class IosSelectionTouchCore : public DocumentTouchInteractorCore {
 public:
  static constexpr double kHandleArea = 24;
  static constexpr double kExtentAreaBelow = 32;

  std::optional<DragMode> dragMode() const { return dragMode_; }
  bool hasLongPressStrategy() const { return static_cast<bool>(longPress_); }
  bool isLongPressing() const { return static_cast<bool>(longPress_); }
  // Hit areas, in document coordinates; false without a selection.
  bool isOverBaseHandle(const QPointF& documentOffset) const { return isOverSelectionBase(documentOffset, kHandleArea); }
  bool isOverExtentHandle(const QPointF& documentOffset) const {
    return isOverSelectionExtent(documentOffset, kHandleArea, kExtentAreaBelow);
  }

 protected:
  // The controls' state the gestures change: the bubble, the lens and the lens's focal point.
  struct Controls {
    ValueNotifier<bool>* shouldShowToolbar = nullptr;
    ValueNotifier<bool>* shouldShowMagnifier = nullptr;
    LeaderLink* magnifierFocalPoint = nullptr;
  };
  // `caretless`: the reader's, where no collapsed selection outlives a gesture.
  IosSelectionTouchCore(DocumentTouchCoreSettings settings, Controls controls, bool caretless, QObject* parent);

  // A selection of the gesture's, as the view takes one.
  virtual void select(const DocumentSelection& selection) = 0;
  // A block's whole selection (a double tap on an image or a rule).
  virtual void selectBlock(const DocumentSelection& selection) { select(selection); }
  virtual void placeCaret(const DocumentPosition&) {}
  virtual bool isOverCollapsedHandle(const QPointF&) const { return false; }
  // The dragged end moved (the editor marks the active handle).
  virtual void onHandleMoved(HandleType) {}
  bool isOverAnyHandle(const QPointF& documentOffset) const {
    return isOverBaseHandle(documentOffset) || isOverExtentHandle(documentOffset) || isOverCollapsedHandle(documentOffset);
  }

  void onMultiTap(const QPointF& global, bool triple) override;
  void onScrollChange() override;
  // The hold's word under the touch down; false when it took none.
  bool startLongPress();
  // The drag's mode from where it starts; false when it moves no selection.
  bool beginSelectionDrag(const QPointF& global);
  // The dragged end or the hold's words follow the finger; false without a drag.
  bool updateSelectionDrag(const QPointF& global);
  void endSelectionDrag();
  void placeFocalPointNearTouch();
  void showToolbar(bool shown);
  void toggleToolbar();
  void showMagnifier(bool shown);
  // The bubble over an expanded selection, none over a caret or nothing.
  void showToolbarForSelection();

  std::unique_ptr<IosLongPressSelectionStrategy> longPress_;
  std::optional<DragMode> dragMode_;
  std::optional<HandleType> dragHandleType_;

 private:
  Controls controls_;
  bool caretless_;
  bool dragScrolls_ = false;
  bool focalPointPlaced_ = false;
};

}  // namespace tellwick::editor
