#pragma once

// The sync engine: the synced tables' upload queue, the download apply and
// the connection to the sync service. LocalSyncEngine holds the local half
// over the open sync database; connecting to a service needs the network
// half, which it does not have yet.

#include <QFuture>
#include <QObject>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/sync/download_apply.h"
#include "core/sync/sync_connection_state.h"
#include "core/sync/sync_error.h"
#include "core/sync/upload_queue.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::sync {

class SyncDatabase;
class SyncEngine;

struct SyncCredentials {
  std::string endpoint;
  std::string token;  // never logged
  std::optional<DateTime> expiresAt;
};

// What the engine calls on the backend's side while connected.
class SyncConnector {
 public:
  virtual ~SyncConnector() = default;
  virtual QFuture<std::optional<SyncCredentials>> fetchCredentials() = 0;
  virtual void invalidateCredentials() = 0;
  // Takes the next batch from `engine`, sends it and completes it.
  virtual QFuture<Result<void, SyncError>> uploadData(SyncEngine& engine) = 0;
};

class SyncEngine {
 public:
  virtual ~SyncEngine() = default;

  virtual QFuture<Result<void, SyncError>> connect(std::shared_ptr<SyncConnector> connector) = 0;
  virtual QFuture<Result<void, SyncError>> disconnect() = 0;
  // Disconnects, then empties the synced tables, the queue and the engine's state.
  virtual QFuture<Result<void, SyncError>> disconnectAndClear() = 0;

  virtual PowerSyncStatus status() const = 0;
  virtual Stream<PowerSyncStatus> statusStream() const = 0;

  virtual Result<UploadBatch, SyncError> nextUploadBatch(int limit) = 0;
  virtual Result<void, SyncError> completeUploadBatch(const UploadBatch& batch) = 0;
  // The next batch after the entry `afterEntryId` while the batches up to it
  // are still on their way; an engine that cannot read ahead gives none.
  virtual Result<UploadBatch, SyncError> nextUploadBatchAfter(int /*limit*/, std::int64_t /*afterEntryId*/) {
    return UploadBatch{};
  }
  virtual Result<std::int64_t, SyncError> uploadQueueLength() = 0;
  // Called after each committed change of the queue (once per transaction).
  virtual Subscription onUploadQueueChanged(std::function<void()> changed) = 0;
  virtual Result<void, SyncError> queueFullUpload(const std::optional<std::string>& userId) = 0;
  // A change refused for access with a valid session, kept for the writer
  // (see SkippedChange); an engine without a store of its own keeps nothing.
  virtual Result<void, SyncError> recordSkippedChange(const SkippedChange&) { return {}; }
  // Whether the backend's version of the document is to be read before an
  // upload replaces it (see keepServerVersionBeforeUpload); an engine without
  // a store reads nothing.
  virtual bool readsServerVersionBeforeUpload(const std::string& /*documentId*/) { return false; }
  // The same for a batch's documents at once: those whose version is read.
  virtual std::set<std::string> readsServerVersionsBeforeUpload(const std::vector<std::string>& documentIds) {
    std::set<std::string> read;
    for (const std::string& id : documentIds) {
      if (readsServerVersionBeforeUpload(id)) read.insert(id);
    }
    return read;
  }
  virtual Result<std::optional<ReplacedVersion>, SyncError> keepServerVersionBeforeUpload(
      const std::string& /*documentId*/, const std::string& /*theirs*/, const std::string& /*ours*/) {
    return std::optional<ReplacedVersion>();
  }
  // The content an upload of the document put on the backend.
  virtual Result<void, SyncError> noteUploadedContent(const std::string& /*documentId*/, const std::string& /*content*/) {
    return {};
  }
  // The same for the documents (id, content) of one request, all or none.
  virtual Result<void, SyncError> noteUploadedContents(const std::vector<std::pair<std::string, std::string>>& contents) {
    for (const auto& [documentId, content] : contents) {
      if (auto noted = noteUploadedContent(documentId, content); !noted) return noted;
    }
    return {};
  }
  // Whether this device keeps `content` of the document as replaced by its
  // own version: the upload that replaces it says so on the row.
  virtual bool keepsReplacedVersion(const std::string& /*documentId*/, const std::string& /*content*/) { return false; }

