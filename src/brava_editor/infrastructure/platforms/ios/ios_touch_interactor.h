#pragma once

// Touch editing of a document, iOS style: a tap lands on a word's edge, a
// tap on the caret or inside a selection toggles the bubble toolbar, a
// 500 ms press selects by whole words with the magnifier, the selection's
// ends drag from their hit areas, and a two-finger drag moves the floating
// cursor. Every other drag scrolls. It changes the selection through the
// editor and the controls through their controller, and never draws.

#include "brava_editor/core/document_selection.h"
#include "brava_editor/infrastructure/drag_handle_auto_scroller.h"
#include "brava_editor/infrastructure/magnifiers.h"
#include "brava_editor/infrastructure/platforms/ios/ios_long_press_selection.h"
#include "brava_editor/infrastructure/touch_gesture_arena.h"
#include "brava_editor/views/content_tap_delegate.h"
#include "brava_editor/views/document_ime_input_client.h"
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"

#include <QObject>
#include <QRectF>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace tellwick::editor {

class BravaEditorIosControlsController;
class DocumentLayout;
class DocumentScrollable;
class Editor;
class MutableDocument;
template <class T>
class PausableValueNotifier;

enum class DragMode { collapsed, base, extent, longPress };

struct IosTouchInteractorSettings {
  Editor* editor = nullptr;
  MutableDocument* document = nullptr;
  std::function<DocumentLayout*()> getDocumentLayout;
  PausableValueNotifier<std::optional<DocumentSelection>>* selection = nullptr;
  bool openKeyboardOnTap = true;
  std::function<void()> openSoftwareKeyboard;
  std::function<void()> requestFocus;
  std::vector<ContentTapDelegatePtr> contentTapHandlers;
  DocumentScrollable* view = nullptr;
  ValueNotifier<DragHandleAutoScroller*>* dragHandleAutoScroller = nullptr;
  BravaEditorIosControlsController* controller = nullptr;
  GestureClock* clock = nullptr;
  // Whether the software keyboard counts as open.
  std::function<bool()> isKeyboardOpen;
  std::unique_ptr<RepeatingTimer> autoScrollTicker;
  // Where the two-finger drag's start, moves and end go first (the input
  // client); when it is none or takes nothing, straight to the controller.
  std::function<bool(const FloatingCursorPoint&)> reportFloatingCursor;
};

class IosDocumentTouchInteractor final : public QObject {
 public:
  static constexpr int kLongPressMs = 500;
  static constexpr double kHandleArea = 24;
  static constexpr double kExtentAreaBelow = 32;

  explicit IosDocumentTouchInteractor(IosTouchInteractorSettings settings, QObject* parent = nullptr);
  ~IosDocumentTouchInteractor() override;

  TapSequenceGestureRecognizer& tapRecognizer() { return tap_; }
  EagerPanGestureRecognizer& panRecognizer() { return pan_; }
  TouchGestureArena& arena() { return *arena_; }
  DragHandleAutoScroller& autoScroller() { return *autoScroller_; }
  std::optional<DragMode> dragMode() const { return dragMode_; }
  bool hasLongPressStrategy() const { return static_cast<bool>(longPress_); }
  bool isFloatingCursorDragActive() const { return floatingDrag_.has_value(); }
  void checkWindowMetrics();

  // Hit areas, in document coordinates.
  bool isOverBaseHandle(const QPointF& documentOffset) const;
  bool isOverExtentHandle(const QPointF& documentOffset) const;
  bool isOverCollapsedHandle(const QPointF& documentOffset) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onTapDown(const TapDownDetails& details);
  void onTapUp(const TapUpDetails& details);
  void onTapCancel();
  void onDoubleTapUp(const TapUpDetails& details);
  void onTripleTapUp(const TapUpDetails& details);
  void onLongPressDown();
  void onPanStart(const DragStartDetails& details);
  void onPanUpdate(const DragUpdateDetails& details);
  void onPanEnd();
  void onPanCancel();
  void onDragSelectionEnd();
  void onAutoScrollChange();
  void updateDragStartLocation(const QPointF& global);
  std::optional<QPointF> fingerDocumentPoint() const;
  void placeFocalPointNearTouchOffset();
  void ensureSelectionExtentIsVisible();
  DocumentPosition moveTapPositionToWordBoundary(const DocumentPosition& position) const;
  bool handleTwoFingers(QTouchEvent& event);
  void reportFloatingCursor(FloatingCursorDragState state, const QPointF& offset);

  void select(const DocumentSelection& selection);
  void selectPosition(const DocumentPosition& position);
  void clearSelection();
  bool selectWordAt(const DocumentPosition& position);
  bool selectBlockAt(const DocumentPosition& position);
  bool selectParagraphAt(const DocumentPosition& position);
  void cancelLongPressTimer();
  std::optional<DocumentSelection> currentSelection() const;
  DocumentLayout* layout() const;
  ScrollPosition* scrollPosition() const;
  QPointF toDocument(const QPointF& global) const;
  QPointF toViewport(const QPointF& global) const;
  QPointF documentToViewport(const QPointF& documentOffset) const;
  bool overAnyHandle(const QPointF& documentOffset) const;

  IosTouchInteractorSettings settings_;
  BravaEditorIosControlsController& controller_;
  GestureClock* clock_;
  TapSequenceGestureRecognizer tap_;
  EagerPanGestureRecognizer pan_;
  std::unique_ptr<TouchGestureArena> arena_;
  std::unique_ptr<DragHandleAutoScroller> autoScroller_;
  std::optional<QPointF> globalTapDown_;
  std::optional<QPointF> globalStartDrag_;
  std::optional<QPointF> dragStartInDoc_;
  std::optional<QPointF> dragAnchorInDoc_;
  std::optional<double> dragStartScroll_;
  std::optional<QPointF> globalDrag_;
  std::optional<QPointF> magnifierFocalPoint_;
  std::optional<DragMode> dragMode_;
  std::optional<HandleType> dragHandleType_;
  int longPressTimer_ = 0;
  std::unique_ptr<IosLongPressSelectionStrategy> longPress_;
  bool listeningToScroll_ = false;
  int scrollListener_ = 0;
  std::optional<QSize> lastViewSize_;
  std::optional<QRectF> lastKeyboard_;
  int selectionListener_ = 0;
  int cursorListener_ = 0;
  int cursorRectListener_ = 0;
  std::pair<MutableDocument*, int> documentListener_{nullptr, 0};
  // The two-finger drag that stands for the keyboard's trackpad: its two
  // fingers, where each was last seen, and where their midpoint started.
  struct FloatingDrag {
    std::array<int, 2> fingers{};
    std::array<QPointF, 2> at;
    QPointF start;
    QPointF midpoint() const { return (at[0] + at[1]) / 2; }
  };
  std::optional<FloatingDrag> floatingDrag_;
  // The drag has ended and fingers of its touch are still down (or came
  // since): they lift without starting a tap, a press or a scroll.
  std::set<int> liftingFingers_;
};

}  // namespace tellwick::editor
