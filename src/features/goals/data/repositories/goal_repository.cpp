/*
 * Reads and writes goals by delegating to the goal query group and translating rows and goals
 * through GoalModel. Reads turn rows into entities, writes turn an entity into a companion, and
 * errors pass through unchanged. Storing progress is the one operation with logic of its own: it
 * reads the goal, works out a status and writes inside one transaction.
 */
#include "features/goals/data/repositories/goal_repository.h"

#include "core/database/operations/database_transaction.h"
#include "core/database/operations/goal_operations.h"
#include "core/database/operations/stream_transform.h"
#include "features/goals/data/models/goal_model.h"

namespace tellwick::goals {

namespace {

// Keeps the order of the rows; the daily goal cubit takes the first match in the list as the
// newest, so reordering here would change which goal it tracks.
GoalList toEntities(const std::vector<database::GoalRow>& rows) {
  GoalList goals;
  goals.reserve(rows.size());
  for (const database::GoalRow& row : rows) goals.push_back(GoalModel::fromRow(row));
  return goals;
}

Result<GoalList, database::DatabaseError> entities(Result<std::vector<database::GoalRow>, database::DatabaseError> rows) {
  if (!rows) return fail(rows.error());
  return toEntities(rows.value());
}

// Drops whatever value an operation yields on success and keeps only the error, so the interface
// does not expose the result types of the query group.
template <class T>
Result<void, database::DatabaseError> done(const Result<T, database::DatabaseError>& result) {
  if (!result) return fail(result.error());
  return {};
}

}  // namespace

// Only a pointer to the database is kept, so the database must outlive this repository.
GoalRepositoryImpl::GoalRepositoryImpl(database::AppDatabase& db, std::function<DateTime()> now)
    : db_(&db), now_(now ? std::move(now) : std::function<DateTime()>([] { return DateTime::now(); })) {}

Stream<GoalList> GoalRepositoryImpl::watchGoals(const std::string& projectId) {
  return database::mapStream<std::vector<database::GoalRow>, GoalList>(
      database::GoalOperations(*db_).watchGoalsForProject(projectId), toEntities);
}

Result<GoalList, database::DatabaseError> GoalRepositoryImpl::getGoals(const std::string& projectId) {
  return entities(database::GoalOperations(*db_).getGoalsForProjectIncludingGlobal(projectId));
}

Result<GoalList, database::DatabaseError> GoalRepositoryImpl::getActiveGoals(
    const std::optional<std::string>& projectId) {
  return entities(database::GoalOperations(*db_).getActiveGoalsForProject(projectId));
}

// Three outcomes: an error when the query failed, a success holding an empty optional when no row
// has this id, and a success holding the goal.
Result<std::optional<GoalEntity>, database::DatabaseError> GoalRepositoryImpl::getGoal(const std::string& goalId) {
  auto row = database::GoalOperations(*db_).getGoalById(goalId);
  if (!row) return fail(row.error());
  if (!row.value()) return std::optional<GoalEntity>();
  return std::optional<GoalEntity>(GoalModel::fromRow(*row.value()));
}

Result<void, database::DatabaseError> GoalRepositoryImpl::createGoal(const GoalEntity& goal) {
  return done(database::GoalOperations(*db_).insertGoal(GoalModel::toCompanion(goal)));
}

// Hands over every column as given, status included, with no status decided here. The caller
// should start from a current goal, since old values in it are written back as well.
Result<void, database::DatabaseError> GoalRepositoryImpl::updateGoal(const GoalEntity& goal) {
  return done(database::GoalOperations(*db_).updateGoal(GoalModel::toCompanion(goal)));
}

Result<void, database::DatabaseError> GoalRepositoryImpl::deleteGoal(const std::string& goalId) {
  return done(database::GoalOperations(*db_).deleteGoal(goalId));
}

Result<void, database::DatabaseError> GoalRepositoryImpl::updateGoalProgress(const std::string& goalId,
                                                                             std::int64_t count) {
  // Read and write together, so the tracker and the goals screen cannot
  // decide a status from each other's stale row.
  return database::runInTransaction(*db_, [&]() -> Result<void, database::DatabaseError> {
    auto stored = getGoal(goalId);
    if (!stored) return fail(stored.error());
    // A goal deleted in the meantime counts as success, so a late save from the tracker is not
    // reported as a failure.
    if (!stored.value()) return {};
    // One reading of the clock serves the change time and the deadline test, so the two cannot
    // disagree.
    const DateTime now = now_();
    const GoalEntity updated = stored.value()->copyWith(count, now);
    std::optional<std::string> status;
    // Only an active goal gets a new status; for a paused, completed or missed one the status
    // stays empty and just the count and time are passed on. The target is tested first, so a goal
    // that reaches it after its deadline still becomes completed.
    if (stored.value()->status == GoalStatus::active) {
      if (updated.isAchieved()) status = std::string(goalStatusName(GoalStatus::completed));
      else if (updated.isPastDeadline(now)) status = std::string(goalStatusName(GoalStatus::missed));
    }
    return done(database::GoalOperations(*db_).updateGoalProgress(goalId, count, status, now));
  });
}

Result<std::int64_t, database::DatabaseError> GoalRepositoryImpl::getProjectWordCount(const std::string& projectId) {
  return database::GoalOperations(*db_).getProjectWordCount(projectId);
}

Result<std::int64_t, database::DatabaseError> GoalRepositoryImpl::getProjectFinalDocCount(
    const std::string& projectId) {
  return database::GoalOperations(*db_).getProjectFinalDocCount(projectId);
}

}  // namespace tellwick::goals
