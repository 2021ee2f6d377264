#pragma once

// Writing goals over the goal query group. The reads the assistant's goal
// and word-count tools need; database errors reach the caller.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/goals/domain/entities/goal_entity.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::goals {

class GoalRepository {
 public:
  virtual ~GoalRepository() = default;

  // The project's goals and the global ones, newest first.
  virtual Result<std::vector<GoalEntity>, database::DatabaseError> getGoals(const std::string& projectId) = 0;
  // The same, status "active" only; without a project only the global ones.
  virtual Result<std::vector<GoalEntity>, database::DatabaseError> getActiveGoals(
      const std::optional<std::string>& projectId) = 0;
  // Stored word counts of the project's documents not in the trash.
  virtual Result<std::int64_t, database::DatabaseError> getProjectWordCount(const std::string& projectId) = 0;
};

class GoalRepositoryImpl final : public GoalRepository {
 public:
  explicit GoalRepositoryImpl(database::AppDatabase& db) : db_(&db) {}

  Result<std::vector<GoalEntity>, database::DatabaseError> getGoals(const std::string& projectId) override;
  Result<std::vector<GoalEntity>, database::DatabaseError> getActiveGoals(
      const std::optional<std::string>& projectId) override;
  Result<std::int64_t, database::DatabaseError> getProjectWordCount(const std::string& projectId) override;

 private:
  database::AppDatabase* db_;
};

}  // namespace tellwick::goals
