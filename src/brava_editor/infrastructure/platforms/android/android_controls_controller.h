#pragma once

// Which Android editing controls show: the blinking caret, its drop handle
// (hidden 5 s after a tap or a caret drag), the two handles of an expanded
// selection, the magnifier and the toolbar, each with the leader link it
// follows. The touch interactor changes it; the overlay draws from it.

#include "brava_editor/core/change_notifier.h"
#include "brava_editor/infrastructure/leader_link.h"

#include <QWidget>

namespace tellwick::editor {

class GestureClock;

class BravaEditorAndroidControlsController {
 public:
  static constexpr int kCollapsedHandleAutoHideMs = 5000;
  // `clock` none: the system clock; it outlives the controller.
  explicit BravaEditorAndroidControlsController(GestureClock* clock = nullptr);
  ~BravaEditorAndroidControlsController();
  BravaEditorAndroidControlsController(const BravaEditorAndroidControlsController&) = delete;
  BravaEditorAndroidControlsController& operator=(const BravaEditorAndroidControlsController&) = delete;

  ValueNotifier<bool> shouldCaretBlink{true};
  ValueNotifier<bool> shouldShowCollapsedHandle{false};
  ValueNotifier<bool> shouldShowExpandedHandles{false};
  ValueNotifier<bool> shouldShowMagnifier{false};
  ValueNotifier<bool> shouldShowToolbar{false};
  LeaderLink collapsedHandleFocalPoint;
  LeaderLink upstreamHandleFocalPoint;
  LeaderLink downstreamHandleFocalPoint;
  LeaderLink magnifierFocalPoint;
  LeaderLink toolbarFocalPoint;

  void blinkCaret() { shouldCaretBlink.setValue(true); }
  void doNotBlinkCaret() { shouldCaretBlink.setValue(false); }
  void showCollapsedHandle();
  void hideCollapsedHandle();
  void startCollapsedHandleAutoHideCountdown();
  void cancelCollapsedHandleAutoHideCountdown();
  bool isCountingDown() const { return autoHideTimer_ != 0; }
  void showExpandedHandles();
  void hideExpandedHandles() { shouldShowExpandedHandles.setValue(false); }
  void showMagnifier() { shouldShowMagnifier.setValue(true); }
  void hideMagnifier() { shouldShowMagnifier.setValue(false); }
  bool showToolbar();
  bool hideToolbar();
  bool toggleToolbar();

 private:
  GestureClock* clock_;
  int autoHideTimer_ = 0;
};

// Hands a controller to the views inside it. Scopes may nest; the views
// take the outermost one.
class BravaEditorAndroidControlsScope final : public QWidget {
  Q_OBJECT
 public:
  BravaEditorAndroidControlsScope(BravaEditorAndroidControlsController* controller, QWidget* parent = nullptr);
  BravaEditorAndroidControlsController* controller() const { return controller_; }
  // The outermost scope's controller above `context` (itself included), or none.
  static BravaEditorAndroidControlsController* maybeRootOf(const QWidget* context);
  // The same; fails (EditorException) without a scope.
  static BravaEditorAndroidControlsController& rootOf(const QWidget* context);

 private:
  BravaEditorAndroidControlsController* controller_;
};

}  // namespace tellwick::editor
