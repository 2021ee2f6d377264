// The screen's writing goals: today's goal under the page, the same goal in
// focus mode, and the writing sessions recorded from the word counts.

#include "core/router/app_router.h"
#include "core/router/route_names.h"
#include "platform/router/router.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/panels/focus_mode_overlay.h"
#include "features/editor/presentation/screens/controllers/writing_goals_controller.h"
#include "features/editor/presentation/screens/controllers/focus_mode_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"

namespace tellwick::editor {

void EditorScreen::buildDailyGoal(QWidget* slot) {
  goals_ = std::make_unique<WritingGoalsController>(WritingGoalsController::Inputs{
      .projectId = projectId_.toStdString(),
      .createDailyGoalCubit = services_.createDailyGoalCubit,
      .createSessionRecorder = services_.createSessionRecorder,
      // Pushed, so the goals screen's back returns to this editor.
      .openGoals =
          [this] {
            if (services_.goNamed) return goNamed(routes::goals);
            if (router::Router* r = appRouter()) r->pushNamed(QLatin1String(routes::goals), {{QStringLiteral("projectId"), projectId_}});
          },
      // Focus mode's pill shows the same goal.
      .goalChanged =
          [this] {
            const editing::EditorLoaded* loaded = editorBloc_->loaded();
            if (loaded && loaded->focusModeEnabled) focusOverlay_->setCounts(focusMode_->counts(*loaded));
          },
  });
  goals_->build(slot, theme_);
}

void EditorScreen::endWritingSession() {
  if (goals_) goals_->endSession();
}

goals::DailyGoalCubit* EditorScreen::dailyGoal() const { return goals_ ? goals_->dailyGoal() : nullptr; }

goals::DailyGoalStatusBar* EditorScreen::dailyGoalBar() const { return goals_ ? goals_->bar() : nullptr; }

}  // namespace tellwick::editor
