#pragma once

// Touch editing of a document, Android style: a tap places the caret and
// shows its handle, a drag that starts on the caret moves it with the
// magnifier, a 500 ms hold selects a word and a drag after it extends the
// selection; double and triple taps select the word and the paragraph;
// every other drag scrolls. It changes the selection through the editor
// and the controls through their controller, and never draws.

#include "brava_editor/core/document_selection.h"
#include "brava_editor/infrastructure/drag_handle_auto_scroller.h"
#include "brava_editor/infrastructure/haptic_feedback.h"
#include "brava_editor/infrastructure/platforms/android/android_long_press_selection.h"
#include "brava_editor/infrastructure/touch_gesture_arena.h"
#include "brava_editor/views/content_tap_delegate.h"
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>

namespace tellwick::editor {

class BravaEditorAndroidControlsController;
class DocumentLayout;
class DocumentScrollable;
class Editor;
class MutableDocument;
template <class T>
class PausableValueNotifier;

struct AndroidTouchInteractorSettings {
  Editor* editor = nullptr;
  MutableDocument* document = nullptr;
  std::function<DocumentLayout*()> getDocumentLayout;
  PausableValueNotifier<std::optional<DocumentSelection>>* selection = nullptr;
  bool openKeyboardOnTap = true;
  std::function<void()> openSoftwareKeyboard;
  std::function<void()> requestFocus;
  std::vector<ContentTapDelegatePtr> contentTapHandlers;
  // Its viewport takes the touches; its scroll position is the one moved.
  DocumentScrollable* view = nullptr;
  ValueNotifier<DragHandleAutoScroller*>* dragHandleAutoScroller = nullptr;
  BravaEditorAndroidControlsController* controller = nullptr;
  GestureClock* clock = nullptr;
  HapticFeedback* haptics = nullptr;
  // Whether the software keyboard counts as open; none: a shown input panel, else the editor's focus.
  std::function<bool()> isKeyboardOpen;
  // The software keyboard's rectangle on the screen; none: the input method's.
  std::function<QRectF()> keyboardRectangle;
  std::unique_ptr<RepeatingTimer> autoScrollTicker;
};

class AndroidDocumentTouchInteractor final : public QObject {
 public:
  static constexpr int kLongPressMs = 500;
  static constexpr double kCaretHitInflation = 24;

  explicit AndroidDocumentTouchInteractor(AndroidTouchInteractorSettings settings, QObject* parent = nullptr);
  ~AndroidDocumentTouchInteractor() override;

  TapSequenceGestureRecognizer& tapRecognizer() { return tap_; }
  EagerPanGestureRecognizer& panRecognizer() { return pan_; }
  TouchGestureArena& arena() { return *arena_; }
  DragHandleAutoScroller& autoScroller() { return *autoScroller_; }
  bool isLongPressing() const { return static_cast<bool>(longPress_); }
  bool isCaretDragInProgress() const { return caretDrag_; }
  // The window metrics changed (a software keyboard, a resize): identical repeats do nothing.
  void checkWindowMetrics();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onTapDown(const TapDownDetails& details);
  void onTapUp(const TapUpDetails& details);
  void onTapCancel();
  void onDoubleTapDown(const TapDownDetails& details);
  void onTripleTapDown(const TapDownDetails& details);
  void onLongPressDown();
  void onLongPressEnd();
  void onPanStart(const DragStartDetails& details);
  void onPanUpdate(const DragUpdateDetails& details);
  void onPanEnd();
  void onPanCancel();
  void onCaretDragEnd();
  bool isOverCaret(const QPointF& documentOffset) const;
  void updateLongPressSelection(const DocumentSelection& selection);
  void placeMagnifierAt(const DocumentPosition& position);
  void showAndHideControlsAfterTapSelection(bool tappedOnCaret);
  void ensureSelectionExtentIsVisible();
  void selectPosition(const DocumentPosition& position);
  void clearSelection();
  bool selectWordAt(const DocumentPosition& position);
  bool selectBlockAt(const DocumentPosition& position);
  bool selectParagraphAt(const DocumentPosition& position);
  void execute(const DocumentSelection& selection, bool expand);
  void cancelLongPressTimer();
  std::optional<DocumentSelection> currentSelection() const;
  DocumentLayout* layout() const;
  ScrollPosition* scrollPosition() const;
  QPointF toDocument(const QPointF& global) const;
  QPointF toViewport(const QPointF& global) const;
  double visibleViewportHeight() const;
  HapticFeedback& haptics() const;

  AndroidTouchInteractorSettings settings_;
  BravaEditorAndroidControlsController& controller_;
  GestureClock* clock_;
  TapSequenceGestureRecognizer tap_;
  EagerPanGestureRecognizer pan_;
  std::unique_ptr<TouchGestureArena> arena_;
  std::unique_ptr<DragHandleAutoScroller> autoScroller_;
  std::optional<QPointF> globalTapDown_;
  std::optional<QPointF> globalStartDrag_;
  std::optional<QPointF> dragStartInDoc_;
  std::optional<double> dragStartScroll_;
  std::optional<QPointF> globalDrag_;
  int longPressTimer_ = 0;
  bool longPressTimerCleared_ = true;
  std::unique_ptr<AndroidDocumentLongPressSelectionStrategy> longPress_;
  bool caretDrag_ = false;
  std::optional<QSize> lastViewSize_;
  std::optional<QRectF> lastKeyboard_;
  std::vector<std::pair<ChangeNotifier*, int>> listeners_;
  std::pair<MutableDocument*, int> documentListener_{nullptr, 0};
};

}  // namespace tellwick::editor
