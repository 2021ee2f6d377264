#pragma once

// Touch selection of a read-only document, Android style. No caret: a tap
// toggles the toolbar inside the selection and clears it elsewhere; a
// double tap selects a word, a triple tap a paragraph; a 500 ms hold
// selects a word that a drag then extends; the two handles move the
// selection's ends, and a handle drag that ends collapsed clears it. Every
// other drag scrolls. Every change is one selection request; the controls'
// state lives in two controllers owned here.

#include "brava_editor/core/change_notifier.h"
#include "brava_editor/core/document_selection.h"
#include "brava_editor/infrastructure/drag_handle_auto_scroller.h"
#include "brava_editor/infrastructure/grouped_overlay_portal.h"
#include "brava_editor/infrastructure/haptic_feedback.h"
#include "brava_editor/infrastructure/leader_link.h"
#include "brava_editor/infrastructure/magnifiers.h"
#include "brava_editor/infrastructure/platforms/android/android_long_press_selection.h"
#include "brava_editor/infrastructure/touch_controls/reader_gesture_controllers.h"
#include "brava_editor/infrastructure/touch_gesture_arena.h"
#include "brava_editor/views/content_tap_delegate.h"
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace tellwick::editor {

class AndroidDocumentTouchEditingControls;
class DocumentLayout;
class DocumentScrollable;
class Editor;
class MutableDocument;
template <class T>
class PausableValueNotifier;

struct ReaderAndroidTouchSettings {
  Editor* editor = nullptr;
  MutableDocument* document = nullptr;
  std::function<DocumentLayout*()> getDocumentLayout;
  PausableValueNotifier<std::optional<DocumentSelection>>* selection = nullptr;
  SelectionLayerLinks selectionLinks;
  // Offered taps first: the link handler.
  ContentTapDelegatePtr contentTapHandler;
  std::function<void()> requestFocus;
  std::function<bool()> hasFocus;
  // Its viewport takes the touches; its scroll position is the one moved.
  DocumentScrollable* view = nullptr;
  QColor handleColor = QColor(0x21, 0x96, 0xF3);
  GestureClock* clock = nullptr;
  HapticFeedback* haptics = nullptr;
  std::unique_ptr<RepeatingTimer> autoScrollTicker;
};

class ReadOnlyAndroidDocumentTouchInteractor final : public QObject {
 public:
  static constexpr int kLongPressMs = 500;
  static constexpr double kToolbarAnchorGap = 24;

  explicit ReadOnlyAndroidDocumentTouchInteractor(ReaderAndroidTouchSettings settings, QObject* parent = nullptr);
  ~ReadOnlyAndroidDocumentTouchInteractor() override;

  TapSequenceGestureRecognizer& tapRecognizer() { return tap_; }
  EagerPanGestureRecognizer& panRecognizer() { return pan_; }
  TouchGestureArena& arena() { return *arena_; }
  DragHandleAutoScroller& autoScroller() { return *autoScroller_; }
  MagnifierAndToolbarController& magnifierAndToolbarController() { return magnifierAndToolbar_; }
  AndroidDocumentGestureEditingController& editingController() { return *editingController_; }
  GroupedOverlayPortalController& overlayController() { return overlay_; }
  SignalNotifier& controlsRebuildSignal() { return rebuildSignal_; }
  ValueNotifier<std::optional<QPointF>>& longPressMagnifierGlobalOffset() { return longPressMagnifier_; }
  bool isLongPressing() const { return static_cast<bool>(longPress_); }

  // The controls over `window`; the links are the selection ends' in the window.
  void attachControls(QWidget* window, LeaderLink* upstream, LeaderLink* downstream, MagnifierSource magnifierSource,
                      std::function<QWidget*(QWidget* window)> popoverToolbarBuilder);
  AndroidDocumentTouchEditingControls* controls() const { return controls_.data(); }
  // The reader's focus came or went: the controls show only while it has it.
  void onFocusChange(bool hasFocus);

  // The handle drags, as the controls report them (global points).
  void onHandleDragStart(HandleType type, const QPointF& global);
  void onHandleDragUpdate(const QPointF& global);
  void onHandleDragEnd();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onTapDown(const TapDownDetails& details);
  void onTapUp(const TapUpDetails& details);
  void onTapCancel();
  void onDoubleTapDown(const TapDownDetails& details);
  void onTripleTapDown(const TapDownDetails& details);
  void selectByTaps(const TapDownDetails& details, bool triple);
  void onLongPressDown();
  void onLongPressEnd();
  void updateLongPressSelection(const DocumentSelection& selection);
  void onPanStart(const DragStartDetails& details);
  void onPanUpdate(const DragUpdateDetails& details);
  void onPanEnd();
  void onPanCancel();
  void updateDragSelection();
  void positionToolbar();
  void updateHandlesAfterSelectionOrLayoutChange();
  void ensureSelectionExtentIsVisible();
  void setSelection(const DocumentSelection& selection);
  void clearSelection();
  void cancelLongPressTimer();
  std::optional<DocumentPosition> nearest(const QPointF& documentOffset) const;
  QPointF draggedPoint() const;
  std::optional<DocumentSelection> currentSelection() const;
  DocumentLayout* layout() const;
  ScrollPosition* scrollPosition() const;
  QPointF toDocument(const QPointF& global) const;
  QPointF toViewport(const QPointF& global) const;
  double visibleViewportHeight() const;
  HapticFeedback& haptics() const;

  ReaderAndroidTouchSettings settings_;
  GestureClock* clock_;
  TapSequenceGestureRecognizer tap_;
  EagerPanGestureRecognizer pan_;
  std::unique_ptr<TouchGestureArena> arena_;
  std::unique_ptr<DragHandleAutoScroller> autoScroller_;
  GroupedOverlayPortalController overlay_{GroupedOverlayPortalController::kReaderAndroidControls};
  SignalNotifier rebuildSignal_;
  LeaderLink magnifierFocalPointLink_;
  MagnifierAndToolbarController magnifierAndToolbar_;
  std::unique_ptr<AndroidDocumentGestureEditingController> editingController_;
  ValueNotifier<std::optional<QPointF>> longPressMagnifier_;
  QPointer<AndroidDocumentTouchEditingControls> controls_;
  std::optional<QPointF> globalTapDown_;
  int longPressTimer_ = 0;
  std::unique_ptr<AndroidDocumentLongPressSelectionStrategy> longPress_;
  std::optional<QPointF> globalStartDrag_;
  std::optional<QPointF> dragStartInDoc_;
  std::optional<QPointF> startDragPosition_;
  std::optional<double> dragStartScroll_;
  std::optional<QPointF> globalDrag_;
  std::optional<QPointF> dragEndInInteractor_;
  std::optional<SelectionHandleType> dragHandleType_;
  // The position the toolbar follows; a drag re-selects on its scrolling too.
  ScrollPosition* listenedPosition_ = nullptr;
  int positionListener_ = 0;
  std::weak_ptr<const bool> positionAlive_;
  bool dragScroll_ = false;
  int selectionListener_ = 0;
  std::pair<MutableDocument*, int> documentListener_{nullptr, 0};
  int rebuildListener_ = 0;
};

}  // namespace tellwick::editor
