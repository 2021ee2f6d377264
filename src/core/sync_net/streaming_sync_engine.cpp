/*
 * Holds a long-lived HTTP stream to the sync service open, applies the rows it brings to the local
 * database and uploads local changes beside it. connect fetches credentials and openStream posts
 * the stored cursor; lines then pass through inbox_ to handleLine, rows gather in pending_, and a
 * checkpoint hands them to local_ before the new cursor is stored. Two counters make late answers
 * harmless: generation_ moves on with connect and disconnect, stream_ whenever a stream is opened
 * or stopped. Deferred work is posted to context_, so it ends when the destructor deletes that
 * object.
 */
#include "core/sync_net/streaming_sync_engine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <algorithm>

#include "core/database/local_only_writes.h"
#include "core/database/synced_table_registry.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_stream_line.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"
#include "platform/net/network_access.h"
#include "platform/state/continue_in.h"
#include "platform/time/timer_source.h"

namespace tellwick::sync {

namespace {

constexpr char kSyncStreamError[] = "SyncStreamError";

void streamLog(const std::string& line) { logDebug(QString::fromStdString("[PowerSync] " + line)); }

std::string endName(LineStreamEnd end) {
  switch (end) {
    case LineStreamEnd::finished:
      return "the sync stream ended";
    case LineStreamEnd::failed:
      return "the sync stream failed";
    case LineStreamEnd::malformedUtf8:
      return "the sync stream sent malformed UTF-8";
    case LineStreamEnd::lineTooLong:
      return "the sync stream sent a line that is too long";
    case LineStreamEnd::headersTimeout:
      return "the sync service did not answer in time";
    case LineStreamEnd::lineTimeout:
      return "the sync stream went quiet";
    case LineStreamEnd::aborted:
      return "the sync stream was stopped";
  }
  return "the sync stream ended";
}

// Four milliseconds of line handling per turn of the event loop; scheduleDrain leaves the rest for
// the next turn.
constexpr qint64 kDecodeSliceNs = 4'000'000;
// About 30 lines of a 2 KB document: a few milliseconds of splitting.
constexpr qint64 kStreamReadBytes = 64 * 1024;

// A reply that hands out what its inner reply holds at most `perRead` bytes
// a turn of the event loop, the rest on later turns; it owns the inner
// reply (deleting it later: the manager deletes every reply it still holds, so
// neither may delete the other at once) and finishes once all it held was read.
class PacedReply final : public QNetworkReply {
 public:
  PacedReply(QNetworkReply* inner, qint64 perRead) : QNetworkReply(inner->parent()), inner_(inner), perRead_(perRead) {
    setRequest(inner_->request());
    setOperation(inner_->operation());
    setUrl(inner_->url());
    // Unbuffered keeps QIODevice from reading ahead into a buffer of its own, which would take
    // bytes past the allowance counted in readData.
    QNetworkReply::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QObject::connect(inner_, &QNetworkReply::metaDataChanged, this, [this] {
      takeMetaData();
      Q_EMIT metaDataChanged();
    });
    // Many arrivals can wait in one turn of the event loop: one read a turn.
    QObject::connect(inner_, &QNetworkReply::readyRead, this, [this] { schedulePump(); });
    QObject::connect(inner_, &QNetworkReply::finished, this, [this] { schedulePump(); });
    schedulePump();  // for an inner reply that already holds data or has finished
  }

  ~PacedReply() override {
    if (inner_) inner_->deleteLater();
  }

  void abort() override {
    if (isFinished() || !inner_) return;
    // Disconnected first, because aborting the inner reply can emit its finished signal at once
    // and would queue another pump.
    inner_->disconnect(this);
    inner_->abort();
    setError(QNetworkReply::OperationCanceledError, inner_->errorString());
    setFinished(true);
  }

  qint64 bytesAvailable() const override {
    return (inner_ ? inner_->bytesAvailable() : 0) + QNetworkReply::bytesAvailable();
  }

