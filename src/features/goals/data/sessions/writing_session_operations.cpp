/*
 * Reads and inserts session rows through the writing_sessions table of the database it points to,
 * handing a database error back in the Result.
 */
#include "features/goals/data/sessions/writing_session_operations.h"

#include "core/database/app_database.h"

namespace tellwick::goals {

Result<std::vector<database::WritingSession>, database::DatabaseError> WritingSessionOperations::getSessionsForProject(
    const std::string& projectId) const {
  // The id settles ties between equal start times, so repeated reads give the same order.
  return db_->writingSessions().select(
      database::Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "start_time DESC, id ASC"});
}

Result<void, database::DatabaseError> WritingSessionOperations::insertSession(
    const database::WritingSession& session) const {
  auto inserted = db_->writingSessions().insert(session);
  if (!inserted) return fail(inserted.error());
  return {};
}

}  // namespace tellwick::goals
