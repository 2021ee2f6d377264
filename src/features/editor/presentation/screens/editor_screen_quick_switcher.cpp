// The editor screen's side of the quick switcher: Ctrl+O opens it over the
// window unless it is up already; a choice dismisses it first, then opens
// the document, character, location or board.

#include "features/editor/presentation/screens/editor_screen.h"

#include "core/router/route_names.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/quick_switcher/bloc/quick_switcher_cubit.h"
#include "features/quick_switcher/presentation/quick_switcher_dialog.h"

namespace tellwick::editor {

void EditorScreen::initQuickSwitcher() {
  if (services_.quickSwitcher) quickSwitcher_ = services_.quickSwitcher();
  if (!quickSwitcher_) return;
  hooks_.isQuickSwitcherShown = [this] { return !quickSwitcherDialog_.isNull(); };
  hooks_.showQuickSwitcher = [this] { showQuickSwitcher(); };
  hooks_.dismissQuickSwitcher = [this] { dismissQuickSwitcher(); };
}

quick_switcher::QuickSwitcherDialog* EditorScreen::quickSwitcherDialog() const { return quickSwitcherDialog_; }

void EditorScreen::showQuickSwitcher() {
  if (!quickSwitcher_ || quickSwitcherDialog_) return;
  quickSwitcher_->open(
      [this]() -> const binder::BinderState* { return binderBloc_ ? &binderBloc_->state() : nullptr; },
      projectId_.toStdString());
  quickSwitcherDialog_ = new quick_switcher::QuickSwitcherDialog(
      quickSwitcher_, theme_,
      [this](const quick_switcher::QuickSwitcherResult& result) { openQuickSwitcherResult(result); },
      [this] { dismissQuickSwitcher(); }, window());
}

void EditorScreen::dismissQuickSwitcher() {
  if (quickSwitcherDialog_) {
    quickSwitcherDialog_->hide();
    quickSwitcherDialog_->deleteLater();
    quickSwitcherDialog_ = nullptr;
  }
  if (quickSwitcher_) quickSwitcher_->dismiss();
  controller_.requestFocus();
}

void EditorScreen::openQuickSwitcherResult(const quick_switcher::QuickSwitcherResult& result) {
  const quick_switcher::QuickSwitcherResult chosen = result;  // the dialog goes first
  dismissQuickSwitcher();
  const QString id = QString::fromStdString(chosen.id);
  switch (chosen.type) {
    case quick_switcher::QuickSwitcherResultType::document: navigateToDocument(chosen.id); return;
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
