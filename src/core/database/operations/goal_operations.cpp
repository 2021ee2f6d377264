/*
 * Reads and writes goal rows through the goals table, and takes a project's totals from the
 * documents table with plain SQL. Lists for a project also hold the goals whose project_id is
 * NULL, and the one-time and watched lists share their condition and order. The totals are
 * computed from the document rows at each call, and storing one in a goal is a separate call that
 * the caller makes.
 */
#include "core/database/operations/goal_operations.h"

#include "core/database/app_database.h"
#include "platform/sql/database.h"

namespace tellwick::database {

namespace {
constexpr char kNewestFirst[] = "created_at DESC, id ASC";
// Usable bare only as a whole condition. AND binds tighter than OR, so joining a status test to it
// needs parentheses, as in getActiveGoalsForProject; without them the project's own goals would
// pass whatever their status.
constexpr char kProjectOrGlobal[] = "project_id = ? OR project_id IS NULL";

// The statement must take the project id as its one parameter and name its result "total", the
// column read here.
Result<std::int64_t, DatabaseError> countOf(AppDatabase& db, const char* sql, const std::string& projectId) {
  auto row = db.connection().selectOne(sql, {projectId});
  if (!row) return fail(DatabaseError(row.error()));
  // SUM over no rows still returns one row, holding NULL, which counts as 0 here; a failed query
  // stays an error.
  if (!row.value() || (*row.value())["total"].isNull()) return std::int64_t{0};
  return (*row.value())["total"].asInt();
}
}  // namespace

Result<std::vector<GoalRow>, DatabaseError> GoalOperations::getGoalsForProjectIncludingGlobal(
    const std::string& projectId) const {
  return db_->goals().select(Query{.where = kProjectOrGlobal, .args = {projectId}, .orderBy = kNewestFirst});
}

Stream<std::vector<GoalRow>> GoalOperations::watchGoalsForProject(const std::string& projectId) const {
  return db_->goals().watch(Query{.where = kProjectOrGlobal, .args = {projectId}, .orderBy = kNewestFirst});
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

Result<std::optional<GoalRow>, DatabaseError> GoalOperations::getGoalById(const std::string& goalId) const {
  return db_->goals().selectOne(Query{.where = "id = ?", .args = {goalId}});
}

Result<std::int64_t, DatabaseError> GoalOperations::insertGoal(const GoalsCompanion& companion) const {
  return db_->goals().insert(companion);
}

Result<int, DatabaseError> GoalOperations::updateGoal(const GoalsCompanion& companion) const {
  return db_->goals().updateByKey(companion);
}

Result<int, DatabaseError> GoalOperations::updateGoalProgress(const std::string& goalId, std::int64_t count,
                                                              const std::optional<std::string>& status,
                                                              DateTime updatedAt) const {
  // The status is set only when given, so a plain progress update keeps the stored one. The count
  // replaces current_words and is not added to it: 500 stored and 620 passed gives 620.
  GoalsCompanion changes;
  changes.currentWords = count;
  if (status) changes.status = *status;
  changes.updatedAt = updatedAt;
  return db_->goals().update(changes, Where{"id = ?", {goalId}});
}

Result<int, DatabaseError> GoalOperations::deleteGoal(const std::string& goalId) const {
  return db_->goals().deleteWhere(Where{"id = ?", {goalId}});
}

Result<std::int64_t, DatabaseError> GoalOperations::getProjectWordCount(const std::string& projectId) const {
  // SUM skips NULL counts: rows with 120, NULL and 30 give 150.
  return countOf(*db_, "SELECT SUM(word_count) AS total FROM documents WHERE project_id = ? AND is_deleted = 0",
                 projectId);
}

Result<std::int64_t, DatabaseError> GoalOperations::getProjectFinalDocCount(const std::string& projectId) const {
  return countOf(*db_,
                 "SELECT COUNT(*) AS total FROM documents WHERE project_id = ? AND status = 'final' "
                 "AND is_folder = 0 AND is_deleted = 0",
                 projectId);
}

}  // namespace tellwick::database
