#pragma once

// Writing goals of a project together with the global goals (no project),
// and the project's stored word count that goals are measured against.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/goals_table.h"
#include "platform/result/result.h"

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
  // The same set with status "active"; without a project only the active
  // global goals.
  virtual Result<std::vector<GoalRow>, DatabaseError> getActiveGoalsForProject(
      const std::optional<std::string>& projectId) const;
  // The sum of `word_count` over the project's rows not in the trash
  // (folders too); 0 when none qualifies.
  virtual Result<std::int64_t, DatabaseError> getProjectWordCount(const std::string& projectId) const;

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database
