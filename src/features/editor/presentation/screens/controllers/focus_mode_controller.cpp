/*
 * Moves the editor view into and out of the focus mode overlay, with or without a page around it,
 * and gathers the counts shown there. place() asks its inputs afresh and reuses a page it made
 * before, so it can be repeated after a change of design or tint; take() undoes it. Wherever a
 * page is deleted the view is taken out of it first, since Qt destroys child widgets with their
 * parent.
 */
#include "features/editor/presentation/screens/controllers/focus_mode_controller.h"

#include "features/editor/bloc/editor_state.h"
#include "features/editor/presentation/panels/editor_page_container.h"
#include "features/goals/bloc/daily_goal_cubit.h"
#include "features/workspace/domain/entities/design_theme.h"

namespace tellwick::editor {

FocusModeController::FocusModeController(Inputs inputs) : inputs_(std::move(inputs)) {}

EditorPageContainer* FocusModeController::page() const { return page_; }

FocusModeCounts FocusModeController::counts(const editing::EditorLoaded& loaded) const {
  FocusModeCounts counts{.wordCount = loaded.wordCount, .sessionWordCount = loaded.sessionWordCount};
  // With no goal, or one that is not tracked, the goal fields keep their defaults and only the
  // word counts are filled.
  goals::DailyGoalCubit* daily = inputs_.dailyGoal ? inputs_.dailyGoal() : nullptr;
  if (daily && daily->state().tracking()) {
    const goals::DailyGoalState& goal = daily->state();
    counts.goalTarget = int(goal.effectiveTargetDisplay());
    counts.goalWordsWritten = int(goal.effectiveProgressDisplay());
    counts.goalAchieved = goal.status == goals::DailyGoalStatus::achieved;
  }
  return counts;
}

void FocusModeController::place() {
  QWidget* view = inputs_.view ? inputs_.view() : nullptr;
  FocusModeOverlay* overlay = inputs_.overlay ? inputs_.overlay() : nullptr;
  if (!view || !overlay) return;
  const workspace::DesignTheme* design = inputs_.design ? inputs_.design() : nullptr;
  if (!EditorPageContainer::givesPageLook(design)) {
    // A design without page colour or texture, or none: the editor alone on the backdrop.
    if (page_) {
      page_->setChild(nullptr);
      // The QPointer turns null with the delete, so the next place() knows that it has to make a
      // new page.
      delete page_.data();
    }
    overlay->setContent(view);
    return;
  }
  if (!page_) {
    // A view placed bare is released by the overlay before the page takes over as its content.
    if (overlay->content() == view) overlay->setContent(nullptr);
    page_ = new EditorPageContainer(inputs_.theme ? inputs_.theme() : ThemeData());
    overlay->setContent(page_);
  }
  page_->setTint(inputs_.tint ? inputs_.tint() : std::nullopt);
  page_->setDesignTheme(design);
  page_->setChild(view);
  // Focus given to the page goes on to the view, so typing reaches the text.
  page_->setFocusProxy(view);
}

bool FocusModeController::take() {
  QWidget* view = inputs_.view ? inputs_.view() : nullptr;
  FocusModeOverlay* overlay = inputs_.overlay ? inputs_.overlay() : nullptr;
  bool held = false;
  if (page_) {
    // Asked before the child is cleared, or the answer would be lost.
    held = view && page_->child() == view;
    page_->setChild(nullptr);
    if (overlay && overlay->content() == page_) overlay->setContent(nullptr);
    delete page_.data();
  }
  // Covers the view placed bare, where there is no page to look in.
  if (view && overlay && overlay->content() == view) {
    overlay->setContent(nullptr);
    held = true;
  }
  return held;
}

void FocusModeController::setTheme(const ThemeData& theme) {
  if (page_) page_->setTheme(theme);
}

}  // namespace tellwick::editor
