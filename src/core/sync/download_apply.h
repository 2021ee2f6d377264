#pragma once

// Writing downloaded rows into the synced tables, and clearing them. Both
// run in local-only write mode, so nothing they write is queued for upload.

#include <chrono>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/sync/sync_error.h"
#include "platform/json/json.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::sync {

class SyncDatabase;

struct DownloadedRow {
  enum class Kind { put, remove };
  Kind kind = Kind::put;
  std::string table;
  std::string id;
  Json data = Json::object();  // a put's column values
};

struct DownloadSlice {
  // The work of one transaction, its commit (where the pages are encrypted)
  // included as the download's earlier slices measured it.
  std::chrono::microseconds budget{8000};
  std::size_t maxRows = 0;  // 0: as many as the budget allows
};

// What the slices of one download learn about its commits.
struct DownloadPace {
  // None before the first commit: that slice stops after a few rows.
  std::optional<std::chrono::nanoseconds> commitPerRow;
};

// Applies `rows` from `from` on, in one transaction, until the slice's budget
// or row count is used up (at least one row), and updates `pace`. A put upserts the declared
// columns it names (others are ignored); a remove deletes the row. A row with
// a queued local change is left alone (a document's other content is kept as
// a "Before sync replaced" snapshot, told on `replacedVersions`), and a table that is not synced is
// skipped and logged once per name in `loggedTables`. A row left alone whose
// downloaded value differs from the local one goes into `behind` (when given):
// the backend's later value of it must be fetched again once the change is sent.
// Gives the index of the first row not applied.
[[nodiscard]] Result<std::size_t, SyncError> applyDownloadedSlice(SyncDatabase& database,
                                                                  const std::vector<DownloadedRow>& rows,
                                                                  std::size_t from, const DownloadSlice& slice,
                                                                  std::set<std::string>& loggedTables,
                                                                  DownloadPace& pace,
                                                                  std::set<std::pair<std::string, std::string>>* behind = nullptr);

// The name of the snapshot that keeps a document's version a download found
// in conflict with a change still waiting here: last write wins, so the
// upload that follows replaces it on the backend.
inline constexpr char kReplacedVersionSnapshotName[] = "Before sync replaced";

struct ReplacedVersion {
  std::string documentId;
  std::string snapshotId;
  // True on the device whose own text another device's upload replaced: the
  // snapshot holds this device's version, not the other's.
  bool own = false;
  bool operator==(const ReplacedVersion&) const = default;
};

// The column of a document row on the backend that names, by their hashes,
// the content the row's upload replaced and the content it put (unset for a
// plain edit): a device holding the replaced content keeps it when that very
// content comes down. A later edit leaves the column as it was, and the mark
// no longer fits the row's content.
inline constexpr char kReplacedContentColumn[] = "replaced_content_hash";
// What that column holds for an upload of `by` that replaces `replaced`.
std::string replacedContentMark(const std::string& replaced, const std::string& by);
// Whether this device keeps `content` of the document as the "Before sync
// replaced" snapshot: an upload of its own version replaces it on the backend.
bool keepsReplacedVersion(SyncDatabase& database, const std::string& documentId, const std::string& content);

// Each such version once kept, after its slice committed (no replay).
Stream<ReplacedVersion> replacedVersions();
void announceReplacedVersion(const ReplacedVersion& version);

// Before an upload replaces a document's content on the backend with `ours`:
// when the backend's `theirs` changed there since this device last read it
// (or this device never read it and has had no checkpoint yet) and differs
// from `ours`, it is kept as the "Before sync replaced" snapshot (once per
// content) and announced; gives the version kept.
[[nodiscard]] Result<std::optional<ReplacedVersion>, SyncError> keepServerVersionBeforeUpload(
    SyncDatabase& database, const std::string& documentId, const std::string& theirs, const std::string& ours);
// Whether keepServerVersionBeforeUpload could keep anything of the document:
// false only where this device never read it but has had a checkpoint.
bool mayKeepServerVersion(SyncDatabase& database, const std::string& documentId);
// mayKeepServerVersion for many documents in a few reads: those it holds for.
std::set<std::string> mayKeepServerVersions(SyncDatabase& database, const std::vector<std::string>& documentIds);
// Records `content` as what this device last read of the document on the backend.
[[nodiscard]] Result<void, SyncError> noteReadContent(SyncDatabase& database, const std::string& documentId,
                                                      const std::string& content);
// The same for many documents (id, content) in one transaction: all or none.
[[nodiscard]] Result<void, SyncError> noteReadContents(SyncDatabase& database,
                                                       const std::vector<std::pair<std::string, std::string>>& contents);

// Empties every synced table, the upload queue and the engine's state in one
// local-only transaction; on any failure nothing changes.
[[nodiscard]] Result<void, SyncError> clearSyncedData(SyncDatabase& database);

}  // namespace tellwick::sync
