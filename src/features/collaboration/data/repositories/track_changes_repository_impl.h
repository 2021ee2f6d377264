/*
 * Implements the tracked changes interface on top of one operations object bound to the given
 * database. It keeps no marks of its own, so each read goes to that object and nothing here needs
 * refreshing after a write.
 */
#pragma once

// The tracked changes over the database's query group, row for record.

#include "core/database/operations/tracked_change_operations.h"
#include "features/collaboration/data/repositories/track_changes_repository.h"

namespace tellwick::collaboration {

class TrackChangesRepositoryImpl final : public TrackChangesRepository {
 public:
  explicit TrackChangesRepositoryImpl(database::AppDatabase& db) : operations_(db) {}

  Result<std::vector<TrackedChangeEntity>, database::DatabaseError> getChangesForDocument(
      const std::string& documentId) override;
  Stream<std::vector<TrackedChangeEntity>> watchChangesForDocument(const std::string& documentId) override;
  Result<void, database::DatabaseError> updateChangeStatus(const std::string& changeId, ChangeStatus status) override;
  Result<void, database::DatabaseError> acceptAllForDocument(const std::string& documentId) override;
  Result<void, database::DatabaseError> rejectAllForDocument(const std::string& documentId) override;

 private:
  // The only state held; reads, writes and watches all go through it, and so to the same database.
  database::TrackedChangeOperations operations_;
};

}  // namespace tellwick::collaboration
