#pragma once

// Writing goals of a project together with the global goals (no project),
// and the project's stored counts that goals are measured against.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/goals_table.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"
#include "platform/time/date_time.h"

namespace tellwick::database {

class AppDatabase;

class GoalOperations {
 public:
  explicit GoalOperations(AppDatabase& db) : db_(&db) {}
  virtual ~GoalOperations() = default;

  // The project's goals and every global goal, newest `created_at` first
  // (ties by id).
  virtual Result<std::vector<GoalRow>, DatabaseError> getGoalsForProjectIncludingGlobal(
      const std::string& projectId) const;
  // The same list at once and after every change of the goals table.
  virtual Stream<std::vector<GoalRow>> watchGoalsForProject(const std::string& projectId) const;
  // The same set with status "active"; without a project only the active
  // global goals.
  virtual Result<std::vector<GoalRow>, DatabaseError> getActiveGoalsForProject(
      const std::optional<std::string>& projectId) const;
  virtual Result<std::optional<GoalRow>, DatabaseError> getGoalById(const std::string& goalId) const;
  virtual Result<std::int64_t, DatabaseError> insertGoal(const GoalsCompanion& companion) const;
  // Writes the companion's present columns into the row of its id; no row, no change.
  virtual Result<int, DatabaseError> updateGoal(const GoalsCompanion& companion) const;
  // `current_words`, the status when one is given, and `updated_at`.
  virtual Result<int, DatabaseError> updateGoalProgress(const std::string& goalId, std::int64_t count,
                                                        const std::optional<std::string>& status,
                                                        DateTime updatedAt) const;
  virtual Result<int, DatabaseError> deleteGoal(const std::string& goalId) const;
  // The sum of `word_count` over the project's rows not in the trash
  // (folders too); 0 when none qualifies.
  virtual Result<std::int64_t, DatabaseError> getProjectWordCount(const std::string& projectId) const;
  // The project's documents with status "final", folders and the trash left out.
  virtual Result<std::int64_t, DatabaseError> getProjectFinalDocCount(const std::string& projectId) const;

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database