 protected:
  // Reads at most what is left of this turn's allowance. bytesAvailable still reports all that the
  // inner reply holds, so a reader can see more than it gets now; the rest follows with the next
  // readyRead.
  qint64 readData(char* data, qint64 maxSize) override {
    if (!inner_) return -1;
    const qint64 read = inner_->read(data, std::min(maxSize, left_));
    if (read > 0) left_ -= read;
    return read;
  }

 private:
  void takeMetaData() {
    for (auto attribute : {QNetworkRequest::HttpStatusCodeAttribute, QNetworkRequest::HttpReasonPhraseAttribute}) {
      setAttribute(attribute, inner_->attribute(attribute));
    }
    for (const QByteArray& name : inner_->rawHeaderList()) setRawHeader(name, inner_->rawHeader(name));
  }

  void schedulePump() {
    if (pumpScheduled_) return;
    pumpScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
      pumpScheduled_ = false;
      pump();
    });
  }

  // One turn's work: let the reader take its share, then either queue another turn or finish. With
  // 200 KB waiting and 64 KB a turn, a reader that takes all it may gets 64, 64, 64 and 8 KB over
  // four turns, and finished comes after the fourth.
  void pump() {
    if (isFinished() || !inner_) return;
    if (inner_->bytesAvailable() > 0) {
      // The allowance stands only while readyRead is being emitted; afterwards it is 0 again, so a
      // read at another moment cannot get round the pacing.
      left_ = perRead_;
      Q_EMIT readyRead();
      if (isFinished() || !inner_) return;  // aborted by its reader
      left_ = 0;
    }
    if (inner_->bytesAvailable() > 0) {
      schedulePump();
    } else if (inner_->isFinished()) {
      // Taken once more, since the inner reply may have had its status and headers before this one
      // was connected to its signals.
      takeMetaData();
      if (inner_->error() != QNetworkReply::NoError) setError(inner_->error(), inner_->errorString());
      setFinished(true);
      Q_EMIT finished();
    }
  }

  QPointer<QNetworkReply> inner_;
  qint64 perRead_;
  qint64 left_ = 0;
  bool pumpScheduled_ = false;
};

// The next wait of a growing series: zero or less starts at `first`, otherwise the wait doubles up
// to `max`. With first 1000 and max 30000 it gives 1000, 2000, 4000, 8000, 16000, then 30000 from
// there on.
int doubled(int ms, int first, int max) { return std::clamp(ms <= 0 ? first : ms * 2, first, max); }

}  // namespace

StreamingSyncEngine::StreamingSyncEngine(std::shared_ptr<SyncDatabase> database,
                                         StreamingSyncEngineDependencies dependencies)
    : database_(database), deps_(std::move(dependencies)), local_(database), context_(std::make_unique<QObject>()) {
  if (!deps_.timers) deps_.timers = makeQtTimerSource();
  if (!deps_.network) deps_.network = makeOwnedNetworkAccessManager();
  localSeen_ = local_.status();
  // Merges the status of local_, which applies rows and holds the upload queue, into this engine's
  // own. Rows still waiting for their checkpoint count as downloading, although local_ has not
  // seen them yet.
  localStatus_ = local_.statusStream().listen([this](const PowerSyncStatus& seen) {
    localSeen_ = seen;
    update([&](PowerSyncStatus& status) {
      status.downloading = seen.downloading || !pending_.empty();
      // Keepalives stamp lastSyncedAt here as well, so an older time from local_ must not move it
      // back.
      if (seen.lastSyncedAt && (!status.lastSyncedAt || status.lastSyncedAt->microsecondsSinceEpoch() <
                                                            seen.lastSyncedAt->microsecondsSinceEpoch())) {
        status.lastSyncedAt = seen.lastSyncedAt;
      }
      status.hasSynced = status.hasSynced || seen.hasSynced;
      // An absent error in local_ does not clear downloadError, which may hold a stream failure
      // that local_ knows nothing of.
      if (seen.downloadError) status.downloadError = seen.downloadError;
    });
  });
}

// Makes outstanding answers stale, stops the reader and drops posted work before a waiting connect
// is told, so that whoever awaits its future is not left hanging. The promise is answered directly
// here, without the status update failConnect would make.
StreamingSyncEngine::~StreamingSyncEngine() {
  ++generation_;
  stopStream();
  context_.reset();
  if (pendingConnect_) {
    pendingConnect_->addResult(Result<void, SyncError>(fail(SyncError::state("the sync engine was closed"))));
    pendingConnect_->finish();
  }
}

