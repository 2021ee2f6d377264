/*
 * Answers the review feature's reads and writes through the database's operations object. Rows
 * become entities on the way out and a status becomes its stored text on the way in, while a
 * database error is passed on as it came.
 */
#include "features/collaboration/data/repositories/track_changes_repository_impl.h"

#include "core/database/operations/stream_transform.h"
#include "features/collaboration/data/mappers/tracked_change_mapper.h"

namespace tellwick::collaboration {

namespace {

// Keeps the order of the rows. The single read and the watch both use it, so they build their
// marks in the same way.
std::vector<TrackedChangeEntity> changesFromRows(const std::vector<database::TrackedChangeRow>& rows) {
  std::vector<TrackedChangeEntity> changes;
  changes.reserve(rows.size());
  for (const auto& row : rows) changes.push_back(TrackedChangeMapper::fromRow(row));
  return changes;
}

// Reduces a write's result to success or failure. The number is dropped, so a write that reports 0
// counts as a success too.
Result<void, database::DatabaseError> done(const Result<int, database::DatabaseError>& written) {
  if (!written) return fail(written.error());
  return {};
}

}  // namespace

Result<std::vector<TrackedChangeEntity>, database::DatabaseError> TrackChangesRepositoryImpl::getChangesForDocument(
    const std::string& documentId) {
  auto rows = operations_.getTrackedChangesForDocument(documentId);
  if (!rows) return fail(rows.error());
  return changesFromRows(rows.value());
}

Stream<std::vector<TrackedChangeEntity>> TrackChangesRepositoryImpl::watchChangesForDocument(
    const std::string& documentId) {
  // Each list of rows the database stream delivers is converted as a whole, so listeners receive
  // complete lists and not single changes.
  return database::mapStream<std::vector<database::TrackedChangeRow>, std::vector<TrackedChangeEntity>>(
      operations_.watchTrackedChangesForDocument(documentId), changesFromRows);
}

Result<void, database::DatabaseError> TrackChangesRepositoryImpl::updateChangeStatus(const std::string& changeId,
                                                                                     ChangeStatus status) {
  // The status is stored as text, and storedStatusText must stay the counterpart of the reading
  // done in the mapper.
  return done(operations_.updateTrackedChangeStatus(changeId, std::string(storedStatusText(status))));
}

Result<void, database::DatabaseError> TrackChangesRepositoryImpl::acceptAllForDocument(const std::string& documentId) {
  return done(operations_.acceptAllTrackedChanges(documentId));
}

Result<void, database::DatabaseError> TrackChangesRepositoryImpl::rejectAllForDocument(const std::string& documentId) {
  return done(operations_.rejectAllTrackedChanges(documentId));
}

}  // namespace tellwick::collaboration
