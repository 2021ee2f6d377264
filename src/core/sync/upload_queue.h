#pragma once

// The upload queue: one entry per changed row of a synced table, oldest
// first. A batch reads each row as it is when the batch is taken; an entry
// leaves the queue only when no newer edit merged into it meanwhile.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/sync/sync_error.h"
#include "core/sync/sync_schema.h"
#include "platform/json/json.h"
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
  // A patch's changed columns; none means every declared column.
  std::optional<std::vector<std::string>> columns;
  std::int64_t revision = 0;
};

// One queued change as it travels: a put carries every declared column, a
// patch its changed ones, a delete none. Values keep their stored kind.
struct UploadChange {
  std::int64_t entryId = 0;
  std::int64_t revision = 0;
  UploadOperation operation = UploadOperation::put;
  std::string table;
  std::string rowId;
  Json values = Json::object();
};

struct UploadBatch {
  std::vector<UploadChange> changes;
  bool empty() const { return changes.empty(); }
};

// The oldest entries first; `limit` 0 reads them all.
[[nodiscard]] Result<std::vector<UploadQueueEntry>, SyncError> readUploadQueue(sql::Database& connection,
                                                                               int limit = 0);
[[nodiscard]] Result<std::int64_t, SyncError> uploadQueueLength(sql::Database& connection);

// The oldest `limit` entries with their rows' current values; with
// `afterEntryId`, the oldest after that entry (those before are on their way).
// An entry whose row has gone (local-only mode removed it) or whose table is
// not synced is dropped from the queue and logged.
[[nodiscard]] Result<UploadBatch, SyncError> nextUploadBatch(sql::Database& connection, const SyncSchema& schema,
                                                             int limit, std::int64_t afterEntryId = 0);
// Removes each entry of `batch` still at the revision the batch read; one a
// newer edit merged into stays for the next batch.
[[nodiscard]] Result<void, SyncError> completeUploadBatch(sql::Database& connection, const UploadBatch& batch);
// Replaces the whole queue with one put per row of every synced table, in one
// transaction; with a user, records that this database sent that user's
// first upload (see fullUploadQueuedFor).
[[nodiscard]] Result<void, SyncError> queueFullUpload(sql::Database& connection, const SyncSchema& schema,
                                                      const std::optional<std::string>& userId = std::nullopt);
[[nodiscard]] Result<bool, SyncError> fullUploadQueuedFor(sql::Database& connection, const std::string& userId);

// A change the backend refused for access (42501) with a valid session:
// out of the queue, but kept by table and id with the reason, oldest first,
// until the writer sends it again (queued anew as the row is now: a put, or a
// delete once the row is gone) or lets it go.
// The operation of a downloaded row refused for a value its column cannot
// hold: sending it again queues the row as this device has it, if it has it.
inline constexpr char kReceivedOperation[] = "received";
// Why the backend refused a change (42501), in the writer's words.
inline constexpr char kNotAllowedReason[] = "not allowed for your account";
inline constexpr char kOwnerDeletesReason[] = "Only the project's owner can delete it";
struct SkippedChange {
  std::string table;
  std::string rowId;
  std::string operation;  // "put", "patch", "delete" or kReceivedOperation
  std::string reason;
  std::string recordedAt;  // ISO-8601, UTC
  bool operator==(const SkippedChange&) const = default;
};
[[nodiscard]] Result<void, SyncError> recordSkippedChange(sql::Database& connection, const SkippedChange& change);
[[nodiscard]] Result<std::vector<SkippedChange>, SyncError> readSkippedChanges(sql::Database& connection);
// What the writer calls the change's row, read from this device: a title or a
// name ("Chapter One", "Elena"; a tag on a document as "Hero on Chapter One";
// a row without a name of its own, such as a comment, by its document's
// title); empty when the row holds none or is gone.
[[nodiscard]] std::string skippedChangeName(sql::Database& connection, const SkippedChange& change);
[[nodiscard]] Result<void, SyncError> retrySkippedChange(sql::Database& connection, const std::string& table,
                                                         const std::string& rowId);
[[nodiscard]] Result<void, SyncError> discardSkippedChange(sql::Database& connection, const std::string& table,
                                                           const std::string& rowId);

// The engine's small state (cursor, first-upload marks, last sync), by key. The
// download cursor is set at each checkpoint.
inline constexpr char kSyncCursorKey[] = "download_cursor";
[[nodiscard]] Result<std::optional<std::string>, SyncError> syncStateValue(sql::Database& connection,
                                                                           const std::string& key);
[[nodiscard]] Result<void, SyncError> setSyncStateValue(sql::Database& connection, const std::string& key,
                                                        const std::optional<std::string>& value);

}  // namespace tellwick::sync
