// The editor screen's side of the quick switcher: Ctrl+O opens it over the
// window unless it is up already; a choice dismisses it first, then opens
// the document, character, location or board.

#include "features/editor/presentation/screens/controllers/navigation_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"

#include "core/router/route_names.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/editor/presentation/screens/controllers/quick_switcher_controller.h"
#include "features/quick_switcher/bloc/quick_switcher_cubit.h"
#include "features/quick_switcher/presentation/quick_switcher_dialog.h"

namespace tellwick::editor {

// The switcher's holder is made once, here, and is null when the services offer no factory. The
// binder's state is fetched on each request, so the switcher sees the documents as they are when
// it asks.
void EditorScreen::initQuickSwitcher() {
  quickSwitcher_ = std::make_unique<QuickSwitcherController>(QuickSwitcherController::Inputs{
      .switcher = services_.quickSwitcher ? services_.quickSwitcher() : nullptr,
      .binderState = [this]() -> const binder::BinderState* { return binderBloc_ ? &binderBloc_->state() : nullptr; },
      .projectId = projectId_.toStdString(),
      .open = [this](const quick_switcher::QuickSwitcherResult& result) { openQuickSwitcherResult(result); },
      .returnFocus = [this] { controller_.requestFocus(); },
  });
  // The hooks stay unset when there is no switcher, which is how the keys come to do nothing. When
  // they are set, quickSwitcher_ is known to be there, so they use it without a check.
  if (!quickSwitcher_->available()) return;
  hooks_.isQuickSwitcherShown = [this] { return quickSwitcher_->isShown(); };
  // The theme and the window are read when the dialog opens, so a theme changed since the screen
  // was built is followed.
  hooks_.showQuickSwitcher = [this] { quickSwitcher_->show(theme_, window()); };
  hooks_.dismissQuickSwitcher = [this] { quickSwitcher_->dismiss(); };
}

void EditorScreen::openQuickSwitcherResult(const quick_switcher::QuickSwitcherResult& chosen) {
  // The routes take their parameters as QString, while navigateToDocument takes the chosen id as
  // it is.
  const QString id = QString::fromStdString(chosen.id);
  // Documents go through the navigation controller, the other kinds straight to a named route.
  // There is no default case, so a result type added later opens nothing until it gets a case
  // here.
  switch (chosen.type) {
    case quick_switcher::QuickSwitcherResultType::document: navigation_->navigateToDocument(chosen.id); return;
    case quick_switcher::QuickSwitcherResultType::character:
      goNamed(routes::characterProfile, {{QStringLiteral("characterId"), id}});
      return;
    case quick_switcher::QuickSwitcherResultType::location:
      goNamed(routes::locationProfile, {{QStringLiteral("locationId"), id}});
      return;
    case quick_switcher::QuickSwitcherResultType::board: goNamed(routes::boards); return;
  }
}

}  // namespace tellwick::editor
