#pragma once

// The screen's quick switcher (Ctrl+O).
// Contract: without a holder it offers nothing (`available` false, `show`
// does nothing). `show` opens the holder over the binder's state and puts the
// pop-up over the given window unless it is up already. `dismiss` removes the
// pop-up, forgets the holder's data and hands the keys back (`returnFocus`).
// A choice dismisses first, then goes to `open` with the chosen result. The
// controller closes the holder and deletes a pop-up still up on `close`
// and when it goes.

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

#include "core/theme/theme_data.h"
#include "features/binder/bloc/binder_state.h"

class QWidget;

namespace tellwick::quick_switcher {
class QuickSwitcherCubit;
class QuickSwitcherDialog;
struct QuickSwitcherResult;
}  // namespace tellwick::quick_switcher

namespace tellwick::editor {

class QuickSwitcherController {
 public:
  struct Inputs {
    std::shared_ptr<quick_switcher::QuickSwitcherCubit> switcher;
    std::function<const binder::BinderState*()> binderState;
    std::string projectId;
    std::function<void(const quick_switcher::QuickSwitcherResult&)> open;
    std::function<void()> returnFocus;
  };

  explicit QuickSwitcherController(Inputs inputs);
  ~QuickSwitcherController();
  QuickSwitcherController(const QuickSwitcherController&) = delete;
  QuickSwitcherController& operator=(const QuickSwitcherController&) = delete;

  bool available() const { return inputs_.switcher != nullptr; }
  bool isShown() const { return !dialog_.isNull(); }
  void show(const ThemeData& theme, QWidget* window);
  void dismiss();
  // Deletes a pop-up still up and closes the holder; the controller offers nothing after.
  void close();
  // The pop-up while it is up, else null.
  quick_switcher::QuickSwitcherDialog* dialog() const { return dialog_; }

 private:
  void choose(const quick_switcher::QuickSwitcherResult& result);

  Inputs inputs_;
  QPointer<quick_switcher::QuickSwitcherDialog> dialog_;
};

}  // namespace tellwick::editor