  // Applies in slices with the event loop running between them; finishes
  // when the last slice is in, and only then sets "last synced at".
  virtual QFuture<Result<void, SyncError>> applyDownloaded(std::vector<DownloadedRow> rows) = 0;
  virtual Result<void, SyncError> clearSyncedData() = 0;
};

class LocalSyncEngine final : public SyncEngine {
 public:
  // `database` must be open.
  explicit LocalSyncEngine(std::shared_ptr<SyncDatabase> database);
  ~LocalSyncEngine() override;

  QFuture<Result<void, SyncError>> connect(std::shared_ptr<SyncConnector> connector) override;
  QFuture<Result<void, SyncError>> disconnect() override;
  QFuture<Result<void, SyncError>> disconnectAndClear() override;

  PowerSyncStatus status() const override { return status_; }
  Stream<PowerSyncStatus> statusStream() const override { return statusChanges_.stream(); }

  Result<UploadBatch, SyncError> nextUploadBatch(int limit) override;
  Result<void, SyncError> completeUploadBatch(const UploadBatch& batch) override;
  Result<UploadBatch, SyncError> nextUploadBatchAfter(int limit, std::int64_t afterEntryId) override;
  Result<std::int64_t, SyncError> uploadQueueLength() override;
  Subscription onUploadQueueChanged(std::function<void()> changed) override;
  Result<void, SyncError> queueFullUpload(const std::optional<std::string>& userId) override;
  Result<void, SyncError> recordSkippedChange(const SkippedChange& change) override;
  bool readsServerVersionBeforeUpload(const std::string& documentId) override;
  std::set<std::string> readsServerVersionsBeforeUpload(const std::vector<std::string>& documentIds) override;
  Result<std::optional<ReplacedVersion>, SyncError> keepServerVersionBeforeUpload(const std::string& documentId,
                                                                                 const std::string& theirs,
                                                                                 const std::string& ours) override;
  Result<void, SyncError> noteUploadedContent(const std::string& documentId, const std::string& content) override;
  Result<void, SyncError> noteUploadedContents(const std::vector<std::pair<std::string, std::string>>& contents) override;
  bool keepsReplacedVersion(const std::string& documentId, const std::string& content) override;

  QFuture<Result<void, SyncError>> applyDownloaded(std::vector<DownloadedRow> rows) override;
  Result<void, SyncError> clearSyncedData() override;

  // The rows of the downloads so far that were left alone for a queued change
  // of theirs while the backend's value differed; emptied by the call.
  std::set<std::pair<std::string, std::string>> takeRowsBehind() { return std::exchange(rowsBehind_, {}); }

  // How much one slice of a download may do.
  DownloadSlice slice;
  // Told after each committed slice with the rows applied so far of the current download.
  // While downloads run, the journal is copied into the file once, after the
  // last, on the database's worker (or here when it has none): copying it
  // whenever it grows would wait for the disk in the middle of a slice, again
  // and again, and copying it at the end here would hold the UI for as long.
  std::function<void(std::size_t applied, std::size_t total)> onSliceApplied;

 private:
  struct Download;

  void setStatus(PowerSyncStatus status);
  void scheduleSlice();
  void runSlice();
  void holdCheckpoints(bool hold);
  void copyJournalAfterDownloads();
  void finishDownload(Result<void, SyncError> outcome);

  std::shared_ptr<SyncDatabase> database_;
  PowerSyncStatus status_;
  StreamController<PowerSyncStatus> statusChanges_;
  std::deque<std::shared_ptr<Download>> downloads_;
  bool sliceScheduled_ = false;
  std::set<std::pair<std::string, std::string>> rowsBehind_;
  std::optional<std::int64_t> heldAutoCheckpoint_;  // the connection's own value while a download holds it
  bool journalCopyRunning_ = false;
  bool journalCopyAgain_ = false;
  std::unique_ptr<QObject> context_;  // slices run on its thread and die with the engine
};

}  // namespace tellwick::sync
