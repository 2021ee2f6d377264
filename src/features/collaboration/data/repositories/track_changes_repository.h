#pragma once

// The tracked changes of one document, for the editor's review marks.

#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/collaboration/domain/tracked_change_entity.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::collaboration {

class TrackChangesRepository {
 public:
  virtual ~TrackChangesRepository() = default;

  // Oldest first.
  virtual Result<std::vector<TrackedChangeEntity>, database::DatabaseError> getChangesForDocument(
      const std::string& documentId) = 0;
  // A new list whenever the document's rows change.
  virtual Stream<std::vector<TrackedChangeEntity>> watchChangesForDocument(const std::string& documentId) = 0;
  virtual Result<void, database::DatabaseError> updateChangeStatus(const std::string& changeId,
                                                                   ChangeStatus status) = 0;
  // Only the document's pending changes are decided.
  virtual Result<void, database::DatabaseError> acceptAllForDocument(const std::string& documentId) = 0;
  virtual Result<void, database::DatabaseError> rejectAllForDocument(const std::string& documentId) = 0;
};

}  // namespace tellwick::collaboration
