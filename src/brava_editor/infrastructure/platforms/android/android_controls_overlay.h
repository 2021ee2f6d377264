#pragma once

// The Android editing controls over the window: the magnifier above the
// finger, the caret's drop handle, the two handles of an expanded
// selection and the floating toolbar, each a small child of the top-level
// window that follows its leader. Handle drags go through the drag-handle
// strategy, with the magnifier snapped to the line, the document scrolled
// near the edges and a light haptic impact at each change.

#include "brava_editor/core/document_selection.h"
#include "brava_editor/infrastructure/clock_animation.h"
#include "brava_editor/infrastructure/drag_handle_auto_scroller.h"
#include "brava_editor/infrastructure/haptic_feedback.h"
#include "brava_editor/infrastructure/magnifiers.h"
#include "brava_editor/infrastructure/platforms/android/android_controls_controller.h"
#include "brava_editor/infrastructure/platforms/android/android_drag_handle_selection.h"
#include "brava_editor/infrastructure/platforms/android/android_popover_toolbar.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace tellwick::editor {

class CommonEditorOperations;
class DocumentLayout;
class MutableDocument;
template <class T>
class PausableValueNotifier;

enum class SelectionBound { base, extent };

// A handle a finger takes over its 52 × 36 box: a tap, or a drag that
// starts at the press (positions are the screen's, so the handle moving
// under the finger does not count).
class AndroidHandleFollower final : public LinkFollower {
  Q_OBJECT
 public:
  AndroidHandleFollower(HandleType type, LeaderLink* link, QWidget* window);
  HandleType handleType() const { return type_; }
  void setColor(const QColor& color);
  std::function<void()> onTap;
  std::function<void(const DragStartDetails&)> onPanStart;
  std::function<void(const DragUpdateDetails&)> onPanUpdate;
  std::function<void()> onPanEnd;
  // A drag cancelled after it started; none: nothing is told.
  std::function<void()> onPanCancel;
  void setOpacity(double opacity);
  double opacity() const { return opacity_; }
  // Pointer events in screen coordinates (what the touch and mouse events become).
  void handlePointer(const PointerEvent& event);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  HandleType type_;
  QColor color_ = Qt::blue;
  double opacity_ = 1;
  EagerPanGestureRecognizer pan_;
  bool dragged_ = false;
};

struct AndroidControlsOverlaySettings {
  MutableDocument* document = nullptr;
  std::function<DocumentLayout*()> getDocumentLayout;
  PausableValueNotifier<std::optional<DocumentSelection>>* selection = nullptr;
  // The editor's setter (none clears).
  std::function<void(const std::optional<DocumentSelection>&)> setSelection;
  // Told when the document scrolls.
  ChangeNotifier* scrollChangeSignal = nullptr;
  // Filled by the touch interactor; may hold none.
  ValueNotifier<DragHandleAutoScroller*>* dragHandleAutoScroller = nullptr;
  // The viewport the auto-scroll offsets are local to.
  std::function<QWidget*()> viewport;
  // Builds the toolbar for the window and its focal point; none: no toolbar.
  std::function<QWidget*(QWidget* window, LeaderLink* focalPoint)> defaultToolbarBuilder;
  MagnifierSource magnifierSource;
  HapticFeedback* haptics = nullptr;
  QColor handleColor = QColor(0x21, 0x96, 0xF3);
  GestureClock* clock = nullptr;
  std::function<std::unique_ptr<RepeatingTimer>()> tickerFactory;
  // Tests stand in another device pixel ratio.
  std::function<double()> devicePixelRatio;
};

class BravaEditorAndroidControlsOverlayManager final : public QObject {
 public:
  static constexpr double kMagnifierOffsetY = -54;
  static constexpr double kExpandedHandleOffsetX = 16;
  static constexpr int kCaretHandleFadeMs = 150;
  static constexpr double kToolbarGapAbove = 20;
  static constexpr double kToolbarGapBelow = 90;

  BravaEditorAndroidControlsOverlayManager(BravaEditorAndroidControlsController& controller, AndroidControlsOverlaySettings settings,
                                           QWidget* window);
  ~BravaEditorAndroidControlsOverlayManager() override;

  AndroidFollowingMagnifier* magnifier() const { return magnifier_; }
  AndroidHandleFollower* caretHandle() const { return caretHandle_; }
  AndroidHandleFollower* upstreamHandle() const { return upstreamHandle_; }
  AndroidHandleFollower* downstreamHandle() const { return downstreamHandle_; }
  QWidget* toolbar() const { return toolbar_; }
  bool isDraggingHandle() const { return dragHandleType_.has_value(); }
  // The handle delegates, as the handles' gestures call them. A drag on a
  // handle the selection no longer has (none, or collapsed against expanded)
  // is ignored to its end.
  void onHandlePanStart(HandleType type);
  void onHandlePanUpdate(const DragUpdateDetails& details);
  void onHandlePanEnd(HandleType type);
  void placeToolbar();

 private:
  void onSelectionChange();
  void onDocumentScroll();
  void moveMagnifierToDragHandleOffset(double dx);
  void moveSelectionToDragHandleOffset();
  void updateDragHandleSelection(const DocumentSelection& selection);
  void setMagnifierFocalPoint(std::optional<QPointF> global);
  void refreshVisibility();
  DragHandleAutoScroller* autoScroller() const;
  double ratio() const;

  BravaEditorAndroidControlsController& controller_;
  AndroidControlsOverlaySettings settings_;
  QPointer<QWidget> window_;
  // Children of the window, not of the manager: they go with the manager.
  QPointer<AndroidFollowingMagnifier> magnifier_;
  QPointer<AndroidHandleFollower> caretHandle_;
  QPointer<AndroidHandleFollower> upstreamHandle_;
  QPointer<AndroidHandleFollower> downstreamHandle_;
  QPointer<QWidget> toolbar_;
  std::unique_ptr<ClockAnimation> caretFade_;
  std::optional<SelectionBound> dragHandleSelectionBound_;
  std::optional<HandleType> dragHandleType_;
  std::unique_ptr<AndroidTextFieldDragHandleSelectionStrategy> strategy_;
  std::optional<QPointF> dragHandleGlobalOffset_;
  std::optional<QPointF> magnifierFocalPointOffset_;
  std::vector<std::pair<ChangeNotifier*, int>> listeners_;
  int scrollListener_ = 0;
};

// The editor's toolbar: Cut and Copy for an expanded selection, Paste and
// Select All always, acting through the editor's operations.
class DefaultAndroidEditorToolbar final : public QWidget {
  Q_OBJECT
 public:
  DefaultAndroidEditorToolbar(CommonEditorOperations& ops, BravaEditorAndroidControlsController& controller,
                              PausableValueNotifier<std::optional<DocumentSelection>>& selection, QWidget* parent);
  ~DefaultAndroidEditorToolbar() override;
  AndroidTextEditingFloatingToolbar& floating() const { return *toolbar_; }

 private:
  void rebuild();
  CommonEditorOperations& ops_;
  BravaEditorAndroidControlsController& controller_;
  PausableValueNotifier<std::optional<DocumentSelection>>& selection_;
  AndroidTextEditingFloatingToolbar* toolbar_;
  int listener_ = 0;
  std::weak_ptr<const bool> selectionAlive_;
};

}  // namespace tellwick::editor