// The id this database identifies itself with, made on first use and kept in the sync state. If
// storing it fails the new id is still returned, and a later call makes another.
std::string StreamingSyncEngine::clientId() {
  auto stored = syncStateValue(database_->connection(), kSyncClientIdKey);
  if (stored && stored.value() && !stored.value()->empty()) return *stored.value();
  std::string made = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  (void)setSyncStateValue(database_->connection(), kSyncClientIdKey, made);
  return made;
}

// The returned future is resolved by the first line of the stream (see handleLine), not when the
// request goes out. Until then a failure answers it through failConnect and is not retried;
// retries begin once a connection has been made.
QFuture<Result<void, SyncError>> StreamingSyncEngine::connect(std::shared_ptr<SyncConnector> connector) {
  // A new connect replaces whatever ran before it.
  ++generation_;
  stopStream();
  if (pendingConnect_) failConnect(SyncError::state("a newer connect replaced this one"));
  connector_ = std::move(connector);
  streamRetryMs_ = 0;
  renewedThisStream_ = false;
  auto promise = std::make_shared<QPromise<Result<void, SyncError>>>();
  promise->start();
  QFuture<Result<void, SyncError>> future = promise->future();
  if (!connector_) {
    promise->addResult(Result<void, SyncError>(fail(SyncError::state("connect: no connector"))));
    promise->finish();
    return future;
  }
  pendingConnect_ = promise;
  update([](PowerSyncStatus& status) {
    status.connecting = true;
    status.connected = false;
  });

  // Rows written while nobody was signed in were never queued: the first
  // connection of a user on this database sends every row.
  if (deps_.currentUserId) {
    if (const std::optional<std::string> user = deps_.currentUserId()) {
      auto sent = fullUploadQueuedFor(database_->connection(), *user);
      if (!sent) {
        failConnect(sent.error());
        return future;
      }
      if (!sent.value()) {
        streamLog("first connection for this user on this device: queueing every row for upload");
        // Has to be done before the stream opens: a full checkpoint deletes local rows that are
        // neither in it nor waiting in the upload queue, so rows not yet queued would be lost.
        if (auto queued = local_.queueFullUpload(user); !queued) {
          failConnect(queued.error());
          return future;
        }
      }
    }
  }

  const std::uint64_t generation = generation_;
  (void)continueIn(context_.get(), connector_->fetchCredentials(),
                   [this, generation](std::optional<SyncCredentials> credentials) {
                     // A connect or disconnect during the fetch has moved generation_ on; these
                     // credentials then belong to an attempt that was given up.
                     if (generation != generation_) return;
                     if (!credentials) {
                       failConnect(SyncError{kSyncStreamError, "no credentials for the sync service"});
                       return;
                     }
                     credentials_ = std::move(credentials);
                     openStream();
                   });
  return future;
}

