#pragma once

// The screen's writing goals: today's goal under the page and the writing
// sessions recorded from the open document's word counts.
// Contract: `build` makes the session recorder and the goal's holder (the
// slot stays empty, 0 high, without one) and loads the project's goal. `feed`
// takes one report per content change: a new document restarts the counting
// (the goal hears of the switch and the recorder of the opening, neither of
// it as writing); the same document's unchanged count is dropped; a new
// count goes to both. `goalChanged` runs after every new goal state, for
// focus mode's pill. `close` ends the open session and closes the holder.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/theme/theme_data.h"
#include "platform/stream/stream.h"

class QWidget;

namespace tellwick::goals {
class DailyGoalCubit;
class DailyGoalStatusBar;
class WritingSessionRecorder;
}  // namespace tellwick::goals

namespace tellwick::editor {

class WritingGoalsController {
 public:
  struct Inputs {
    std::string projectId;
    std::function<std::shared_ptr<goals::DailyGoalCubit>()> createDailyGoalCubit;
    std::function<std::unique_ptr<goals::WritingSessionRecorder>()> createSessionRecorder;
    // The bar's tap: the goals page.
    std::function<void()> openGoals;
    std::function<void()> goalChanged;
  };

  explicit WritingGoalsController(Inputs inputs);
  ~WritingGoalsController();
  WritingGoalsController(const WritingGoalsController&) = delete;
  WritingGoalsController& operator=(const WritingGoalsController&) = delete;

  void build(QWidget* slot, const ThemeData& theme);
  void feed(const std::string& documentId, std::int64_t words);
  // The window closes: the open writing session is recorded.
  void endSession();
  void close();
  void setTheme(const ThemeData& theme);

  goals::DailyGoalCubit* dailyGoal() const { return dailyGoal_.get(); }
  goals::DailyGoalStatusBar* bar() const { return bar_; }

 private:
  Inputs inputs_;
  std::shared_ptr<goals::DailyGoalCubit> dailyGoal_;
  goals::DailyGoalStatusBar* bar_ = nullptr;
  std::unique_ptr<goals::WritingSessionRecorder> sessionRecorder_;
  Subscription subscription_;
  std::optional<std::int64_t> wordCount_;
  std::optional<std::string> documentId_;
};

}  // namespace tellwick::editor
