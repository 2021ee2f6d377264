/*
 * Turns requests to show or hide controls into changes of the notifiers, and runs the one timer
 * that hides the caret handle. Showing one kind of handle switches the other kind off. The scope
 * widget makes a controller reachable from the widgets below it through their parent chain.
 */
#include "brava_editor/infrastructure/platforms/android/android_controls_controller.h"

#include "brava_editor/core/editor_exception.h"
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"

namespace tellwick::editor {

BravaEditorAndroidControlsController::BravaEditorAndroidControlsController(GestureClock* clock)
    : clock_(clock ? clock : &GestureClock::system()) {}

// The timer's callback holds this object, so a pending one must not outlive it.
BravaEditorAndroidControlsController::~BravaEditorAndroidControlsController() { cancelCollapsedHandleAutoHideCountdown(); }

void BravaEditorAndroidControlsController::showCollapsedHandle() {
  cancelCollapsedHandleAutoHideCountdown();
  shouldShowCollapsedHandle.setValue(true);
  shouldShowExpandedHandles.setValue(false);
}

void BravaEditorAndroidControlsController::hideCollapsedHandle() {
  cancelCollapsedHandleAutoHideCountdown();
  shouldShowCollapsedHandle.setValue(false);
}

void BravaEditorAndroidControlsController::startCollapsedHandleAutoHideCountdown() {
  // A new countdown replaces a running one, so there is at most one timer.
  cancelCollapsedHandleAutoHideCountdown();
  autoHideTimer_ = clock_->startTimer(kCollapsedHandleAutoHideMs, [this] {
    // Cleared first, so the cancel inside hideCollapsedHandle finds nothing and leaves the firing
    // timer alone.
    autoHideTimer_ = 0;
    hideCollapsedHandle();
  });
}

void BravaEditorAndroidControlsController::cancelCollapsedHandleAutoHideCountdown() {
  if (autoHideTimer_ == 0) return;
  clock_->cancelTimer(autoHideTimer_);
  autoHideTimer_ = 0;
}

void BravaEditorAndroidControlsController::showExpandedHandles() {
  // A running countdown is left alone: when it ends it clears a flag that is already false.
  shouldShowExpandedHandles.setValue(true);
  shouldShowCollapsedHandle.setValue(false);
}

bool BravaEditorAndroidControlsController::showToolbar() {
  shouldShowToolbar.setValue(true);
  return true;
}

// Like the other toolbar methods, returns whether the toolbar now shows.
bool BravaEditorAndroidControlsController::hideToolbar() {
  shouldShowToolbar.setValue(false);
  return false;
}

bool BravaEditorAndroidControlsController::toggleToolbar() {
  shouldShowToolbar.setValue(!shouldShowToolbar.value());
  return shouldShowToolbar.value();
}

BravaEditorAndroidControlsScope::BravaEditorAndroidControlsScope(BravaEditorAndroidControlsController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {}

BravaEditorAndroidControlsController* BravaEditorAndroidControlsScope::maybeRootOf(const QWidget* context) {
  BravaEditorAndroidControlsController* found = nullptr;
  for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
    // The walk goes on after a match, so a scope further up replaces one found below it.
    if (const auto* scope = qobject_cast<const BravaEditorAndroidControlsScope*>(widget)) found = scope->controller();
  }
  return found;
}

BravaEditorAndroidControlsController& BravaEditorAndroidControlsScope::rootOf(const QWidget* context) {
  BravaEditorAndroidControlsController* found = maybeRootOf(context);
  if (!found) {
    throw EditorException(QStringLiteral(
        "Tried to depend upon the root BravaEditorAndroidControlsScope but no such ancestor widget exists."));
  }
  return *found;
}

}  // namespace tellwick::editor
