#pragma once

// Today's goal followed live while the writer works: the project's newest
// active daily goal, the editor's word-count reports added to its stored
// count, and the count saved 2 s after the last report. At the writer's
// local midnight the newest daily goal starts its day again from the count
// it had reached, so words written before midnight stay with the old day.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "features/goals/data/repositories/goal_repository.h"
#include "platform/state/cubit.h"
#include "platform/time/timer_source.h"

namespace tellwick::goals {

enum class DailyGoalStatus { initial, loading, none, active, achieved, error };

struct DailyGoalState {
  DailyGoalStatus status = DailyGoalStatus::initial;
  std::optional<GoalEntity> goal{};
  // The live count minus the goal's starting count, in its base unit.
  std::int64_t effectiveWordsWritten = 0;
  std::optional<std::string> errorMessage{};

  bool tracking() const {
    return goal && (status == DailyGoalStatus::active || status == DailyGoalStatus::achieved);
  }
  double effectiveProgress() const;
  std::int64_t effectiveProgressDisplay() const;
  std::int64_t effectiveTargetDisplay() const;
  std::string_view unitLabel() const;

  friend bool operator==(const DailyGoalState&, const DailyGoalState&) = default;
};

class DailyGoalCubit final : public Cubit<DailyGoalState> {
 public:
  static constexpr int kSaveDelayMs = 2000;

  // `timers` runs the save and midnight timers; unset, Qt timers. `clock`
  // tells the time of day; unset, the system's.
  explicit DailyGoalCubit(std::shared_ptr<GoalRepository> repository, std::shared_ptr<TimerSource> timers = {},
                          std::shared_ptr<WallClock> clock = {});
  ~DailyGoalCubit() override;

  void loadForProject(const std::string& projectId);
  // The open document's word count; O(1), writes nothing itself.
  void updateWordCount(std::int64_t wordCount);
  // Another document opened: its count is a new baseline, not written words.
  void documentChanged();

 protected:
  void onClose() override;

 private:
  void onGoals(const GoalList& goals);
  void track(const GoalEntity& goal);
  DateTime now() const;
  bool dayIsOver(const GoalEntity& goal) const;
  // Starts the newest daily goal's day again; false when it could not be stored.
  bool rollOver();
  void armMidnight();
  void refreshSceneGoal(const GoalEntity& goal);
  void emitProgress(const GoalEntity& goal, std::int64_t liveCount);
  void cancelSave();
  void armSave(qint64 delayMs);
  void scheduleSave(const std::string& goalId, std::int64_t count);
  void save(const std::string& goalId, std::int64_t count);

  std::shared_ptr<GoalRepository> repository_;
  std::shared_ptr<TimerSource> timers_;
  std::shared_ptr<WallClock> clock_;
  // The newest daily goal that is not paused, as last delivered: the one
  // whose day ends at midnight (tracked or already completed or missed).
  std::optional<GoalEntity> newestDaily_;
  std::unique_ptr<Timer> midnightTimer_;
  std::string projectId_;
  Subscription goalsSubscription_;
  // The save: two timer slots (see armSave), the goal and count it stores,
  // and when it is due (2 s after the last report).
  std::unique_ptr<Timer> saveTimers_[2];
  int saveSlot_ = 0;
  bool saveArmed_ = false;
  std::string saveGoalId_;
  std::int64_t saveCount_ = 0;
  qint64 saveDueMs_ = 0;
  // The tracked goal's stored count as last delivered (plus what a document
  // switch folded in), the report it is measured from, and the last report.
  std::int64_t storedCount_ = 0;
  std::optional<std::int64_t> baseline_;
  std::optional<std::int64_t> lastReported_;
  std::int64_t liveCount_ = 0;
  bool unsaved_ = false;  // liveCount_ is not yet stored
};

}  // namespace tellwick::goals
