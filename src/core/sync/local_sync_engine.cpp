/*
 * Applies downloaded rows to the local database in slices on the event loop, and passes
 * upload-queue and version-keeping calls on to the sync functions. applyDownloaded queues a
 * download, a zero-delay timer runs one slice at a time from the front of the queue, and
 * finishDownload settles its future. SQLite's automatic checkpoint is held off while slices run,
 * then the journal is copied in the background. Status changes go through setStatus, which tells
 * listeners.
 */
#include <QPromise>
#include <QTimer>

#include "core/database/synced_table_registry.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_engine.h"
#include "platform/sql/database.h"
#include "platform/state/continue_in.h"

namespace tellwick::sync {

namespace {

constexpr char kSyncEngineOffline[] = "SyncEngineUnavailableError";

QFuture<Result<void, SyncError>> settled(Result<void, SyncError> outcome) {
  return QtFuture::makeReadyFuture(std::move(outcome));
}

}  // namespace

// One queued applyDownloaded call. Rows below next are already applied and emptied; loggedTables
// and pace live here because every slice of the download shares them.
struct LocalSyncEngine::Download {
  std::vector<DownloadedRow> rows;
  std::size_t next = 0;
  std::set<std::string> loggedTables;
  DownloadPace pace;
  QPromise<Result<void, SyncError>> promise;
};

LocalSyncEngine::LocalSyncEngine(std::shared_ptr<SyncDatabase> database)
    : database_(std::move(database)), context_(std::make_unique<QObject>()) {}

LocalSyncEngine::~LocalSyncEngine() {
  // Goes first: the slice timer is bound to this object, so a pending one can no longer call into
  // the engine being destroyed.
  context_.reset();
  if (database_->isOpen()) holdCheckpoints(false);
  // Downloads still queued get an error as their result, so whoever waits on the future learns why
  // it ended.
  for (const auto& download : downloads_) {
    download->promise.addResult(Result<void, SyncError>(fail(SyncError::state("the sync engine was closed"))));
    download->promise.finish();
  }
}

// The connector is ignored and the status stays as it was; the returned future is already finished
// with the error.
QFuture<Result<void, SyncError>> LocalSyncEngine::connect(std::shared_ptr<SyncConnector>) {
  return settled(fail(SyncError{kSyncEngineOffline, "connect: this build cannot reach a sync service"}));
}

QFuture<Result<void, SyncError>> LocalSyncEngine::disconnect() {
  PowerSyncStatus next = status_;
  next.connected = false;
  next.connecting = false;
  setStatus(next);
  return settled({});
}

// The status goes offline before the clearing, so it stays offline even when clearing fails. On
// success clearSyncedData then resets the whole status.
QFuture<Result<void, SyncError>> LocalSyncEngine::disconnectAndClear() {
  PowerSyncStatus next = status_;
  next.connected = false;
  next.connecting = false;
  setStatus(next);
  return settled(clearSyncedData());
}

void LocalSyncEngine::setStatus(PowerSyncStatus status) {
  // An equal status is dropped, so listeners hear only real changes.
  if (status == status_) return;
  status_ = std::move(status);
  statusChanges_.add(status_);
}

Result<UploadBatch, SyncError> LocalSyncEngine::nextUploadBatch(int limit) {
  return sync::nextUploadBatch(database_->connection(), database_->schema(), limit);
}

Result<UploadBatch, SyncError> LocalSyncEngine::nextUploadBatchAfter(int limit, std::int64_t afterEntryId) {
  return sync::nextUploadBatch(database_->connection(), database_->schema(), limit, afterEntryId);
}

Result<void, SyncError> LocalSyncEngine::completeUploadBatch(const UploadBatch& batch) {
  return sync::completeUploadBatch(database_->connection(), batch);
}

Result<std::int64_t, SyncError> LocalSyncEngine::uploadQueueLength() {
  return sync::uploadQueueLength(database_->connection());
}

Subscription LocalSyncEngine::onUploadQueueChanged(std::function<void()> changed) {
  return database_->connection().tableUpdates().listen([changed = std::move(changed)](const sql::TableSet& tables) {
    // The listener hears updates of other tables too; only those touching the upload queue are
    // passed on.
    if (tables.contains(database::kUploadQueueTable)) changed();
  });
}

Result<void, SyncError> LocalSyncEngine::recordSkippedChange(const SkippedChange& change) {
  return sync::recordSkippedChange(database_->connection(), change);
}

bool LocalSyncEngine::readsServerVersionBeforeUpload(const std::string& documentId) {
  return mayKeepServerVersion(*database_, documentId);
}

std::set<std::string> LocalSyncEngine::readsServerVersionsBeforeUpload(const std::vector<std::string>& documentIds) {
  return mayKeepServerVersions(*database_, documentIds);
}

Result<std::optional<ReplacedVersion>, SyncError> LocalSyncEngine::keepServerVersionBeforeUpload(
    const std::string& documentId, const std::string& theirs, const std::string& ours) {
  return sync::keepServerVersionBeforeUpload(*database_, documentId, theirs, ours);
}

Result<void, SyncError> LocalSyncEngine::noteUploadedContent(const std::string& documentId, const std::string& content) {
  return noteReadContent(*database_, documentId, content);
}

Result<void, SyncError> LocalSyncEngine::noteUploadedContents(
    const std::vector<std::pair<std::string, std::string>>& contents) {
  return noteReadContents(*database_, contents);
}

bool LocalSyncEngine::keepsReplacedVersion(const std::string& documentId, const std::string& content) {
  return sync::keepsReplacedVersion(*database_, documentId, content);
}

Result<void, SyncError> LocalSyncEngine::queueFullUpload(const std::optional<std::string>& userId) {
  return sync::queueFullUpload(database_->connection(), database_->schema(), userId);
}

QFuture<Result<void, SyncError>> LocalSyncEngine::applyDownloaded(std::vector<DownloadedRow> rows) {
  auto download = std::make_shared<Download>();
  download->rows = std::move(rows);
  download->promise.start();
  // Taken before the download is moved into the queue, after which the local pointer is empty.
  QFuture<Result<void, SyncError>> future = download->promise.future();
  downloads_.push_back(std::move(download));
  PowerSyncStatus next = status_;
  next.downloading = true;
  setStatus(next);
  scheduleSlice();
  return future;
}

void LocalSyncEngine::scheduleSlice() {
  // At most one timer is pending, however many downloads are queued.
  if (sliceScheduled_ || downloads_.empty()) return;
  sliceScheduled_ = true;
  // Each slice waits for the event loop, so typing between slices never waits.
  QTimer::singleShot(0, context_.get(), [this] {
    // Cleared before the slice runs; otherwise runSlice could not schedule the next one and the
    // queue would stall.
    sliceScheduled_ = false;
    runSlice();
  });
}

void LocalSyncEngine::holdCheckpoints(bool hold) {
  sql::Database& db = database_->connection();
  if (hold && !heldAutoCheckpoint_) {
    auto current = db.selectOne("PRAGMA wal_autocheckpoint");
    if (!current || !current.value()) return;
    if (!db.execute("PRAGMA wal_autocheckpoint = 0")) return;
    heldAutoCheckpoint_ = (*current.value()).at(0).asInt();
  } else if (!hold && heldAutoCheckpoint_) {
    (void)db.execute("PRAGMA wal_autocheckpoint = " + std::to_string(*heldAutoCheckpoint_));
    heldAutoCheckpoint_.reset();
    // A passive checkpoint never waits for readers; what it leaves goes with the next one.
    (void)db.execute("PRAGMA wal_checkpoint(PASSIVE)");
  }
}

// Releases the hold after a background copy of the journal. Only one copy runs at a time; a
// download that ends meanwhile sets journalCopyAgain_, and the callback then starts another copy
// before it releases the hold.
void LocalSyncEngine::copyJournalAfterDownloads() {
  if (!heldAutoCheckpoint_) return;
  if (journalCopyRunning_) {
    journalCopyAgain_ = true;  // what the running copy did not see
    return;
  }
  journalCopyRunning_ = true;
  journalCopyAgain_ = false;
  // The automatic checkpoint stays held until the copy is done: the next
  // commit here (the cursor's, at once) would otherwise copy it all on this thread.
  (void)continueIn(context_.get(), database_->checkpointInBackground(), [this](bool copied) {
    journalCopyRunning_ = false;
    // The hold may also be gone already, because clearSyncedData released it while the copy ran.
    if (!downloads_.empty() || !heldAutoCheckpoint_ || !database_->isOpen()) return;  // the next download's end copies it
    if (!copied) {
      // Without a background copy, the setting is restored and a passive checkpoint is run here
      // instead.
      holdCheckpoints(false);
      return;
    }
    if (journalCopyAgain_) {
      copyJournalAfterDownloads();
      return;
    }
    (void)database_->connection().execute("PRAGMA wal_autocheckpoint = " + std::to_string(*heldAutoCheckpoint_));
    heldAutoCheckpoint_.reset();
  });
}

void LocalSyncEngine::runSlice() {
  // A timer set before clearSyncedData emptied the queue can still fire.
  if (downloads_.empty()) return;
  holdCheckpoints(true);
  Download& download = *downloads_.front();
  auto next = applyDownloadedSlice(*database_, download.rows, download.next, slice, download.loggedTables,
                                   download.pace, &rowsBehind_);
  // A failed slice ends its whole download and the remaining rows are dropped; downloads queued
  // behind it still run.
  if (!next) {
    finishDownload(fail(next.error()));
    return;
  }
  // Freed as they go: freeing ten thousand rows at the end would take one long step.
  for (std::size_t i = download.next; i < next.value(); ++i) download.rows[i] = DownloadedRow{};
  // With 1000 rows and a first slice that returns 400, rows 0 to 399 are emptied, next becomes 400
  // and the callback gets (400, 1000). The download finishes once next reaches 1000.
  download.next = next.value();
  if (onSliceApplied) onSliceApplied(download.next, download.rows.size());
  if (download.next >= download.rows.size()) {
    finishDownload({});
    return;
  }
  scheduleSlice();
}

void LocalSyncEngine::finishDownload(Result<void, SyncError> outcome) {
  // Keeps the download alive past the pop, since its promise is settled only at the end.
  std::shared_ptr<Download> done = downloads_.front();
  downloads_.pop_front();
  PowerSyncStatus next = status_;
  // Stays true while other downloads wait, so the status does not flicker between them.
  next.downloading = !downloads_.empty();
  if (outcome) {
    next.lastSyncedAt = DateTime::nowUtc();
    next.hasSynced = true;
    next.downloadError.reset();
  } else {
    // The time of the last sync and hasSynced keep their earlier values on failure.
    next.downloadError = outcome.error().describe();
  }
  setStatus(next);
  // Not between queued downloads: the hold spans them all, and one copy serves the lot.
  if (downloads_.empty()) copyJournalAfterDownloads();
  // Settled after the status is updated, so code waiting on the future finds the new status. The
  // outcome is moved from here, so it must not be read afterwards.
  done->promise.addResult(std::move(outcome));
  done->promise.finish();
  scheduleSlice();
}

Result<void, SyncError> LocalSyncEngine::clearSyncedData() {
  auto cleared = sync::clearSyncedData(*database_);
  // When clearing fails, the queued downloads and the status are left untouched.
  if (!cleared) return cleared;
  // Downloads still waiting would bring back part of what was just cleared.
  holdCheckpoints(false);
  rowsBehind_.clear();
  while (!downloads_.empty()) {
    std::shared_ptr<Download> stopped = downloads_.front();
    downloads_.pop_front();
    stopped->promise.addResult(Result<void, SyncError>(fail(SyncError::state("the synced data was cleared"))));
    stopped->promise.finish();
  }
  setStatus(PowerSyncStatus{});
  return {};
}

}  // namespace tellwick::sync
