/*
 * Holds which of the magnifier and the toolbar is up, the toolbar's anchors and the handle
 * offsets, and tells listeners when they change. Changes made through an editing controller go to
 * the shared overlay controller, whose notification comes back and is passed on to the editing
 * controller's own listeners. Handle offsets are kept in the Android controller and announced
 * directly.
 */
#include "brava_editor/infrastructure/touch_controls/reader_gesture_controllers.h"

#include "brava_editor/views/tap_sequence_gesture_recognizer.h"

namespace tellwick::editor {

// The magnifier goes first so that the two are never up together. Listeners are therefore told
// twice: once with neither showing, then with the toolbar.
void MagnifierAndToolbarController::showToolbar() {
  if (toolbar_) return;
  hideMagnifier();
  toolbar_ = true;
  notifyListeners();
}

void MagnifierAndToolbarController::hideToolbar() {
  if (!toolbar_) return;
  toolbar_ = false;
  notifyListeners();
}

void MagnifierAndToolbarController::toggleToolbar() {
  if (toolbar_) {
    hideToolbar();
  } else {
    showToolbar();
  }
}

// Tells listeners even when the magnifier is already up, and once more beforehand if a toolbar had
// to be hidden.
void MagnifierAndToolbarController::showMagnifier() {
  hideToolbar();
  magnifier_ = true;
  notifyListeners();
}

void MagnifierAndToolbarController::hideMagnifier() {
  magnifier_ = false;
  notifyListeners();
}

// Both anchors are set before the one notification, so no listener sees a new top with an old
// bottom. The first call always counts as a change, as unset anchors equal no point.
void MagnifierAndToolbarController::positionToolbar(const QPointF& topAnchor, const QPointF& bottomAnchor) {
  if (top_ == topAnchor && bottom_ == bottomAnchor) return;
  top_ = topAnchor;
  bottom_ = bottomAnchor;
  notifyListeners();
}

GestureEditingController::GestureEditingController(SelectionLayerLinks selectionLinks, LeaderLink* magnifierFocalPointLink,
                                                   MagnifierAndToolbarController& overlayController)
    : selectionLinks_(std::move(selectionLinks)), magnifierFocalPointLink_(magnifierFocalPointLink), overlay_(overlayController) {
  overlayListener_ = overlay_.addListener([this] { notifyListeners(); });
  overlayAlive_ = overlay_.lifetime();
}

GestureEditingController::~GestureEditingController() {
  // The overlay controller is not ours; it may have gone first.
  if (!overlayAlive_.expired()) overlay_.removeListener(overlayListener_);
}

AndroidDocumentGestureEditingController::AndroidDocumentGestureEditingController(SelectionLayerLinks selectionLinks,
                                                                                 LeaderLink* magnifierFocalPointLink,
                                                                                 MagnifierAndToolbarController& overlayController,
                                                                                 GestureClock* clock)
    : GestureEditingController(std::move(selectionLinks), magnifierFocalPointLink, overlayController),
      clock_(clock ? clock : &GestureClock::system()) {}

AndroidDocumentGestureEditingController::~AndroidDocumentGestureEditingController() { cancelCollapsedHandleAutoHideCountdown(); }

// Two unset offsets are equal as well, so clearing an already cleared end tells nobody.
void AndroidDocumentGestureEditingController::setUpstreamHandleOffset(std::optional<QPointF> offset) {
  if (offset == upstream_) return;
  upstream_ = offset;
  tell();
}

void AndroidDocumentGestureEditingController::setDownstreamHandleOffset(std::optional<QPointF> offset) {
  if (offset == downstream_) return;
  downstream_ = offset;
  tell();
}

// A timer id of 0 stands for none; resetting it makes a second call harmless.
void AndroidDocumentGestureEditingController::cancelCollapsedHandleAutoHideCountdown() {
  if (autoHideTimer_) clock_->cancelTimer(autoHideTimer_);
  autoHideTimer_ = 0;
}

}  // namespace tellwick::editor
