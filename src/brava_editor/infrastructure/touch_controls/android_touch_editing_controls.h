#pragma once

// The reader's Android controls over the window: the two handles of an
// expanded selection, the magnifier while a handle or a long-press
// selection is dragged and the toolbar, all read from the interactor's
// editing controller and rebuilt whenever it tells. Handle drags go back to
// the interactor, which moves the selection ends.

#include "brava_editor/core/change_notifier.h"
#include "brava_editor/core/document_selection.h"
#include "brava_editor/infrastructure/leader_link.h"
#include "brava_editor/infrastructure/magnifiers.h"
#include "brava_editor/infrastructure/platforms/android/android_controls_overlay.h"
#include "brava_editor/infrastructure/platforms/android/android_popover_toolbar.h"
#include "brava_editor/infrastructure/touch_controls/reader_gesture_controllers.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace tellwick::editor {

struct AndroidTouchEditingControlsSettings {
  AndroidDocumentGestureEditingController* editingController = nullptr;
  // The window links of the selection's upstream and downstream ends.
  LeaderLink* upstreamLink = nullptr;
  LeaderLink* downstreamLink = nullptr;
  QColor handleColor = QColor(0x21, 0x96, 0xF3);
  std::function<void(HandleType, const QPointF& global)> onHandleDragStart;
  std::function<void(const QPointF& global)> onHandleDragUpdate;
  std::function<void()> onHandleDragEnd;
  // Builds the toolbar's content over the window; none or an empty result: no toolbar.
  std::function<QWidget*(QWidget* window)> popoverToolbarBuilder;
  // Set by the interactor while a long-press selection is dragged (global points).
  ValueNotifier<std::optional<QPointF>>* longPressMagnifierGlobalOffset = nullptr;
  MagnifierSource magnifierSource;
  // Tests stand in another device pixel ratio.
  std::function<double()> devicePixelRatio;
  // What a software keyboard covers of the window's bottom; none: the input method's.
  std::function<double()> keyboardInset;
};

class AndroidDocumentTouchEditingControls final : public QObject {
 public:
  static constexpr double kHandleOffsetX = 16;
  static constexpr double kHandleOffsetY = 2;
  static constexpr double kMagnifierOffsetY = -54;
  static constexpr double kFingerClearance = 20;
  // The space at the window's bottom the software keyboard covers, where nothing of the controls goes.
  double keyboardInset() const;

  AndroidDocumentTouchEditingControls(AndroidTouchEditingControlsSettings settings, QWidget* window);
  ~AndroidDocumentTouchEditingControls() override;

  AndroidHandleFollower* upstreamHandle() const { return upstream_; }
  AndroidHandleFollower* downstreamHandle() const { return downstream_; }
  AndroidFollowingMagnifier* magnifier() const { return magnifier_; }
  QWidget* toolbar() const { return toolbar_; }
  bool isDraggingHandle() const { return draggingHandle_; }
  // Shown or hidden together with the interactor's overlay.
  void setShown(bool shown);
  bool isShown() const { return shown_; }
  // Redraws from the controller (its notifications, the rebuild signal).
  void rebuild();
  // The handles' gestures, as their pans call them (global points).
  void onHandlePanStart(HandleType type, const QPointF& global);
  void onHandlePanUpdate(const QPointF& global, const QPointF& delta);
  void onHandlePanEnd();

 private:
  double ratio() const;
  void placeToolbar();

  AndroidTouchEditingControlsSettings settings_;
  QPointer<QWidget> window_;
  // The window may delete them first when it goes.
  QPointer<AndroidHandleFollower> upstream_;
  QPointer<AndroidHandleFollower> downstream_;
  QPointer<AndroidFollowingMagnifier> magnifier_;
  QPointer<QWidget> toolbar_;
  bool shown_ = false;
  bool draggingHandle_ = false;
  std::optional<QPointF> localDragPosition_;
  int controllerListener_ = 0;
  int longPressListener_ = 0;
  std::weak_ptr<const bool> controllerAlive_;
  std::weak_ptr<const bool> longPressAlive_;
};

class MutableDocument;
template <class T>
class PausableValueNotifier;

// A reader's Android toolbar with its one "Copy": the selection's text, its
// nodes joined by "\n", as plain text on the clipboard; the toolbar hides.
class DefaultAndroidReaderToolbar final : public QWidget {
 public:
  DefaultAndroidReaderToolbar(const MutableDocument& document, PausableValueNotifier<std::optional<DocumentSelection>>& selection,
                              GestureEditingController& controller, QWidget* parent);
  AndroidPopoverToolbar& toolbar() const { return *toolbar_; }
  void copy();

 private:
  const MutableDocument& document_;
  PausableValueNotifier<std::optional<DocumentSelection>>& selection_;
  GestureEditingController& controller_;
  AndroidPopoverToolbar* toolbar_;
};

}  // namespace tellwick::editor
