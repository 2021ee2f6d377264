#pragma once

// The upload queue: one entry per change to a synced table, in the order
// made. The uploader reads the current row of each entry when it uploads.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/sync/sync_error.h"
#include "platform/result/result.h"

namespace tellwick::sql {
class Database;
}

namespace tellwick::sync {

enum class UploadOperation { put, patch, remove };

struct UploadQueueEntry {
  std::int64_t id = 0;
  std::string table;
  std::optional<std::string> rowId;
  UploadOperation operation = UploadOperation::put;
  std::string createdAt;  // ISO-8601, UTC
};

// The oldest entries first; `limit` 0 reads them all.
[[nodiscard]] Result<std::vector<UploadQueueEntry>, SyncError> readUploadQueue(sql::Database& connection,
                                                                               int limit = 0);
[[nodiscard]] Result<std::int64_t, SyncError> uploadQueueLength(sql::Database& connection);
// Drops the entries up to and including `lastId`, once they are uploaded.
[[nodiscard]] Result<void, SyncError> removeUploadedEntries(sql::Database& connection, std::int64_t lastId);

}  // namespace tellwick::sync
