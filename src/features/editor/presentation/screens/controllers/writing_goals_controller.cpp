/*
 * Passes the open document's word count on to a daily goal and a session recorder, either of which
 * may be absent. `build` creates both and must come before the first `feed`, which remembers the
 * last document and count to tell a switch from an edit.
 */
#include "features/editor/presentation/screens/controllers/writing_goals_controller.h"

#include <QVBoxLayout>

#include "features/goals/bloc/daily_goal_cubit.h"
#include "features/goals/data/sessions/writing_session_recorder.h"
#include "features/goals/presentation/daily_goal_status_bar.h"

namespace tellwick::editor {

WritingGoalsController::WritingGoalsController(Inputs inputs) : inputs_(std::move(inputs)) {}

WritingGoalsController::~WritingGoalsController() { close(); }

void WritingGoalsController::build(QWidget* slot, const ThemeData& theme) {
  auto* layout = new QVBoxLayout(slot);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Made before the goal is tested, so sessions are recorded even where there is no goal and the
  // slot shrinks to nothing.
  if (inputs_.createSessionRecorder) sessionRecorder_ = inputs_.createSessionRecorder();
  dailyGoal_ = inputs_.createDailyGoalCubit ? inputs_.createDailyGoalCubit() : nullptr;
  if (!dailyGoal_) {
    slot->setFixedHeight(0);
    return;
  }
  bar_ = new goals::DailyGoalStatusBar(
      dailyGoal_,
      [this] {
        if (inputs_.openGoals) inputs_.openGoals();
      },
      theme, slot);
  layout->addWidget(bar_);
  subscription_ = dailyGoal_->stream().listen([this](const goals::DailyGoalState&) {
    if (inputs_.goalChanged) inputs_.goalChanged();
  });
  // Loading comes last, so the bar and the subscription are in place for the states it brings.
  dailyGoal_->loadForProject(inputs_.projectId);
}

void WritingGoalsController::feed(const std::string& documentId, std::int64_t words) {
  // One report per content change (a transaction), never per key event; only a new count goes on.
  if (documentId_ != documentId) {
    documentId_ = documentId;
    wordCount_ = words;
    if (dailyGoal_) {
      dailyGoal_->documentChanged();
      dailyGoal_->updateWordCount(words);
    }
    if (sessionRecorder_) sessionRecorder_->documentOpened(inputs_.projectId, documentId, words);
    return;
  }
  if (wordCount_ == words) return;
  wordCount_ = words;
  if (dailyGoal_) dailyGoal_->updateWordCount(words);
  if (sessionRecorder_) sessionRecorder_->wordCountChanged(words);
}

void WritingGoalsController::endSession() {
  if (sessionRecorder_) sessionRecorder_->endSession();
}

void WritingGoalsController::close() {
  subscription_.cancel();
  sessionRecorder_.reset();  // ends the open session
  if (dailyGoal_) dailyGoal_->close();
}

void WritingGoalsController::setTheme(const ThemeData& theme) {
  if (bar_) bar_->setTheme(theme);
}

}  // namespace tellwick::editor
