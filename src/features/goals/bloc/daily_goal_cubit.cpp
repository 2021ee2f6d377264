#include "features/goals/bloc/daily_goal_cubit.h"

#include <QString>

#include <algorithm>
#include <limits>

#include "features/goals/domain/goal_form.h"
#include "platform/log/debug_log.h"

namespace tellwick::goals {

namespace {
const QString kSource = QStringLiteral("DailyGoalCubit");
const std::string kLoadFailed = "Failed to load goals";

DailyGoalStatus statusFor(const GoalEntity& goal, std::int64_t written) {
  return written < goal.targetWords ? DailyGoalStatus::active : DailyGoalStatus::achieved;
}
}  // namespace

double DailyGoalState::effectiveProgress() const {
  if (!goal || goal->targetWords <= 0) return 0;
  return std::clamp(double(effectiveWordsWritten) / double(goal->targetWords), 0.0, 1.0);
}

std::int64_t DailyGoalState::effectiveProgressDisplay() const {
  if (!goal) return 0;
  return goal->metric == GoalMetric::pages ? floorPages(effectiveWordsWritten) : effectiveWordsWritten;
}

std::int64_t DailyGoalState::effectiveTargetDisplay() const { return goal ? goal->targetDisplay() : 0; }

std::string_view DailyGoalState::unitLabel() const { return goal ? goalUnitWord(goal->metric) : "words"; }

DailyGoalCubit::DailyGoalCubit(std::shared_ptr<GoalRepository> repository, std::shared_ptr<TimerSource> timers,
                               std::shared_ptr<WallClock> clock)
    : Cubit(DailyGoalState{}),
      repository_(std::move(repository)),
      timers_(timers ? std::move(timers) : makeQtTimerSource()),
      clock_(clock ? std::move(clock) : makeSystemWallClock()) {}

DailyGoalCubit::~DailyGoalCubit() { onClose(); }

void DailyGoalCubit::onClose() {
  // A count reported less than 2 s before closing is not stored.
  cancelSave();
  midnightTimer_.reset();
  goalsSubscription_.cancel();
}

void DailyGoalCubit::loadForProject(const std::string& projectId) {
  if (isClosed()) return;
  projectId_ = projectId;
  cancelSave();
  midnightTimer_.reset();
  newestDaily_.reset();
  baseline_.reset();
  DailyGoalState loading = state();
  loading.status = DailyGoalStatus::loading;
  emitState(loading);
  goalsSubscription_ = repository_->watchGoals(projectId).listen(
      [this](const GoalList& goals) { onGoals(goals); },
      [this](const std::string&) {
        DailyGoalState failed = state();
        failed.status = DailyGoalStatus::error;
        failed.errorMessage = kLoadFailed;
        emitState(failed);
      });
}

void DailyGoalCubit::onGoals(const GoalList& goals) {
  // Newest first; rows that sync doubled keep the order's first (created, id).
  const auto daily = std::find_if(goals.begin(), goals.end(), [](const GoalEntity& g) {
    return g.type == GoalType::daily && g.status != GoalStatus::paused;
  });
  if (daily == goals.end()) newestDaily_.reset();
  else newestDaily_ = *daily;
  // A day that ended while the app was closed starts again now; the stored
  // change comes back as the next list.
  if (newestDaily_ && dayIsOver(*newestDaily_) && rollOver()) return;
  armMidnight();
  const auto tracked = std::find_if(goals.begin(), goals.end(), [](const GoalEntity& g) {
    return g.type == GoalType::daily && g.status == GoalStatus::active;
  });
  if (tracked == goals.end()) {
    cancelSave();
      emitState(DailyGoalState{.status = DailyGoalStatus::none});
    return;
  }
  if (tracked->metric == GoalMetric::scenes) {
    storedCount_ = tracked->currentWords;
    refreshSceneGoal(*tracked);
    return;
  }
  const bool sameGoal = state().goal && state().goal->id == tracked->id;
  if (sameGoal && (saveArmed_ || unsaved_)) {
    // Words not yet saved stay counted: the pending save carries them.
    emitProgress(*tracked, liveCount_);
    return;
  }
  track(*tracked);
}

void DailyGoalCubit::track(const GoalEntity& goal) {
  // The last report stays the baseline, also after the echo of our own
  // save, so the first change after it is counted in full.
  baseline_ = lastReported_;
  unsaved_ = false;
  storedCount_ = goal.currentWords;
  liveCount_ = storedCount_;
  emitProgress(goal, storedCount_);
}

DateTime DailyGoalCubit::now() const {
  return DateTime::fromMicrosecondsSinceEpoch(clock_->nowUs(), DateTime::Kind::Local);
}

bool DailyGoalCubit::dayIsOver(const GoalEntity& goal) const {
  // A daily goal without a deadline has no day to end.
  return goal.endDate && goal.endDate->isBefore(defaultGoalPeriod(GoalType::daily, now()).start);
}

bool DailyGoalCubit::rollOver() {
  const GoalEntity old = *newestDaily_;
  const bool tracked = state().tracking() && state().goal->id == old.id;
  // Everything counted up to now belongs to the day that ended, saved or not.
  const std::int64_t reached = tracked ? liveCount_ : old.currentWords;
  const GoalPeriod today = defaultGoalPeriod(GoalType::daily, now());
  GoalEntity renewed = old;
  renewed.status = GoalStatus::active;
  renewed.startingWords = reached;
  renewed.currentWords = reached;
  renewed.startDate = today.start;
  renewed.endDate = today.end;
  renewed.updatedAt = now();
  auto stored = repository_->updateGoal(renewed);
  if (!stored) {
    logDebug(kSource, QStringLiteral("failed to start the new day: %1")
                          .arg(QString::fromStdString(stored.error().logText())));
    return false;
  }
  cancelSave();
  newestDaily_ = renewed;
  armMidnight();
  if (renewed.metric == GoalMetric::scenes) {
    storedCount_ = reached;
    refreshSceneGoal(renewed);
  } else {
    track(renewed);
  }
  return true;
}

void DailyGoalCubit::armMidnight() {
  midnightTimer_.reset();
  if (!newestDaily_ || !newestDaily_->endDate) return;
  const DateTime at = now();
  const DateTime next = defaultGoalPeriod(GoalType::daily, at).end.addSeconds(1);
  const qint64 ms = std::clamp<qint64>((next - at).count() / 1000 + 1, 1, std::numeric_limits<int>::max());
  midnightTimer_ = timers_->startSingleShot(int(ms), [this] {
    // The timer may run ahead of the time of day (a suspended machine):
    // it is armed again until the day is really over.
    if (isClosed() || !newestDaily_) return;
    if (!dayIsOver(*newestDaily_) || !rollOver()) armMidnight();
  });
}

void DailyGoalCubit::emitProgress(const GoalEntity& goal, std::int64_t liveCount) {
  const std::int64_t written = liveCount - goal.startingWords;
  emitState(DailyGoalState{.status = statusFor(goal, written), .goal = goal, .effectiveWordsWritten = written});
}

void DailyGoalCubit::updateWordCount(std::int64_t wordCount) {
  const std::int64_t n = std::max<std::int64_t>(wordCount, 0);
  // Past midnight with the timer not yet run: the new day starts before
  // this report is counted.
  if (!isClosed() && newestDaily_ && dayIsOver(*newestDaily_)) rollOver();
  // Kept while no goal is tracked yet too: the document's count when the
  // goals arrive is where today's writing in it is measured from.
  lastReported_ = n;
  if (isClosed() || !state().tracking()) return;
  if (state().goal->metric == GoalMetric::scenes) {
    refreshSceneGoal(*state().goal);
    return;
  }
  if (!baseline_) {
    baseline_ = n;
    return;
  }
  const std::int64_t live = storedCount_ + (n - *baseline_);
  // Nothing new and nothing left unsaved: no write while nothing changes.
  if (live == liveCount_ && !unsaved_) return;
  liveCount_ = live;
  unsaved_ = true;
  emitProgress(*state().goal, live);
  scheduleSave(state().goal->id, live);
}

void DailyGoalCubit::documentChanged() {
  // What was written in the last document stays in the stored count.
  if (baseline_) storedCount_ = liveCount_;
  baseline_.reset();
  lastReported_.reset();
}

void DailyGoalCubit::refreshSceneGoal(const GoalEntity& goal) {
  auto count = repository_->getProjectFinalDocCount(projectId_);
  if (!count) {
    logDebug(kSource, QStringLiteral("failed to refresh scene goal: %1")
                          .arg(QString::fromStdString(count.error().logText())));
    return;
  }
  const std::int64_t c = count.value();
  const GoalEntity refreshed = goal.copyWith(c, goal.updatedAt);
  liveCount_ = c;
  emitProgress(refreshed, c);
  // Stored only when it changed: a save re-delivers the goals, and an
  // unchanged recount would write (and upload) every 2 s forever.
  // `goal` may be the state's own, which the progress just replaced.
  if (c != storedCount_) scheduleSave(refreshed.id, c);
  else cancelSave();
}

void DailyGoalCubit::cancelSave() {
  saveTimers_[0].reset();
  saveTimers_[1].reset();
  saveArmed_ = false;
}

void DailyGoalCubit::scheduleSave(const std::string& goalId, std::int64_t count) {
  // One timer runs per 2 s whatever the rate of reports: each report only
  // moves the due time, and the timer, when it fires early, waits the rest.
  saveGoalId_ = goalId;
  saveCount_ = count;
  saveDueMs_ = timers_->nowMs() + kSaveDelayMs;
  if (!saveArmed_) armSave(kSaveDelayMs);
}

void DailyGoalCubit::armSave(qint64 delayMs) {
  saveArmed_ = true;
  // Into the other slot: the timer that is firing now must not be destroyed
  // inside its own callback.
  saveSlot_ = 1 - saveSlot_;
  saveTimers_[saveSlot_] = timers_->startSingleShot(int(delayMs), [this] {
    const qint64 left = saveDueMs_ - timers_->nowMs();
    if (left > 0) {
      armSave(left);
      return;
    }
    saveArmed_ = false;
    save(saveGoalId_, saveCount_);
  });
}

void DailyGoalCubit::save(const std::string& goalId, std::int64_t count) {
  if (isClosed() || !state().goal) return;
  auto saved = repository_->updateGoalProgress(goalId, count);
  if (saved) {
    if (count == liveCount_) unsaved_ = false;
  } else {
    // Kept unsaved: the next report tries again.
      logDebug(kSource, QStringLiteral("failed to persist progress: %1")
                          .arg(QString::fromStdString(saved.error().logText())));
  }
}

}  // namespace tellwick::goals
