#pragma once

// The reviewers' tracked changes of one document: the marks only. Deciding a
// change writes its status and nothing else; the document's text is never
// touched here.

#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/tracked_changes_table.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {

class AppDatabase;

class TrackedChangeOperations {
 public:
  explicit TrackedChangeOperations(AppDatabase& db) : db_(&db) {}
  virtual ~TrackedChangeOperations() = default;

  // Oldest first.
  virtual Result<std::vector<TrackedChangeRow>, DatabaseError> getTrackedChangesForDocument(
      const std::string& documentId) const;
  // The same list at once and after every change of the tracked_changes table.
  virtual Stream<std::vector<TrackedChangeRow>> watchTrackedChangesForDocument(const std::string& documentId) const;
  // Only the document's pending rows change; rows changed.
  virtual Result<int, DatabaseError> acceptAllTrackedChanges(const std::string& documentId) const;
  virtual Result<int, DatabaseError> rejectAllTrackedChanges(const std::string& documentId) const;
  // Whatever the row's current status; rows changed.
  virtual Result<int, DatabaseError> updateTrackedChangeStatus(const std::string& changeId,
                                                               const std::string& status) const;

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database
