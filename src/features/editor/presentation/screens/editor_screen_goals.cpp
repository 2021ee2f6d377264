// The screen's writing goals: today's goal under the page, the same goal in
// focus mode, and the writing sessions recorded from the word counts.

#include <QVBoxLayout>

#include "core/router/app_router.h"
#include "core/router/route_names.h"
#include "platform/router/router.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/goals/bloc/daily_goal_cubit.h"
#include "features/goals/data/sessions/writing_session_recorder.h"
#include "features/goals/presentation/daily_goal_status_bar.h"

namespace tellwick::editor {

void EditorScreen::buildDailyGoal(QWidget* slot) {
  auto* layout = new QVBoxLayout(slot);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (services_.createSessionRecorder) sessionRecorder_ = services_.createSessionRecorder();
  dailyGoal_ = services_.createDailyGoalCubit ? services_.createDailyGoalCubit() : nullptr;
  if (!dailyGoal_) {
    slot->setFixedHeight(0);
    return;
  }
  // Pushed, so the goals screen's back returns to this editor.
  goalBar_ = new goals::DailyGoalStatusBar(
      dailyGoal_,
      [this] {
        if (services_.goNamed) return goNamed(routes::goals);
        if (router::Router* r = appRouter()) r->pushNamed(QLatin1String(routes::goals), {{QStringLiteral("projectId"), projectId_}});
      },
      theme_, slot);
  layout->addWidget(goalBar_);
  // Focus mode's pill shows the same goal.
  dailyGoalSubscription_ = dailyGoal_->stream().listen([this](const goals::DailyGoalState&) {
    const editing::EditorLoaded* loaded = editorBloc_->loaded();
    if (loaded && loaded->focusModeEnabled) focusOverlay_->setCounts(focusModeCounts(*loaded));
  });
  dailyGoal_->loadForProject(projectId_.toStdString());
}

void EditorScreen::feedWritingGoals(const editing::EditorLoaded& loaded) {
  // One state per content change (a transaction), so this runs once per
  // change and never per key event; only a new count goes on.
  const std::int64_t words = loaded.wordCount;
  if (goalDocumentId_ != loaded.document.id) {
    goalDocumentId_ = loaded.document.id;
    goalWordCount_ = words;
    if (dailyGoal_) {
      dailyGoal_->documentChanged();
      dailyGoal_->updateWordCount(words);
    }
    if (sessionRecorder_) sessionRecorder_->documentOpened(projectId_.toStdString(), loaded.document.id, words);
    return;
  }
  if (goalWordCount_ == words) return;
  goalWordCount_ = words;
  if (dailyGoal_) dailyGoal_->updateWordCount(words);
  if (sessionRecorder_) sessionRecorder_->wordCountChanged(words);
}

void EditorScreen::endWritingSession() {
  if (sessionRecorder_) sessionRecorder_->endSession();
}

void EditorScreen::closeWritingGoals() {
  dailyGoalSubscription_.cancel();
  sessionRecorder_.reset();  // ends the open session
  if (dailyGoal_) dailyGoal_->close();
}

}  // namespace tellwick::editor