// Needs credentials_ to be set. Besides connect, the retry, the credential renewal and the
// catch-up come through here, and each starts again from the cursor in the database, so rows
// received but not yet confirmed by a checkpoint may simply be dropped.
void StreamingSyncEngine::openStream() {
  stopStream();
  // 0 means that no headers have come yet; onEnd uses it to tell an unanswered request from a
  // refused one.
  httpStatus_ = 0;
  QNetworkRequest request(QUrl(QString::fromStdString(credentials_->endpoint) + QLatin1String(kSyncStreamPath)));
  request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(credentials_->token));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  request.setRawHeader("Accept", "application/x-ndjson");
  QJsonObject body;
  auto cursor = syncStateValue(database_->connection(), kSyncCursorKey);
  // Without a stored cursor, or when it cannot be read, `after` goes out as null.
  body.insert(QStringLiteral("after"), cursor && cursor.value() ? QJsonValue(QString::fromStdString(*cursor.value()))
                                                                : QJsonValue(QJsonValue::Null));
  body.insert(QStringLiteral("client_id"), QString::fromStdString(clientId()));
  QNetworkReply* reply = deps_.network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
  // The first pass arrives far faster than it is read: one read of all that
  // came would split megabytes of lines on the UI thread at once.
  reply = new PacedReply(reply, kStreamReadBytes);
  // The callbacks keep this number, so whatever a replaced reader still reports is ignored once
  // another stream has been opened or this one stopped.
  const std::uint64_t stream = ++stream_;
  LineStreamReader::Callbacks callbacks{[this, stream](int status) {
                                          if (stream == stream_) onHeaders(status);
                                        },
                                        [this, stream](const QString& line) {
                                          if (stream == stream_) onLine(line);
                                        },
                                        [this, stream](LineStreamEnd end, const QString& detail) {
                                          if (stream == stream_) onEnd(end, detail);
                                        }};
  reader_ = std::make_unique<LineStreamReader>(reply, deps_.timers, std::move(callbacks), deps_.limits);
  // The stored cursor is from before every row left behind: this stream brings them again.
  behind_.clear();
  // A stream opened again while connected (a renewal, a catch-up) still uploads.
  if (status_.connected) watchQueue();
}

// The immediate upload takes what was queued before this listener existed; changes from now on
// wait out the debounce.
void StreamingSyncEngine::watchQueue() {
  queueChanges_ = local_.onUploadQueueChanged([this] { scheduleUpload(deps_.uploadDebounceMs); });
  scheduleUpload(0);
}

void StreamingSyncEngine::onHeaders(int status) { httpStatus_ = status; }

void StreamingSyncEngine::onLine(const QString& text) {
  if (httpStatus_ < 200 || httpStatus_ >= 300) return;  // an error's body is no stream
  // A large download arrives many lines at a time: they are decoded in
  // slices, with the event loop running between them.
  inbox_.push_back(text);
  scheduleDrain();
}

// Keeps at most one drain waiting, however many lines arrive in the meantime.
void StreamingSyncEngine::scheduleDrain() {
  if (drainScheduled_ || inbox_.empty()) return;
  drainScheduled_ = true;
  const std::uint64_t stream = stream_;
  QTimer::singleShot(0, context_.get(), [this, stream] {
    drainScheduled_ = false;
    if (stream != stream_) return;
    QElapsedTimer slice;
    slice.start();
    // The time is checked between lines, so a single slow line can overrun the slice. The stream
    // number is checked as well, because a line may itself open or stop a stream, and what is in
    // the inbox then is no longer this drain's.
    while (!inbox_.empty() && stream == stream_ && slice.nsecsElapsed() < kDecodeSliceNs) {
      // Taken out of the queue before it is handled, because handleLine can lead to stopStream,
      // which empties the inbox.
      QString next = std::move(inbox_.front());
      inbox_.pop_front();
      handleLine(next);
    }
    scheduleDrain();
  });
}

