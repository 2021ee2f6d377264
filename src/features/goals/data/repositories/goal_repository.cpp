#include "features/goals/data/repositories/goal_repository.h"

#include "core/database/operations/goal_operations.h"
#include "features/goals/data/models/goal_model.h"

namespace tellwick::goals {

namespace {

Result<std::vector<GoalEntity>, database::DatabaseError> entities(
    Result<std::vector<database::GoalRow>, database::DatabaseError> rows) {
  if (!rows) return fail(rows.error());
  std::vector<GoalEntity> goals;
  goals.reserve(rows.value().size());
  for (const database::GoalRow& row : rows.value()) goals.push_back(GoalModel::fromRow(row));
  return goals;
}

}  // namespace

Result<std::vector<GoalEntity>, database::DatabaseError> GoalRepositoryImpl::getGoals(const std::string& projectId) {
  return entities(database::GoalOperations(*db_).getGoalsForProjectIncludingGlobal(projectId));
}

Result<std::vector<GoalEntity>, database::DatabaseError> GoalRepositoryImpl::getActiveGoals(
    const std::optional<std::string>& projectId) {
  return entities(database::GoalOperations(*db_).getActiveGoalsForProject(projectId));
}

Result<std::int64_t, database::DatabaseError> GoalRepositoryImpl::getProjectWordCount(const std::string& projectId) {
  return database::GoalOperations(*db_).getProjectWordCount(projectId);
}

}  // namespace tellwick::goals
