#pragma once

// Touch selection of a read-only document, Android style. No caret: a tap
// toggles the toolbar inside the selection and clears it elsewhere; a
// double tap selects a word, a triple tap a paragraph; a 500 ms hold
// selects a word that a drag then extends; the two handles move the
// selection's ends, and a handle drag that ends collapsed clears it. Every
// other drag scrolls. Every change is one selection request; the controls'
// state lives in two controllers owned here.

#include "brava_editor/core/change_notifier.h"
#include "brava_editor/infrastructure/document_touch_interactor_core.h"
#include "brava_editor/infrastructure/grouped_overlay_portal.h"
#include "brava_editor/infrastructure/leader_link.h"
#include "brava_editor/infrastructure/platforms/android/android_long_press_selection.h"
#include "brava_editor/infrastructure/touch_controls/reader_gesture_controllers.h"

#include <QPointer>

namespace tellwick::editor {

class AndroidDocumentTouchEditingControls;

struct ReaderAndroidTouchSettings : DocumentTouchCoreSettings {
  SelectionLayerLinks selectionLinks;
  std::function<bool()> hasFocus;
  QColor handleColor = QColor(0x21, 0x96, 0xF3);
};

class ReadOnlyAndroidDocumentTouchInteractor final : public DocumentTouchInteractorCore {
 public:
  static constexpr double kToolbarAnchorGap = 24;

  explicit ReadOnlyAndroidDocumentTouchInteractor(ReaderAndroidTouchSettings settings, QObject* parent = nullptr);
  ~ReadOnlyAndroidDocumentTouchInteractor() override;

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
  void onTapDown(const TapDownDetails& details) override;
  void onTapUp(const TapUpDetails& details) override;
  void onMultiTap(const QPointF& global, bool triple) override;
  void onLongPressDown() override;
  bool canAcceptPan() const override;
  void onPanStart(const DragStartDetails& details) override;
  void onPanUpdate(const DragUpdateDetails& details) override;
  void onPanEnd() override;
  void onPanCancel() override;
  void onSelectionChange() override;
  void onDocumentChange() override;
  void onScrollChange() override;
  void onViewportResize() override;

 private:
  void onLongPressEnd();
  void updateLongPressSelection(const DocumentSelection& selection);
  void updateDragSelection();
  void positionToolbar();
  void updateHandlesAfterSelectionOrLayoutChange();
  void ensureSelectionExtentIsVisible();
  void setSelection(const DocumentSelection& selection);
  void clearSelection();
  std::optional<DocumentPosition> draggedPosition() const;

  ReaderAndroidTouchSettings settings_;
  GroupedOverlayPortalController overlay_{GroupedOverlayPortalController::kReaderAndroidControls};
  SignalNotifier rebuildSignal_;
  LeaderLink magnifierFocalPointLink_;
  MagnifierAndToolbarController magnifierAndToolbar_;
  std::unique_ptr<AndroidDocumentGestureEditingController> editingController_;
  ValueNotifier<std::optional<QPointF>> longPressMagnifier_;
  QPointer<AndroidDocumentTouchEditingControls> controls_;
  std::unique_ptr<AndroidDocumentLongPressSelectionStrategy> longPress_;
  std::optional<QPointF> dragEndInInteractor_;
  std::optional<SelectionHandleType> dragHandleType_;
  bool dragScroll_ = false;
  int rebuildListener_ = 0;
};

}  // namespace tellwick::editor