// The first line, not the HTTP status, is what counts as connected: it resolves the waiting
// connect, resets the retry wait and starts uploads. A stream reopened by a renewal or a catch-up
// finds connected still set and skips that part.
void StreamingSyncEngine::handleLine(const QString& text) {
  if (!status_.connected) {
    renewedThisStream_ = false;
    streamRetryMs_ = 0;
    if (pendingConnect_) {
      // Moved out before it is answered, since continuations of the future can run inside finish()
      // and may call back into the engine, which must then find no connect waiting.
      auto promise = std::move(pendingConnect_);
      promise->addResult(Result<void, SyncError>());
      promise->finish();
    }
    update([](PowerSyncStatus& status) {
      status.connected = true;
      status.connecting = false;
      status.downloadError.reset();
    });
    watchQueue();
  }
  const QByteArray utf8 = text.toUtf8();
  SyncStreamLine line = decodeSyncStreamLine(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  switch (line.kind) {
    case SyncStreamLine::Kind::put:
    case SyncStreamLine::Kind::remove:
      // Only collected here; nothing reaches the tables until a checkpoint closes the set.
      pending_.push_back(std::move(line.row));
      if (!status_.downloading) update([](PowerSyncStatus& status) { status.downloading = true; });
      break;
    case SyncStreamLine::Kind::checkpoint:
      applyCheckpoint(*line.cursor, line.full);
      break;
    case SyncStreamLine::Kind::keepalive:
      // With no rows waiting and none being applied, a keepalive shows that the local data is up
      // to date, so the sync time moves on although nothing was downloaded.
      if (pending_.empty() && !localSeen_.downloading) {
        update([](PowerSyncStatus& status) { status.lastSyncedAt = DateTime::nowUtc(); });
      }
      if (line.tokenExpiresIn && *line.tokenExpiresIn <= 0) renewCredentials("the sync token expired");
      break;
    case SyncStreamLine::Kind::malformed:
      // Counted instead of logged one by one; the next checkpoint writes a single log line with
      // the count and the last problem.
      ++malformedLines_;
      lastMalformedProblem_ = line.problem;
      break;
  }
}

// Hands the collected rows to local_ and then, in this order, prunes if the set was full and
// stores the cursor. The order matters: a cursor stored earlier would skip rows that never got in.
void StreamingSyncEngine::applyCheckpoint(const std::string& cursor, bool full) {
  if (malformedLines_ > 0) {
    streamLog("skipped " + std::to_string(malformedLines_) + " malformed sync stream line(s) (last: " +
              lastMalformedProblem_ + ")");
    malformedLines_ = 0;
  }
  // Leaves pending_ empty, so rows that arrive while these are being applied belong to the next
  // checkpoint.
  std::vector<DownloadedRow> rows = std::exchange(pending_, {});
  // The whole set again (the backend no longer knew the cursor): rows it did
  // not hold are gone there, unless a change of them waits here.
  std::shared_ptr<std::map<std::string, std::set<std::string>>> kept;
  if (full) {
    kept = std::make_shared<std::map<std::string, std::set<std::string>>>();
    // The ids are copied out now because the rows are moved into applyDownloaded below.
    for (const DownloadedRow& row : rows) {
      if (row.kind == DownloadedRow::Kind::put) (*kept)[row.table].insert(row.id);
    }
  }
  // Holds catchUpIfDue back while rows are being applied, as reopening the stream then would start
  // from a cursor about to change.
  ++applying_;
  (void)continueIn(context_.get(), local_.applyDownloaded(std::move(rows)),
                   [this, cursor, kept](Result<void, SyncError> applied) {
                     --applying_;
                     behind_.merge(local_.takeRowsBehind());
                     if (!applied) {
                       streamLog("download apply failed: " + applied.error().describe());
                       return;
                     }
                     if (kept) {
                       if (auto pruned = removeRowsOutside(*kept); !pruned) {
                         streamLog("could not remove rows the backend no longer holds: " +
                                   pruned.error().describe());
                         return;
                       }
                     }
                     // Only once every row up to it is in: a crash before this resumes from the cursor before.
                     if (!behind_.empty()) {
                       // The cursor stays where it was, so that reopening the stream brings the
                       // rows left behind once more.
                       catchUpIfDue();
                       return;
                     }
                     if (auto stored = setSyncStateValue(database_->connection(), kSyncCursorKey, cursor); !stored) {
                       streamLog("could not store the download cursor: " + stored.error().describe());
                     }
                   });
}

// Reopens the stream to read rows that were passed over because a local change of them was
// waiting. It is asked after a checkpoint with rows behind and after each successful upload.
void StreamingSyncEngine::catchUpIfDue() {
  if (behind_.empty() || applying_ > 0 || !status_.connected || !credentials_) return;
  for (const auto& [table, id] : behind_) {
    auto waiting = database_->connection().selectOne(std::string("SELECT 1 FROM ") + database::kUploadQueueTable +
                                                         " WHERE table_name = ? AND row_id = ? LIMIT 1",
                                                     {sql::Value(table), sql::Value(id)});
    // One row still in the upload queue is enough to wait, since it would be passed over again.
    // With two rows behind and one of them queued nothing happens until a later upload has sent
    // it. A failed query waits too.
    if (!waiting || waiting.value()) return;
  }
  streamLog("reading " + std::to_string(behind_.size()) +
            " row(s) again that changed on the backend while a change of them waited here");
  openStream();
}

// Deletes local rows that a full set did not contain, except those with a change waiting for
// upload. With rows a, b and c here, a in the set and c in the upload queue, only b goes.
Result<void, SyncError> StreamingSyncEngine::removeRowsOutside(
    const std::map<std::string, std::set<std::string>>& kept) {
  sql::Database& db = database_->connection();
  // Declared outside the transaction so that the scope lasts until after it has ended.
  database::LocalOnlyWriteScope quiet(database_.get());
  std::size_t removed = 0;
  auto done = db.transaction([&]() -> Result<void, sql::SqlError> {
    for (const SyncTable& table : database_->schema().tables) {
      // The IS NOT NULL test is needed: one null among the row ids would make NOT IN true for no
      // row, and nothing would be removed.
      auto rows = db.select("SELECT id FROM \"" + table.name + "\" WHERE id NOT IN (SELECT row_id FROM " +
                                std::string(database::kUploadQueueTable) +
                                " WHERE table_name = ? AND row_id IS NOT NULL)",
                            {sql::Value(table.name)});
      if (!rows) return fail(rows.error());
      // A table without a single row in the full set has no entry here, and all its rows that are
      // not queued are deleted.
      const auto found = kept.find(table.name);
      for (const auto& row : rows.value()) {
        const std::string id = row["id"].asText();
        if (found != kept.end() && found->second.contains(id)) continue;
        auto gone = db.execute("DELETE FROM \"" + table.name + "\" WHERE id = ?", {sql::Value(id)});
        if (!gone) return fail(gone.error());
        ++removed;
      }
    }
    return {};
  });
  if (!done) return fail(SyncError{"SqlError", done.error().message});
  if (removed > 0) streamLog("removed " + std::to_string(removed) + " row(s) the backend no longer holds");
  return {};
}

void StreamingSyncEngine::onEnd(LineStreamEnd end, const QString& detail) {
  // The reader may still be on the stack: it goes once the event loop runs.
  if (reader_) {
    // Moving the reader out also leaves reader_ null, so the stopStream reached below does not
    // abort a reader that has already ended.
    std::shared_ptr<LineStreamReader> ended(std::move(reader_));
    QTimer::singleShot(0, context_.get(), [ended] {});
  }
  // Refused credentials are renewed once; if the new ones are refused straight away, the 401 is
  // handled like other failures below, which keeps the two from chasing each other without a
  // pause.
  if (httpStatus_ == 401 && !renewedThisStream_) {
    renewCredentials("the sync service refused the credentials");
    return;
  }
  // An HTTP error outranks the way the stream ended: a 503 whose body was read to its end is
  // reported as "answered HTTP 503", not as an ended stream.
  std::string reason = httpStatus_ != 0 && (httpStatus_ < 200 || httpStatus_ >= 300)
                           ? "the sync service answered HTTP " + std::to_string(httpStatus_)
                           : endName(end);
  if (end == LineStreamEnd::failed && httpStatus_ == 0 && !detail.isEmpty())
    reason += " (" + detail.toStdString() + ")";
  // A caller still waiting for its connect gets the failure and decides for itself; without one,
  // the engine keeps trying on its own.
  if (pendingConnect_) {
    failConnect(SyncError{kSyncStreamError, reason});
  } else {
    streamLost(reason);
  }
}

// Leaves the connected flag alone, so a renewal in mid-connection does not show as an
// interruption. stopStream cancels the queue listener, and openStream sets it up again when still
// connected.
void StreamingSyncEngine::renewCredentials(const std::string& reason) {
  streamLog(reason + ": fetching new credentials");
  renewedThisStream_ = true;
  stopStream();
  connector_->invalidateCredentials();
  const std::uint64_t generation = generation_;
  (void)continueIn(context_.get(), connector_->fetchCredentials(),
                   [this, generation](std::optional<SyncCredentials> credentials) {
                     if (generation != generation_) return;
                     if (!credentials) {
                       if (pendingConnect_) {
                         failConnect(SyncError{kSyncStreamError, "no credentials for the sync service"});
                       } else {
                         streamLost("no credentials for the sync service");
                       }
                       return;
                     }
                     credentials_ = std::move(credentials);
                     openStream();
                   });
}

// Ends the attempt without scheduling another. The caller gets the error through its future, and
// status listeners get the same error as text.
void StreamingSyncEngine::failConnect(SyncError error) {
  stopStream();
  if (auto promise = std::move(pendingConnect_)) {
    promise->addResult(Result<void, SyncError>(fail(error)));
    promise->finish();
  }
  update([&](PowerSyncStatus& status) {
    status.connected = false;
    status.connecting = false;
    status.downloadError = error.describe();
  });
}

// Shows the engine as connecting and tries again after a growing wait. Uploads pause meanwhile,
// because scheduleUpload does nothing while connected is false.
void StreamingSyncEngine::streamLost(const std::string& reason) {
  streamLog(reason + "; opening it again");
  stopStream();
  update([&](PowerSyncStatus& status) {
    status.connected = false;
    status.connecting = true;
    status.uploading = false;
    // stopStream has just emptied pending_, so only what local_ is still applying counts as
    // downloading.
    status.downloading = localSeen_.downloading;
    status.downloadError = reason;
  });
  streamRetryMs_ = doubled(streamRetryMs_, deps_.streamRetryFirstMs, deps_.streamRetryMaxMs);
  const std::uint64_t generation = generation_;
  streamRetry_ = deps_.timers->startSingleShot(streamRetryMs_, [this, generation] {
    // Runs a turn later, outside the timer's own callback, because reopening the stream resets
    // streamRetry_ and with it that timer.
    QTimer::singleShot(0, context_.get(), [this, generation] {
      if (generation != generation_) return;
      // Each retry may again renew its credentials once on a 401.
      renewedThisStream_ = false;
      (void)continueIn(context_.get(), connector_->fetchCredentials(),
                       [this, generation](std::optional<SyncCredentials> creds) {
                         if (generation != generation_) return;
                         // Missing credentials count as another failed try, so the next wait is
                         // longer.
                         if (!creds) return streamLost("no credentials for the sync service");
                         credentials_ = std::move(creds);
                         openStream();
                       });
    });
  });
}

// Drops the reader and everything tied to this stream: the retry, the queue listener, the upload
// timer and unapplied rows. An upload already under way is not stopped; it reports back to
// runUpload by itself.
void StreamingSyncEngine::stopStream() {
  ++stream_;  // what the stopped reader still reports is not heard
  if (reader_) {
    std::unique_ptr<LineStreamReader> stopped = std::move(reader_);
    stopped->abort();
  }
  streamRetry_.reset();
  queueChanges_.cancel();
  uploadTimer_.reset();
  // Rows of a checkpoint that never completed come again from the stored cursor.
  pending_.clear();
  inbox_.clear();
  malformedLines_ = 0;
}

void StreamingSyncEngine::scheduleUpload(int delayMs) {
  if (!status_.connected) return;
  // Uploads do not overlap: a request during a running one is only noted, and the running one
  // starts the next when it succeeds.
  if (uploadRunning_) {
    uploadAgain_ = true;
    return;
  }
  const std::uint64_t generation = generation_;
  auto run = [this, generation] {
    QTimer::singleShot(0, context_.get(), [this, generation] {
      if (generation == generation_) runUpload();
    });
  };
  if (delayMs <= 0) {
    uploadTimer_.reset();
    run();
    return;
  }
  // Replaces a timer already waiting, so a burst of changes makes one upload. With a debounce of
  // 500 ms, changes at 0, 100 and 200 ms lead to one run at 700 ms.
  uploadTimer_ = deps_.timers->startSingleShot(delayMs, run);
}

void StreamingSyncEngine::runUpload() {
  if (!status_.connected || uploadRunning_ || !connector_) return;
  auto length = local_.uploadQueueLength();
  if (!length || length.value() == 0) return;
  uploadRunning_ = true;
  // Cleared before the connector starts, so that only changes made while it runs ask for another
  // pass.
  uploadAgain_ = false;
  update([](PowerSyncStatus& status) { status.uploading = true; });
  const std::uint64_t generation = generation_;
  (void)continueIn(context_.get(), connector_->uploadData(*this), [this, generation](Result<void, SyncError> sent) {
    uploadRunning_ = false;
    if (generation != generation_) return;
    update([&](PowerSyncStatus& status) {
      status.uploading = false;
      if (sent) {
        status.uploadError.reset();
      } else {
        status.uploadError = sent.error().describe();
      }
    });
    if (!sent) {
      // The batch stays queued; it goes again after a wait of its own.
      uploadRetryMs_ = doubled(uploadRetryMs_, deps_.uploadRetryFirstMs, deps_.uploadRetryMaxMs);
      streamLog("upload failed, trying again in " + std::to_string(uploadRetryMs_ / 1000) +
                " s: " + sent.error().describe());
      // Works only because uploadRunning_ is already false again; otherwise the request would
      // merely be noted and no timer started.
      scheduleUpload(uploadRetryMs_);
      return;
    }
    uploadRetryMs_ = 0;
    auto left = local_.uploadQueueLength();
    // A successful upload may have sent just part of the queue, so the length is read again and
    // the remainder goes without a wait.
    if (uploadAgain_ || (left && left.value() > 0)) scheduleUpload(0);
    // The rows just sent may have been what kept a catch-up waiting.
    catchUpIfDue();
  });
}

// All of it happens before returning, so the future is already finished. Local rows, the upload
// queue and the stored cursor stay, and a later connect goes on from there.
QFuture<Result<void, SyncError>> StreamingSyncEngine::disconnect() {
  ++generation_;
  stopStream();
  if (pendingConnect_) failConnect(SyncError::state("disconnected while connecting"));
  uploadRunning_ = false;
  update([](PowerSyncStatus& status) {
    status.connected = false;
    status.connecting = false;
    status.uploading = false;
  });
  return QtFuture::makeReadyFuture(Result<void, SyncError>());
}

// The stream is stopped first, so that lines still arriving do not fill the tables again after
// they were cleared.
QFuture<Result<void, SyncError>> StreamingSyncEngine::disconnectAndClear() {
  (void)disconnect();
  return QtFuture::makeReadyFuture(clearSyncedData());
}

Result<void, SyncError> StreamingSyncEngine::clearSyncedData() {
  auto cleared = local_.clearSyncedData();
  if (!cleared) return cleared;
  pending_.clear();
  update([](PowerSyncStatus& status) {
    // Clearing does not touch the stream, so both connection flags must survive the reset; sync
    // times, progress and errors start over. If clearing fails, the status stays as it was.
    const bool connected = status.connected;
    const bool connecting = status.connecting;
    status = PowerSyncStatus{};
    status.connected = connected;
    status.connecting = connecting;
  });
  return {};
}

void StreamingSyncEngine::update(const std::function<void(PowerSyncStatus&)>& change) {
  change(status_);
  publish();
}

// Sends the status at once if the interval since the last one has passed, otherwise at its end.
// With an interval of 200 ms and a status sent at 1000, changes at 1050 and 1100 share one timer
// of 150 ms and go out at 1200.
void StreamingSyncEngine::publish() {
  // Compared with what listeners last got, so a change that is undone before the interval ends is
  // not sent.
  if (lastPublished_ && *lastPublished_ == status_) return;
  const qint64 now = deps_.timers->nowMs();
  if (lastPublishMs_ < 0 || now - lastPublishMs_ >= deps_.statusIntervalMs) {
    publishTimer_.reset();
    lastPublishMs_ = now;
    lastPublished_ = status_;
    statusChanges_.add(status_);
    return;
  }
  if (publishTimer_) return;
  // Changes within one interval go out together, once, at its end.
  publishTimer_ =
      deps_.timers->startSingleShot(static_cast<int>(deps_.statusIntervalMs - (now - lastPublishMs_)), [this] {
        QTimer::singleShot(0, context_.get(), [this] {
          publishTimer_.reset();
          // -1 lets the publish below through whatever the clock says; a timer firing slightly
          // early would otherwise start another short wait.
          lastPublishMs_ = -1;
          publish();
        });
      });
}

}  // namespace tellwick::sync
