/*
 * Runs the switcher pop-up over a shared holder: `show` opens the holder, then the dialog, whose
 * callbacks lead back into `choose` or `dismiss`, both ending in the same teardown.
 */
#include "features/editor/presentation/screens/controllers/quick_switcher_controller.h"

#include "features/binder/bloc/binder_bloc.h"
#include "features/quick_switcher/bloc/quick_switcher_cubit.h"
#include "features/quick_switcher/presentation/quick_switcher_dialog.h"

namespace tellwick::editor {

QuickSwitcherController::QuickSwitcherController(Inputs inputs) : inputs_(std::move(inputs)) {}

QuickSwitcherController::~QuickSwitcherController() { close(); }

void QuickSwitcherController::close() {
  // Deleting clears the QPointer and a null one is harmless, so the destructor may run this again
  // after an explicit `close`.
  delete dialog_;  // it sits in the window, outside the screen
  if (inputs_.switcher) inputs_.switcher->close();
  inputs_.switcher.reset();
}

void QuickSwitcherController::show(const ThemeData& theme, QWidget* window) {
  if (!inputs_.switcher || dialog_) return;
  inputs_.switcher->open(
      [state = inputs_.binderState] { return binder::loadedDocumentsOf(state ? state() : nullptr); },
      inputs_.projectId);
  // The callbacks capture `this`, so the destructor must remove a dialog still up.
  dialog_ = new quick_switcher::QuickSwitcherDialog(
      inputs_.switcher, theme, [this](const quick_switcher::QuickSwitcherResult& result) { choose(result); },
      [this] { dismiss(); }, window);
}

void QuickSwitcherController::dismiss() {
  if (dialog_) {
    dialog_->hide();
    // Deletion waits for the event loop because the dialog's own callback may still be running;
    // clearing the pointer lets `show` build a new one meanwhile.
    dialog_->deleteLater();
    dialog_ = nullptr;
  }
  if (inputs_.switcher) inputs_.switcher->dismiss();
  if (inputs_.returnFocus) inputs_.returnFocus();
}

void QuickSwitcherController::choose(const quick_switcher::QuickSwitcherResult& result) {
  const quick_switcher::QuickSwitcherResult chosen = result;  // the dialog goes first
  dismiss();
  // Runs after `returnFocus`, so any focus `open` sets is the last word.
  if (inputs_.open) inputs_.open(chosen);
}

}  // namespace tellwick::editor
