#include "features/editor/data/content_writer.h"

#include <QObject>
#include <QPromise>
#include <unordered_map>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QUuid>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/tables/document_snapshots_table.h"
#include "core/sync/download_apply.h"
#include "platform/log/debug_log.h"
#include "platform/log/redact.h"
#include "platform/sql/database.h"

namespace tellwick::editing {

namespace {
const QString kWriterLogTag = QStringLiteral("ContentWriter");
#ifdef Q_OS_LINUX
constexpr int kWriterNice = 10;
#endif
}  // namespace

ContentWriteOutcome contentWriteOutcome(const Result<int, database::DatabaseError>& written) {
  if (!written) {
    logDebug(kWriterLogTag,
             redactSecrets(QStringLiteral("save failed: %1").arg(QString::fromStdString(written.error().message()))));
    if (written.error().isDiskFull()) return WriteFailure::diskFull;
    return written.error().isReadOnly() ? WriteFailure::readOnly : WriteFailure::other;
  }
  if (written.value() == 0) {
    logDebug(kWriterLogTag, QStringLiteral("save failed: the document row is gone"));
    return WriteFailure::other;
  }
  return std::nullopt;
}

struct ContentWriter::Worker : QObject {
  OpenConnection open;
  std::atomic<bool>* opened = nullptr;
  bool tried = false;
  std::shared_ptr<sql::Database> connection;
  std::unique_ptr<database::AppDatabase> db;
  std::uint64_t writes = 0;
  // Per document, the last write begun: its number and owner. Taken before
  // the write, so one that fails counts as well.
  std::unordered_map<std::string, std::pair<std::uint64_t, std::uint64_t>> lastWrite;
  // Per document, the text this writer stored last and the file's version
  // then: while both hold, the row is that text and need not be read.
  struct Stored {
    std::shared_ptr<const std::string> content;
    std::int64_t dataVersion = -1;
  };
  std::unordered_map<std::string, Stored> lastStored;

  ContentWriteOutcome write(const ContentWrite& write) {
    ensureOpen();
    if (!db || !write.content) return WriteFailure::other;
    lastWrite[write.documentId] = {++writes, write.owner};
    std::optional<database::DatabaseError> failure;
    std::optional<sync::ReplacedVersion> kept;
    int changed = 0;
    // The look at the row and the write in one transaction: nothing lands between them.
    auto done = connection->transaction([&]() -> Result<void, sql::SqlError> {
      if (write.replaces && !storedUnseenSince(write)) {
        auto other = keepOtherVersion(write);
        if (!other) return fail(other.error());
        kept = std::move(other).value();
      }
      auto updated = database::DocumentOperations(*db).updateDocumentContent(
          write.documentId, *write.content, 1, write.wordCount, write.characterCount);
      if (!updated) {
        failure = updated.error();
        return fail(sql::SqlError{.message = updated.error().message()});
      }
      changed = updated.value();
      return {};
    });
    if (!done) {
      kept.reset();
      lastStored.erase(write.documentId);
      const Result<int, database::DatabaseError> refused = fail(failure ? *failure : database::DatabaseError(done.error()));
      return contentWriteOutcome(refused);
    }
    lastStored[write.documentId] = Stored{write.content, dataVersion()};
    if (kept) {
      // Told on the UI thread, before the write's own answer arrives there.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [version = *kept] { sync::announceReplacedVersion(version); },
          Qt::QueuedConnection);
    }
    return contentWriteOutcome(Result<int, database::DatabaseError>(changed));
  }

  // Whether the row is still what this writer stored over the pane's text.
  bool storedUnseenSince(const ContentWrite& write) {
    const auto found = lastStored.find(write.documentId);
    return found != lastStored.end() && found->second.content == write.replaces &&
           found->second.dataVersion >= 0 && found->second.dataVersion == dataVersion();
  }

