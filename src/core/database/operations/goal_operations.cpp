#include "core/database/operations/goal_operations.h"

#include "core/database/app_database.h"
#include "platform/sql/database.h"

namespace tellwick::database {

namespace {
constexpr char kNewestFirst[] = "created_at DESC, id ASC";
}

Result<std::vector<GoalRow>, DatabaseError> GoalOperations::getGoalsForProjectIncludingGlobal(
    const std::string& projectId) const {
  return db_->goals().select(
      Query{.where = "project_id = ? OR project_id IS NULL", .args = {projectId}, .orderBy = kNewestFirst});
}

Result<std::vector<GoalRow>, DatabaseError> GoalOperations::getActiveGoalsForProject(
    const std::optional<std::string>& projectId) const {
  if (!projectId) {
    return db_->goals().select(
        Query{.where = "project_id IS NULL AND status = 'active'", .orderBy = kNewestFirst});
  }
  return db_->goals().select(Query{.where = "(project_id = ? OR project_id IS NULL) AND status = 'active'",
                                   .args = {*projectId},
                                   .orderBy = kNewestFirst});
}

Result<std::int64_t, DatabaseError> GoalOperations::getProjectWordCount(const std::string& projectId) const {
  auto row = db_->connection().selectOne(
      "SELECT SUM(word_count) AS total FROM documents WHERE project_id = ? AND is_deleted = 0", {projectId});
  if (!row) return fail(DatabaseError(row.error()));
  if (!row.value() || (*row.value())["total"].isNull()) return std::int64_t{0};
  return (*row.value())["total"].asInt();
}

}  // namespace tellwick::database
