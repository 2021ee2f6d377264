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

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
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

  ContentWriteOutcome write(const ContentWrite& write) {
    ensureOpen();
    if (!db || !write.content) return WriteFailure::other;
    lastWrite[write.documentId] = {++writes, write.owner};
    return contentWriteOutcome(database::DocumentOperations(*db).updateDocumentContent(
        write.documentId, *write.content, 1, write.wordCount, write.characterCount));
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
