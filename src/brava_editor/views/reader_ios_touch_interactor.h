#pragma once

// Touch selection of a read-only document, iOS style. No caret and no
// handles drawn: a tap toggles the toolbar on a selection end or inside the
// selection and clears it elsewhere; double and triple taps select a word
// and a paragraph; a 500 ms hold selects by words as a drag goes on; a drag
// that starts on a selection end moves it. A touch while the document is
// scrolling only stops the scrolling. Every change is one selection request;
// the toolbar and the magnifier change through the reader's iOS controller.

#include "brava_editor/core/document_selection.h"
#include "brava_editor/infrastructure/drag_handle_auto_scroller.h"
#include "brava_editor/infrastructure/magnifiers.h"
#include "brava_editor/infrastructure/platforms/ios/ios_long_press_selection.h"
#include "brava_editor/infrastructure/touch_gesture_arena.h"
#include "brava_editor/views/content_tap_delegate.h"
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace tellwick::editor {

class BravaReaderIosControlsController;
class DocumentLayout;
class DocumentScrollable;
class Editor;
class MutableDocument;
template <class T>
class PausableValueNotifier;

struct ReaderIosTouchSettings {
  Editor* editor = nullptr;
  MutableDocument* document = nullptr;
  std::function<DocumentLayout*()> getDocumentLayout;
  PausableValueNotifier<std::optional<DocumentSelection>>* selection = nullptr;
  // Offered taps first: the link handler.
  ContentTapDelegatePtr contentTapHandler;
  std::function<void()> requestFocus;
  DocumentScrollable* view = nullptr;
  BravaReaderIosControlsController* controller = nullptr;
  GestureClock* clock = nullptr;
  std::unique_ptr<RepeatingTimer> autoScrollTicker;
};

class BravaReaderIosDocumentTouchInteractor final : public QObject {
 public:
  static constexpr int kLongPressMs = 500;
  static constexpr double kHandleReach = 24;
  static constexpr double kExtentReachBelow = 32;
  enum class ReaderDragMode { base, extent, longPress };

  explicit BravaReaderIosDocumentTouchInteractor(ReaderIosTouchSettings settings, QObject* parent = nullptr);
  ~BravaReaderIosDocumentTouchInteractor() override;

  TapSequenceGestureRecognizer& tapRecognizer() { return tap_; }
  EagerPanGestureRecognizer& panRecognizer() { return pan_; }
  TouchGestureArena& arena() { return *arena_; }
  bool isLongPressing() const { return static_cast<bool>(longPress_); }
  std::optional<ReaderDragMode> dragMode() const { return dragMode_; }
  // In document coordinates; false without a selection.
  bool isOverBaseHandle(const QPointF& documentOffset) const;
  bool isOverExtentHandle(const QPointF& documentOffset) const;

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
  void onDragSelectionEnd();
  void updateDragSelection();
  void placeFocalPointNearTouch();
  void ensureSelectionExtentIsVisible();
  void setSelection(const DocumentSelection& selection);
  void clearSelection();
  void cancelLongPressTimer();
  bool isOverAHandle(const QPointF& global) const;
  QPointF draggedPoint() const;
  std::optional<DocumentPosition> nearest(const QPointF& documentOffset) const;
  std::optional<DocumentSelection> currentSelection() const;
  DocumentLayout* layout() const;
  ScrollPosition* scrollPosition() const;
  QPointF toDocument(const QPointF& global) const;
  QPointF toViewport(const QPointF& global) const;

  ReaderIosTouchSettings settings_;
  BravaReaderIosControlsController& controller_;
  GestureClock* clock_;
  TapSequenceGestureRecognizer tap_;
  EagerPanGestureRecognizer pan_;
  std::unique_ptr<TouchGestureArena> arena_;
  std::unique_ptr<DragHandleAutoScroller> autoScroller_;
  std::optional<QPointF> globalTapDown_;
  int longPressTimer_ = 0;
  std::unique_ptr<IosLongPressSelectionStrategy> longPress_;
  std::optional<ReaderDragMode> dragMode_;
  std::optional<HandleType> dragHandleType_;
  std::optional<QPointF> globalStartDrag_;
  std::optional<QPointF> dragStartInDoc_;
  std::optional<QPointF> startDragPosition_;
  std::optional<double> dragStartScroll_;
  std::optional<QPointF> globalDrag_;
  std::optional<QPointF> dragEndInInteractor_;
  std::optional<QPointF> magnifierFocalPoint_;
  ScrollPosition* listenedPosition_ = nullptr;
  int positionListener_ = 0;
  std::weak_ptr<const bool> positionAlive_;
  bool dragScroll_ = false;
  bool scrollingWhenAsked_ = false;
  int selectionListener_ = 0;
  std::pair<MutableDocument*, int> documentListener_{nullptr, 0};
};

}  // namespace tellwick::editor
