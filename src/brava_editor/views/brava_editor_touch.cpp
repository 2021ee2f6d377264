// The android gesture mode of the editor view: the controls scope around
// the scroll view, the touch interactor over its viewport, the leaders the
// controls follow and, once the view is in its window, the controls'
// overlay. Mouse and touchpad events keep the mouse interactor.

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/infrastructure/leader_link.h"
#include "brava_editor/infrastructure/platforms/android/android_controls_overlay.h"
#include "brava_editor/infrastructure/platforms/android/android_touch_interactor.h"
#include "brava_editor/infrastructure/platforms/ios/ios_controls_overlay.h"
#include "brava_editor/infrastructure/platforms/ios/ios_touch_interactor.h"
#include "brava_editor/views/brava_editor.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QVBoxLayout>

namespace tellwick::editor {

BravaEditorAndroidControlsOverlayManager* BravaEditor::androidControlsOverlay() const {
  // Null until an overlay is placed. The cast holds because placeTouchOverlay() stores only this
  // type here.
  return static_cast<BravaEditorAndroidControlsOverlayManager*>(androidOverlay_.data());
}

// Each controller exists only once its gesture mode has been built, so either may be null.
void BravaEditor::hideTouchControls() {
  if (androidController_) {
    androidController_->hideCollapsedHandle();
    androidController_->hideExpandedHandles();
    androidController_->hideMagnifier();
    androidController_->hideToolbar();
  }
  if (iosController_) {
    iosController_->hideToolbar();
    iosController_->hideMagnifier();
  }
}

// Leaves the controllers, the auto-scroller notifier and the scroll signal in place for the next
// build. Since the controllers keep their state, the controls have to be hidden explicitly.
void BravaEditor::dropTouchControls() {
  // A view built again (another document, other settings) starts with no control showing.
  hideTouchControls();
  if (androidOverlay_) delete androidOverlay_.data();
  if (iosToolbarOverlay_) delete iosToolbarOverlay_.data();
  if (iosMagnifierOverlay_) delete iosMagnifierOverlay_.data();
  // These were given the scroll view and a controller found through the scope, so they go before
  // the scope does.
  leaderBinder_.reset();
  androidInteractor_.reset();
  iosInteractor_.reset();
  floatingCursor_.reset();
  if (touchScope_) {
    // The scroll view goes with the scaffold, not with the scope.
    if (scaffold_ && scaffold_->scrollView()->parentWidget() == touchScope_) scaffold_->scrollView()->setParent(this);
    // Deleting a widget deletes its children, so the scroll view must have been moved out by now.
    delete touchScope_;
    touchScope_ = nullptr;
  }
}

// Puts the scroll view inside the given scope and makes the notifiers that the touch settings
// point to. It overwrites touchScope_ without deleting an earlier scope, so dropTouchControls()
// must run before controls are built again.
void BravaEditor::enterTouchScope(QWidget* scope) {
  if (!dragHandleAutoScroller_) dragHandleAutoScroller_ = std::make_unique<ValueNotifier<DragHandleAutoScroller*>>(nullptr);
  if (!scrollChangeSignal_) {
    scrollChangeSignal_ = std::make_unique<SignalNotifier>();
    // Registered only when the signal is first made, so building the controls again does not add a
    // second listener.
    scroller_->addScrollChangeListener(QStringLiteral("touchControls"), [this] {
      if (scrollChangeSignal_) scrollChangeSignal_->notifyListeners();
    });
  }
  // The scroll view inside the scope, which hands the controller to it.
  auto* box = new QVBoxLayout(scope);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(scaffold_->scrollView());
  // The editor widget must already have its own layout by this point.
  QWidget::layout()->addWidget(scope);
  touchScope_ = scope;
}

// Fills the settings that the Android and iOS interactors share. Call it after enterTouchScope():
// before the first such call dragHandleAutoScroller_ is empty, and the interactor would be given a
// null pointer.
void BravaEditor::fillTouchSettings(DocumentTouchCoreSettings& s, DocumentScrollable* view) {
  auto key = settings_.documentLayoutKey;
  s.editor = settings_.editor;
  s.document = document_.get();
  // Asks the key on each call, so the interactor sees the current layout and not the one present
  // when it was built.
  s.getDocumentLayout = [key]() -> DocumentLayout* { return key->currentLayout(); };
  s.selection = &composer_->selectionNotifier();
  s.requestFocus = [this] { setFocus(Qt::OtherFocusReason); };
  s.contentTapHandlers = contentTapDelegates_;
  s.view = view;
  s.dragHandleAutoScroller = dragHandleAutoScroller_.get();
  s.clock = settings_.gestureClock;
  s.haptics = settings_.haptics;
}

bool BravaEditor::isTouchKeyboardOpen() const {
  // A software keyboard in use, else the hardware keyboard, always at hand while the editor has focus.
  QInputMethod* input = QGuiApplication::inputMethod();
  // A platform that reports no keyboard geometry gives an empty rectangle too, and then focus
  // alone decides, whatever isVisible() says.
  if (input && !input->keyboardRectangle().isEmpty()) return input->isVisible();
  return hasFocus();
}

// Needs the scaffold and the document. The order is fixed: controller, scope, interactor, leader
// binder, then the overlay if the view is showing. A gesture mode other than iOS or android builds
// nothing.
void BravaEditor::buildTouchControls() {
  if (settings_.gestureMode == DocumentGestureMode::iOS) {
    buildIosTouchControls();
    return;
  }
  if (settings_.gestureMode != DocumentGestureMode::android) return;
  if (!androidController_) androidController_ = std::make_unique<BravaEditorAndroidControlsController>(settings_.gestureClock);
  DocumentScrollable* view = scaffold_->scrollView();
  enterTouchScope(new BravaEditorAndroidControlsScope(androidController_.get(), this));

  // The lookup starts from the scroll view, which sits inside the scope only after
  // enterTouchScope().
  BravaEditorAndroidControlsController& controller = BravaEditorAndroidControlsScope::rootOf(view);
  AndroidTouchInteractorSettings s;
  fillTouchSettings(s, view);
  s.openKeyboardOnTap = true;
  s.openSoftwareKeyboard = [this] { softwareKeyboard_.open(); };
  s.controller = &controller;
  s.isKeyboardOpen = [this] { return isTouchKeyboardOpen(); };
  androidInteractor_ = std::make_unique<AndroidDocumentTouchInteractor>(std::move(s));

  // The controls follow the selection's leaders, in the window's coordinates.
  leaderBinder_ = std::make_unique<DocumentLeaderBinder>(*view);
  // The binder is given the addresses of the controller's focal points, so it must not outlive the
  // controller.
  leaderBinder_->bind(selectionLinks_.caretLink, &controller.collapsedHandleFocalPoint);
  leaderBinder_->bind(selectionLinks_.upstreamLink, &controller.upstreamHandleFocalPoint);
  leaderBinder_->bind(selectionLinks_.downstreamLink, &controller.downstreamHandleFocalPoint);
  auto links = selectionLinks_;
  // The leader is chosen each time the binder asks. The toolbar points at the bounds of an
  // expanded selection while that leader exists, and at the caret otherwise.
  leaderBinder_->bind(
      [links] { return links.expandedSelectionBoundsLink->leader ? links.expandedSelectionBoundsLink->leader : links.caretLink->leader; },
      &controller.toolbarFocalPoint);
  // Before the view is shown, window() may not yet be its final window, so placing the overlay
  // waits until then.
  if (isVisible()) placeTouchOverlay();
}

void BravaEditor::placeTouchOverlay() {
  if (settings_.gestureMode == DocumentGestureMode::iOS) {
    placeIosTouchOverlay();
    return;
  }
  if (settings_.gestureMode != DocumentGestureMode::android || !androidController_ || !scaffold_) return;
  QWidget* host = window();
  // Repeated calls are harmless within one window. When the view has moved from window A to window
  // B, the overlay still has A as its parent, so it is deleted and made again in B.
  if (androidOverlay_ && androidOverlay_->parent() == host) return;
  if (androidOverlay_) delete androidOverlay_.data();
  DocumentScrollable* view = scaffold_->scrollView();
  auto key = settings_.documentLayoutKey;
  AndroidControlsOverlaySettings s;
  s.document = document_.get();
  s.getDocumentLayout = [key]() -> DocumentLayout* { return key->currentLayout(); };
  s.selection = &composer_->selectionNotifier();
  Editor* editor = settings_.editor;
  // A null selection clears the selection. One whose ends coincide is sent as pushCaret, and one
  // that spans content as expandSelection.
  s.setSelection = [editor](const std::optional<DocumentSelection>& selection) {
    if (!selection) {
      editor->execute(EditRequests{std::make_shared<ClearSelectionRequest>()});
    } else {
      editor->execute(EditRequests{std::make_shared<ChangeSelectionRequest>(
          selection, selection->isCollapsed() ? SelectionChangeType::pushCaret : SelectionChangeType::expandSelection,
          QStringLiteral("userInteraction"))});
    }
  };
  // The overlay gets raw pointers to notifiers the editor owns, both made in enterTouchScope(), so
  // they must outlive it.
  s.scrollChangeSignal = scrollChangeSignal_.get();
  s.dragHandleAutoScroller = dragHandleAutoScroller_.get();
  s.viewport = [view] { return view->viewport(); };
  s.magnifierSource = documentMagnifierSource(*view);
  s.haptics = settings_.haptics;
  s.clock = settings_.gestureClock;
  // Going through rgb() drops the alpha, so a translucent selection colour gives opaque handles:
  // (51, 102, 153) with alpha 64 becomes (51, 102, 153) with alpha 255. An invalid colour falls
  // back to the fixed one.
  s.handleColor = settings_.selectionStyles.selectionColor.isValid() ? QColor(settings_.selectionStyles.selectionColor.rgb())
                                                                    : QColor(0x21, 0x96, 0xF3);
  BravaEditorAndroidControlsController* controller = androidController_.get();
  CommonEditorOperations* ops = &editContext_->commonOps;
  MutableDocumentComposer* composer = composer_;
  // The overlay can call this later, so it captures the few pointers it needs; the edit context,
  // controller and composer must stay alive as long as the overlay.
  s.defaultToolbarBuilder = [ops, controller, composer](QWidget* window, LeaderLink*) -> QWidget* {
    return new DefaultAndroidEditorToolbar(*ops, *controller, composer->selectionNotifier(), window);
  };
  androidOverlay_ = new BravaEditorAndroidControlsOverlayManager(*androidController_, std::move(s), host);
  // The binder may have been set up before this overlay existed, or while the view was in another
  // window, so the focal points are worked out again for the present one.
  if (leaderBinder_) leaderBinder_->update();
}

// Keeps the same order as the android build, with the floating cursor made after the scope because
// it takes the scroll signal that enterTouchScope() creates.
void BravaEditor::buildIosTouchControls() {
  if (!iosController_) iosController_ = std::make_unique<BravaEditorIosControlsController>();
  DocumentScrollable* view = scaffold_->scrollView();
  enterTouchScope(new BravaEditorIosControlsScope(iosController_.get(), this));

  BravaEditorIosControlsController& controller = BravaEditorIosControlsScope::rootOf(view);
  auto key = settings_.documentLayoutKey;
  EditorFloatingCursorSettings cursor;
  cursor.editor = settings_.editor;
  cursor.getDocumentLayout = [key]() -> DocumentLayout* { return key->currentLayout(); };
  cursor.selection = &composer_->selectionNotifier();
  cursor.scrollChangeSignal = scrollChangeSignal_.get();
  cursor.view = view;
  cursor.controller = &controller;
  floatingCursor_ = std::make_unique<EditorFloatingCursor>(std::move(cursor));

  IosTouchInteractorSettings s;
  fillTouchSettings(s, view);
  s.openKeyboardOnTap = true;
  s.openSoftwareKeyboard = [this] { softwareKeyboard_.open(); };
  s.controller = &controller;
  s.isKeyboardOpen = [this] { return isTouchKeyboardOpen(); };
  // Qt has no floating-cursor report of its own: the two-finger drag is the
  // platform's, and with the input method as the source it goes through the
  // input client, which holds the input method's own selection reports back
  // meanwhile.
  s.reportFloatingCursor = [this](const FloatingCursorPoint& point) { return ime_ && ime_->updateFloatingCursor(point); };
  iosInteractor_ = std::make_unique<IosDocumentTouchInteractor>(std::move(s));

  // The toolbar follows the selection's rectangle, in the window's coordinates.
  leaderBinder_ = std::make_unique<DocumentLeaderBinder>(*view);
  // The link is optional. Without it this binder does not move the toolbar's focal point.
  if (iosToolbarLink_) leaderBinder_->bind(iosToolbarLink_, &controller.toolbarFocalPoint);
  if (isVisible()) placeTouchOverlay();
}

void BravaEditor::placeIosTouchOverlay() {
  if (!iosController_ || !scaffold_) return;
  QWidget* host = window();
  // The toolbar and magnifier overlays are placed together, so the toolbar's parent is checked for
  // both.
  if (iosToolbarOverlay_ && iosToolbarOverlay_->parent() == host) return;
  if (iosToolbarOverlay_) delete iosToolbarOverlay_.data();
  if (iosMagnifierOverlay_) delete iosMagnifierOverlay_.data();
  DocumentScrollable* view = scaffold_->scrollView();
  BravaEditorIosControlsController* controller = iosController_.get();
  CommonEditorOperations* ops = &editContext_->commonOps;
  MutableDocumentComposer* composer = composer_;
  iosToolbarOverlay_ = new BravaEditorIosToolbarOverlayManager(
      *controller,
      [ops, controller, composer](QWidget* area, const QString&, LeaderLink*) -> QWidget* {
        return makeDefaultIosEditorToolbar(area, *ops, *controller, composer->selectionNotifier());
      },
      host, settings_.gestureClock);
  iosMagnifierOverlay_ = new BravaEditorIosMagnifierOverlayManager(*controller, documentMagnifierSource(*view), host, settings_.gestureClock);
  if (leaderBinder_) leaderBinder_->update();
}

}  // namespace tellwick::editor
