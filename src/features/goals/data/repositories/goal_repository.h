#pragma once

// Writing goals over the goal query group; the one place that decides a
// goal's new status when its progress is stored. Database errors reach the
// caller.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/goals/domain/entities/goal_entity.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"
#include "platform/time/date_time.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::goals {

using GoalList = std::vector<GoalEntity>;

class GoalRepository {
 public:
  virtual ~GoalRepository() = default;

  // The project's goals and the global ones, newest first, at once and after
  // every change of the goals table.
  virtual Stream<GoalList> watchGoals(const std::string& projectId) = 0;
  // The project's goals and the global ones, newest first.
  virtual Result<GoalList, database::DatabaseError> getGoals(const std::string& projectId) = 0;
  // The same, status "active" only; without a project only the global ones.
  virtual Result<GoalList, database::DatabaseError> getActiveGoals(const std::optional<std::string>& projectId) = 0;
  virtual Result<std::optional<GoalEntity>, database::DatabaseError> getGoal(const std::string& goalId) = 0;
  virtual Result<void, database::DatabaseError> createGoal(const GoalEntity& goal) = 0;
  virtual Result<void, database::DatabaseError> updateGoal(const GoalEntity& goal) = 0;
  virtual Result<void, database::DatabaseError> deleteGoal(const std::string& goalId) = 0;
  // Stores a new count; an active goal that reaches its target becomes
  // "completed", one past its deadline and short of it "missed". A goal
  // that is gone writes nothing.
  virtual Result<void, database::DatabaseError> updateGoalProgress(const std::string& goalId, std::int64_t count) = 0;
  // Stored word counts of the project's documents not in the trash.
  virtual Result<std::int64_t, database::DatabaseError> getProjectWordCount(const std::string& projectId) = 0;
  // The project's final documents (folders and the trash left out).
  virtual Result<std::int64_t, database::DatabaseError> getProjectFinalDocCount(const std::string& projectId) = 0;
};

class GoalRepositoryImpl final : public GoalRepository {
 public:
  // `now` gives the time of changes and deadlines; unset, the local clock.
  explicit GoalRepositoryImpl(database::AppDatabase& db, std::function<DateTime()> now = {});

  Stream<GoalList> watchGoals(const std::string& projectId) override;
  Result<GoalList, database::DatabaseError> getGoals(const std::string& projectId) override;
  Result<GoalList, database::DatabaseError> getActiveGoals(const std::optional<std::string>& projectId) override;
  Result<std::optional<GoalEntity>, database::DatabaseError> getGoal(const std::string& goalId) override;
  Result<void, database::DatabaseError> createGoal(const GoalEntity& goal) override;
  Result<void, database::DatabaseError> updateGoal(const GoalEntity& goal) override;
  Result<void, database::DatabaseError> deleteGoal(const std::string& goalId) override;
  Result<void, database::DatabaseError> updateGoalProgress(const std::string& goalId, std::int64_t count) override;
  Result<std::int64_t, database::DatabaseError> getProjectWordCount(const std::string& projectId) override;
  Result<std::int64_t, database::DatabaseError> getProjectFinalDocCount(const std::string& projectId) override;

 private:
  database::AppDatabase* db_;
  std::function<DateTime()> now_;
};

}  // namespace tellwick::goals
