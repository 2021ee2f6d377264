#pragma once

// The sync engine with its network half: the local half (queue, download
// apply, clear) of LocalSyncEngine, plus the connection to the sync service.
// connect opens the download stream and succeeds once its first line has
// arrived; rows are collected per checkpoint and applied at its end, which
// also stores the cursor; while connected, queued changes are handed to the
// connector's uploadData whenever the queue changes. All of it runs on the
// UI thread's event loop: the network I/O is asynchronous and the download
// is applied in slices.

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/sync/sync_engine.h"
#include "platform/net/line_stream_reader.h"

class QNetworkAccessManager;

namespace tellwick {
class Timer;
class TimerSource;
}  // namespace tellwick

namespace tellwick::sync {

inline constexpr char kSyncStreamPath[] = "/sync/stream";
inline constexpr char kSyncClientIdKey[] = "client_id";

struct StreamingSyncEngineDependencies {
  std::shared_ptr<TimerSource> timers;  // unset: Qt timers
  // Unset: a loopback-aware manager of the engine's own.
  std::shared_ptr<QNetworkAccessManager> network;
  // The signed-in user, for the first full upload; none skips it.
  std::function<std::optional<std::string>()> currentUserId;
  LineStreamLimits limits{60000, 60000, 8 * 1024 * 1024};
  int uploadDebounceMs = 150;
  int uploadRetryFirstMs = 1000;
  int uploadRetryMaxMs = 60000;
  int streamRetryFirstMs = 1000;  // a stream that ends while connected is opened again
  int streamRetryMaxMs = 30000;
  int statusIntervalMs = 100;  // at most one status event per interval
};

class StreamingSyncEngine final : public SyncEngine {
 public:
  // `database` must be open.
  StreamingSyncEngine(std::shared_ptr<SyncDatabase> database, StreamingSyncEngineDependencies dependencies = {});
  ~StreamingSyncEngine() override;

  QFuture<Result<void, SyncError>> connect(std::shared_ptr<SyncConnector> connector) override;
  QFuture<Result<void, SyncError>> disconnect() override;
  QFuture<Result<void, SyncError>> disconnectAndClear() override;

  PowerSyncStatus status() const override { return status_; }
  Stream<PowerSyncStatus> statusStream() const override { return statusChanges_.stream(); }

  Result<UploadBatch, SyncError> nextUploadBatch(int limit) override { return local_.nextUploadBatch(limit); }
  // Disconnected, the batches on their way finish and no more are read for them.
  Result<UploadBatch, SyncError> nextUploadBatchAfter(int limit, std::int64_t afterEntryId) override {
    if (!status_.connected) return UploadBatch{};
    return local_.nextUploadBatchAfter(limit, afterEntryId);
  }
  Result<void, SyncError> completeUploadBatch(const UploadBatch& batch) override {
    return local_.completeUploadBatch(batch);
  }
  Result<std::int64_t, SyncError> uploadQueueLength() override { return local_.uploadQueueLength(); }
  Subscription onUploadQueueChanged(std::function<void()> changed) override {
    return local_.onUploadQueueChanged(std::move(changed));
  }
  Result<void, SyncError> queueFullUpload(const std::optional<std::string>& userId) override {
    return local_.queueFullUpload(userId);
  }
  Result<void, SyncError> recordSkippedChange(const SkippedChange& change) override {
    return local_.recordSkippedChange(change);
  }
  bool readsServerVersionBeforeUpload(const std::string& documentId) override {
    return local_.readsServerVersionBeforeUpload(documentId);
  }
  std::set<std::string> readsServerVersionsBeforeUpload(const std::vector<std::string>& documentIds) override {
    return local_.readsServerVersionsBeforeUpload(documentIds);
  }
  Result<std::optional<ReplacedVersion>, SyncError> keepServerVersionBeforeUpload(const std::string& documentId,
                                                                                 const std::string& theirs,
                                                                                 const std::string& ours) override {
    return local_.keepServerVersionBeforeUpload(documentId, theirs, ours);
  }
  Result<void, SyncError> noteUploadedContent(const std::string& documentId, const std::string& content) override {
    return local_.noteUploadedContent(documentId, content);
  }
  Result<void, SyncError> noteUploadedContents(const std::vector<std::pair<std::string, std::string>>& contents) override {
    return local_.noteUploadedContents(contents);
  }
  bool keepsReplacedVersion(const std::string& documentId, const std::string& content) override {
    return local_.keepsReplacedVersion(documentId, content);
  }
  QFuture<Result<void, SyncError>> applyDownloaded(std::vector<DownloadedRow> rows) override {
    return local_.applyDownloaded(std::move(rows));
  }
  Result<void, SyncError> clearSyncedData() override;

  // The local half, for its slice settings.
  LocalSyncEngine& local() { return local_; }

 private:
  void openStream();
  void onHeaders(int status);
  void onLine(const QString& text);
  void scheduleDrain();
  void handleLine(const QString& text);
  void onEnd(LineStreamEnd end, const QString& detail);
  void renewCredentials(const std::string& reason);
  void failConnect(SyncError error);
  void streamLost(const std::string& reason);
  void stopStream();
  void applyCheckpoint(const std::string& cursor, bool full);
  Result<void, SyncError> removeRowsOutside(const std::map<std::string, std::set<std::string>>& kept);
  void watchQueue();
  void catchUpIfDue();
  void scheduleUpload(int delayMs);
  void runUpload();
  void update(const std::function<void(PowerSyncStatus&)>& change);
  void publish();
  std::string clientId();

  std::shared_ptr<SyncDatabase> database_;
  StreamingSyncEngineDependencies deps_;
  LocalSyncEngine local_;
  std::unique_ptr<QObject> context_;

  std::shared_ptr<SyncConnector> connector_;
  std::optional<SyncCredentials> credentials_;
  std::unique_ptr<LineStreamReader> reader_;
  std::shared_ptr<QPromise<Result<void, SyncError>>> pendingConnect_;
  std::uint64_t generation_ = 0;  // bumped by each connect and disconnect; late answers of older ones are dropped
  std::uint64_t stream_ = 0;      // the open reader's number
  int httpStatus_ = 0;
  bool renewedThisStream_ = false;
  bool streamAuthFailed_ = false;
  int streamRetryMs_ = 0;
  std::unique_ptr<Timer> streamRetry_;

  std::deque<QString> inbox_;  // lines not decoded yet
  bool drainScheduled_ = false;
  std::vector<DownloadedRow> pending_;  // rows since the last checkpoint
  int applying_ = 0;                    // checkpoints whose rows are being applied
  // Rows whose backend value was left alone for a queued change: the cursor
  // stays where it was until the change is sent and the stream reads them again.
  std::set<std::pair<std::string, std::string>> behind_;
  std::size_t malformedLines_ = 0;
  std::string lastMalformedProblem_;

  Subscription queueChanges_;
  Subscription localStatus_;
  std::unique_ptr<Timer> uploadTimer_;
  bool uploadRunning_ = false;
  bool uploadAgain_ = false;
  int uploadRetryMs_ = 0;

  PowerSyncStatus status_;
  PowerSyncStatus localSeen_;
  StreamController<PowerSyncStatus> statusChanges_;
  std::optional<PowerSyncStatus> lastPublished_;
  std::unique_ptr<Timer> publishTimer_;
  qint64 lastPublishMs_ = -1;
};

}  // namespace tellwick::sync