  // The row's text when it is not the one the pane replaces: kept as the
  // other device's version, as a download keeps it before a waiting change.
  Result<std::optional<sync::ReplacedVersion>, sql::SqlError> keepOtherVersion(const ContentWrite& write) {
    auto row = connection->selectOne("SELECT content, project_id FROM documents WHERE id = ?", {write.documentId});
    if (!row) return fail(row.error());
    if (!row.value() || (*row.value()).at(0).isNull()) return std::optional<sync::ReplacedVersion>();
    const std::string theirs = (*row.value()).at(0).asText();
    if (theirs == *write.replaces || theirs == *write.content) return std::optional<sync::ReplacedVersion>();
    const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    auto inserted = db->documentSnapshotsTable().insert(database::DocumentSnapshotsTableCompanion::insert(
        id, write.documentId, sync::kReplacedVersionSnapshotName, theirs, DateTime::nowUtc(),
        (*row.value()).at(1).asText(), false));
    if (!inserted) return fail(sql::SqlError{.message = inserted.error().message()});
    logDebug(kWriterLogTag, QStringLiteral("kept the other version of document %1 (%2 bytes) before writing over it")
                                .arg(QString::fromStdString(write.documentId))
                                .arg(theirs.size()));
    return std::optional<sync::ReplacedVersion>(sync::ReplacedVersion{write.documentId, id, false});
  }

  // Changes only with another connection's commit, never with this one's own.
  std::int64_t dataVersion() {
    if (!connection) return -1;
    auto version = connection->selectOne("PRAGMA data_version");
    return version && version.value() ? version.value()->at(0).asInt() : -1;
  }

  void ensureOpen() {
    if (std::exchange(tried, true)) return;
#ifdef Q_OS_LINUX
    // The letters' thread first when both want a core: a write's encryption
    // takes tens of milliseconds of processor time, the key's derivation more.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kWriterNice);
#endif
    connection = open ? open() : nullptr;
    open = nullptr;
    if (connection) db = std::make_unique<database::AppDatabase>(*connection);
    if (db) opened->store(true);
    if (!db) logDebug(kWriterLogTag, QStringLiteral("the writer's connection could not be opened"));
  }

  void close() {
    lastStored.clear();
    db.reset();
    connection.reset();
    open = nullptr;
  }
};

ContentWriter::ContentWriter(OpenConnection open) : worker_(new Worker) {
  worker_->open = std::move(open);
  worker_->opened = &open_;
  worker_->moveToThread(&thread_);
  QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  thread_.setObjectName(QStringLiteral("content writer"));
  thread_.start();
  // Opened now, so the key's derivation is done before the first save waits on it.
  QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->ensureOpen(); }, Qt::QueuedConnection);
}

ContentWriter::~ContentWriter() {
  // Queued after every write given, so they run first.
  QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->close(); }, Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
}

QFuture<ContentWriteOutcome> ContentWriter::write(ContentWrite write) {
  auto promise = std::make_shared<QPromise<ContentWriteOutcome>>();
  QFuture<ContentWriteOutcome> future = promise->future();
  promise->start();
  ++pending_;
  QMetaObject::invokeMethod(
      worker_,
      [this, worker = worker_, promise, write = std::move(write)] {
        promise->addResult(worker->write(write));
        // Done before it is told: whoever hears of it finds the writer free.
        --pending_;
        promise->finish();
      },
      Qt::QueuedConnection);
  return future;
}

bool ContentWriter::answersAtOnce() const {
  return open_.load() && pending_.load() == 0;
}

std::optional<ContentWriter::ReadMark> ContentWriter::markRead() {
  if (!answersAtOnce()) return std::nullopt;
  ReadMark mark;
  QMetaObject::invokeMethod(
      worker_, [worker = worker_] { return ReadMark{worker->dataVersion(), worker->writes}; },
      Qt::BlockingQueuedConnection, &mark);
  if (mark.dataVersion < 0) return std::nullopt;
  return mark;
}

bool ContentWriter::onlyOwnWritesSince(const ReadMark& mark, const std::string& documentId, std::uint64_t owner) {
  if (!answersAtOnce()) return false;
  bool own = false;
  QMetaObject::invokeMethod(
      worker_,
      [worker = worker_, &mark, &documentId, owner] {
        const std::int64_t now = worker->dataVersion();
        if (now < 0 || now != mark.dataVersion) return false;
        const auto found = worker->lastWrite.find(documentId);
        return found == worker->lastWrite.end() || found->second.first <= mark.writes || found->second.second == owner;
      },
      Qt::BlockingQueuedConnection, &own);
  return own;
}

}  // namespace tellwick::editing
