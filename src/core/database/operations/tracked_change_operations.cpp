/*
 * Reads and decides the tracked changes of a document through the database's tracked changes
 * table. The one-time read and the watch share a single query, so both give the same rows in the
 * same order. Accepting or rejecting all is one conditional update over the undecided rows, while
 * a single change is found by its id alone.
 */
#include "core/database/operations/tracked_change_operations.h"

#include "core/database/app_database.h"

namespace tellwick::database {

namespace {

Query trackedChangesOf(const std::string& documentId) {
  return Query{.where = "document_id = ?", .args = {documentId}, .orderBy = "created_at ASC"};
}

// A synced row without a status reads as pending, so it is decided with them.
constexpr const char* kPendingOf = "document_id = ? AND (status = 'pending' OR status IS NULL)";

// Assigns the status and no other field, so a decision carries nothing else into the update.
TrackedChangesTableCompanion withStatus(const std::string& status) {
  TrackedChangesTableCompanion companion;
  companion.status = status;
  return companion;
}

}  // namespace

Result<std::vector<TrackedChangeRow>, DatabaseError> TrackedChangeOperations::getTrackedChangesForDocument(
    const std::string& documentId) const {
  return db_->trackedChangesTable().select(trackedChangesOf(documentId));
}

Stream<std::vector<TrackedChangeRow>> TrackedChangeOperations::watchTrackedChangesForDocument(
    const std::string& documentId) const {
  return db_->trackedChangesTable().watch(trackedChangesOf(documentId));
}

// Rows already accepted or rejected do not match the filter, so a repeated call changes 0 rows.
Result<int, DatabaseError> TrackedChangeOperations::acceptAllTrackedChanges(const std::string& documentId) const {
  return db_->trackedChangesTable().update(withStatus("accepted"),
                                           Where{kPendingOf, {documentId}});
}

Result<int, DatabaseError> TrackedChangeOperations::rejectAllTrackedChanges(const std::string& documentId) const {
  return db_->trackedChangesTable().update(withStatus("rejected"),
                                           Where{kPendingOf, {documentId}});
}

Result<int, DatabaseError> TrackedChangeOperations::updateTrackedChangeStatus(const std::string& changeId,
                                                                              const std::string& status) const {
  return db_->trackedChangesTable().update(withStatus(status), Where{"id = ?", {changeId}});
}

}  // namespace tellwick::database
