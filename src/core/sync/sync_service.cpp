/*
 * Runs the one opening of the local database and owns the handle and the sync engine that result
 * from it. An open passes from the folder check to the key preparation, the key read, the
 * encrypted attempt and the conversion of an older plaintext file, and falls back to a plaintext
 * open whenever a step yields no usable encrypted database. Key-store answers arrive through
 * futures and are continued on the thread of `context_`, while the file work between them runs in
 * one go. The steps share per-open records (`openingPath_`, `keyStoreFailure_`,
 * `startedEncryptedAfterReset_`, the open result), which are cleared or set at the start of each
 * open and must be in place before the key hooks run. Two rules hold the order together: a disk
 * failure or an encrypted file without its key ends the open with an error, and setting a file
 * aside comes after those checks.
 */
#include "core/sync/sync_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QTimer>
#include <exception>
#include <typeinfo>

#include <sqlcipher/sqlite3.h>

#include "core/sync/database_file_set.h"
#include "core/sync/sync_schema.h"
#include "platform/di/type_name.h"
#include "platform/log/debug_log.h"
#include "platform/paths/app_paths.h"

namespace tellwick::sync {

namespace {

using security::LocalDatabaseEncryptionBootstrapResult;
using security::LocalDatabaseEncryptionBootstrapStatus;

// The slot holds a pointer rather than the service itself, so that resetForTesting() can destroy
// the service and the next instance() can build another in the same process.
std::unique_ptr<SyncService>& instanceSlot() {
  static std::unique_ptr<SyncService> slot;
  return slot;
}

// Gives a future that is already finished when the caller gets it, for answers known without
// waiting, such as a second initializeLocalOnly() on an open database.
template <class T>
QFuture<T> ready(T value) {
  QPromise<T> promise;
  promise.start();
  promise.addResult(std::move(value));
  promise.finish();
  return promise.future();
}

void syncLog(const std::string& line) { logDebug(QString::fromStdString(line)); }

// Rethrows the error to learn its dynamic type. Only the type name is returned, not the text of
// what(), so whatever an exception message holds stays out of the log lines and errors built from
// it. Something thrown that is no std::exception becomes "UnknownError".
std::string exceptionTypeName(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    return shortTypeName(typeid(e));
  } catch (...) {
    return "UnknownError";
  }
}

// Calls `done` on the context's thread once the future has finished, with
// its result or the type name of what went wrong (an exception it holds, or
// "CanceledError" when it ended without a result).
template <class T, class Done>
void whenSettled(QFuture<T> future, QObject* context, Done done) {
  // The context owns the watcher, so destroying the context also destroys every wait still running
  // and `done` is then not called.
  auto* watcher = new QFutureWatcher<T>(context);
  // Connected before setFuture() below, so that a future which has already finished is still
  // reported.
  QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
    // Deleted later, not here, because this code runs inside a signal of the watcher itself.
    watcher->deleteLater();
    QFuture<T> settled = watcher->future();
    try {
      settled.waitForFinished();  // rethrows a held exception
    } catch (...) {
      done(std::optional<T>(), exceptionTypeName(std::current_exception()));
      return;
    }
    // Has to be checked before result(), which may only be asked of a future that holds one.
    if (settled.isCanceled() || settled.resultCount() == 0) {
      done(std::optional<T>(), std::string("CanceledError"));
      return;
    }
    done(std::optional<T>(settled.result()), std::string());
  });
  watcher->setFuture(std::move(future));
}

// A handle made and initialised; an exception from a seam counts as a failure.
Result<std::unique_ptr<SyncDatabase>, SyncError> makeInitialized(
    const std::function<std::unique_ptr<SyncDatabase>()>& make) {
  // Declared outside the try block so that the handler below can still close a handle whose
  // initialize() threw. When the factory itself threw, it is null, which closeQuietly() accepts.
  std::unique_ptr<SyncDatabase> handle;
  try {
    handle = make();
    if (!handle) return fail(SyncError::state("the database factory gave no handle"));
    auto initialized = handle->initialize();
    if (!initialized) {
      SyncService::closeQuietly(handle.get());
      return fail(initialized.error());
    }
  } catch (...) {
    SyncService::closeQuietly(handle.get());
    return fail(SyncError{exceptionTypeName(std::current_exception()), "the database open threw"});
  }
  return handle;
}

// Statuses under which the file was never tried with the key.
bool keyWasNotUsed(LocalDatabaseOpenStatus status) {
  // The remaining statuses, such as a failed encrypted open or a failed conversion, mean that the
  // key was tried. For those refuseWithoutKey() does not object and recovery may go as far as a
  // reset, so a new status that leaves the key untried has to be listed here.
  switch (status) {
    case LocalDatabaseOpenStatus::plaintextFallbackUnsupportedPlatform:
    case LocalDatabaseOpenStatus::plaintextFallbackKeyStoreUnavailable:
    case LocalDatabaseOpenStatus::plaintextFallbackEncryptedFactoryUnavailable:
    case LocalDatabaseOpenStatus::plaintextFallbackMissingKeyMaterial:
      return true;
    default:
      return false;
  }
}

// The texts complete the sentence "could not be opened because ..." in refuseWithoutKey(), hence
// no capital and no full stop. That caller has already passed keyWasNotUsed(), which leaves only
// the unavailable key store for the default branch.
std::string keyUnavailableCause(LocalDatabaseOpenStatus status) {
  switch (status) {
    case LocalDatabaseOpenStatus::plaintextFallbackUnsupportedPlatform:
      return "this platform offers no key store";
    case LocalDatabaseOpenStatus::plaintextFallbackEncryptedFactoryUnavailable:
      return "encryption support is not available in this build";
    case LocalDatabaseOpenStatus::plaintextFallbackMissingKeyMaterial:
      return "its key could not be read from the system key store";
    default:
      return "the system key store could not be reached";
  }
}

}  // namespace

// Decides between stopping and repairing: true ends the open with nothing moved, while other
// codes, such as those for a corrupt file, let conversion and recovery go on. A code of 0, used
// for errors that did not come from SQLite, gives false.
bool isFileAccessFailure(int sqliteCode) {
  // Extended result codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266, and
  // 266 & 0xff is 10, which is SQLITE_IOERR.
  switch (sqliteCode & 0xff) {
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
      return true;
    default:
      return false;
  }
}

QString defaultDbPath() { return QDir(documentsDir()).filePath(QString::fromLatin1(kDatabaseFileName)); }

SyncService& SyncService::instance() {
  auto& slot = instanceSlot();
  // The constructor is private, which puts it out of reach of std::make_unique.
  if (!slot) slot.reset(new SyncService);
  return *slot;
}

void SyncService::resetForTesting() { instanceSlot().reset(); }

// Fills the seams with their real implementations. The encrypted factory is left empty on purpose:
// until configureEncryptedDatabaseFactory() runs, an open ends up in plaintext with a status that
// says so.
SyncService::SyncService()
    : plaintextDatabaseFactory(&sync::plaintextDatabaseFactory),
      dbPathProvider(&defaultDbPath),
      fileOps(createSyncFileOps()),
      context_(std::make_unique<QObject>()) {
  plaintextMigrator = [this](const QString& path, const std::string& key) {
    return tryMigratePlaintextDatabase(path, key);
  };
  schemaConflictResolver = [this](const SyncDatabaseOpener& opener) { return tryResolveSchemaConflicts(opener); };
  // The context is the receiver of the timer, so a bound still running when the service goes away
  // does not fire into a destroyed object.
  keyStoreTimer = [this](std::chrono::milliseconds bound, std::function<void()> fire) {
    QTimer::singleShot(bound, context_.get(), std::move(fire));
  };
  bindEncryptionBootstrapper(std::make_shared<security::LocalDatabaseEncryptionBootstrapper>());
}

// The order matters. A waiting open is settled first, while all members its continuation touches
// still exist; then the timers and subscriptions go, so that none of them calls into a service
// half taken down; the database is closed last, after the engine that works on it. The close is
// explicit because the handle is shared and another holder could otherwise keep it open.
SyncService::~SyncService() {
  stopPendingOpen();
  reconnectTimer_.reset();
  offlineTimer_.reset();
  stuckTimer_.reset();
  authSubscription_.reset();
  connectivitySubscription_.reset();
  // The engine settles what it still owes while the context that hears it
  // lives; the context then drops those continuations unrun.
  engine_.reset();
  context_.reset();
  closeQuietly(database_.get());
}

void SyncService::configureEncryptedDatabaseFactory() { encryptedDatabaseFactory = &sqlCipherDatabaseFactory; }

// Replaces the two reading hooks together and leaves the key writer as it was;
// bindEncryptionBootstrapper() is the call that sets all three to the same source.
void SyncService::setEncryptionHooks(EncryptionBootstrapHook bootstrapper, KeyMaterialReaderHook keyMaterialReader) {
  encryptionBootstrapper_ = std::move(bootstrapper);
  encryptionKeyMaterialReader_ = std::move(keyMaterialReader);
}

void SyncService::bindEncryptionBootstrapper(
    std::shared_ptr<const security::LocalDatabaseEncryptionBootstrapper> bootstrapper) {
  // The hooks share ownership of the bootstrapper, so it lives as long as they do. `openingPath_`
  // is read when the hook is called, not when it is bound, and so gives the path of the open that
  // is running.
  setEncryptionHooks([this, bootstrapper] { return bootstrapper->prepareForDatabaseOpen(openingPath_); },
                     [bootstrapper] { return bootstrapper->readKeyMaterialForDatabaseOpen(); });
  setKeyMaterialWriter([bootstrapper](const std::string& keyMaterial) {
    return bootstrapper->keyManager()->storeKeyMaterial(keyMaterial);
  });
}

std::optional<PowerSyncStatus> SyncService::powerSyncStatus() const {
  if (!engine_) return std::nullopt;
  return engine_->status();
}

std::optional<Stream<PowerSyncStatus>> SyncService::powerSyncStatusStream() const {
  if (!engine_) return std::nullopt;
  return engine_->statusStream();
}

// The pointer is borrowed: the service keeps the handle and closes it in its destructor.
Result<SyncDatabase*, SyncError> SyncService::database() const {
  if (!database_) return fail(SyncError::state(kDatabaseNotInitialized));
  return database_.get();
}

// Callers may ask repeatedly: an open database answers at once, and a call during an open gets a
// copy of the same future, so the strategy below does not run twice over one file at the same
// time.
QFuture<Result<void, SyncError>> SyncService::initializeLocalOnly() {
  if (database_) return ready(Result<void, SyncError>());
  if (pendingOpen_) return *pendingOpen_;
  const QString path = dbPathProvider ? dbPathProvider() : defaultDbPath();
  auto opened = initializeDatabaseWithEncryptionStrategy(path).then(
      context_.get(), [this](OpenOutcome outcome) -> Result<void, SyncError> {
        pendingOpen_.reset();
        // A failed open leaves `database_` and `engine_` null, so database() goes on answering
        // with its error.
        if (!outcome) return fail(outcome.error());
        database_ = std::move(outcome).value();
        // The factory may be unset or give null; the local engine stands in for both, so an open
        // database has an engine once this continuation returns.
        engine_ = engineFactory ? engineFactory(database_) : nullptr;
        if (!engine_) engine_ = std::make_unique<LocalSyncEngine>(database_);
        return {};
      });
  pendingOpen_ = opened;
  return opened;
}

// The promise is held only weakly here; the callbacks of the running open own it. An expired
// pointer therefore means that no open is waiting. Finishing the promise here also makes the
// `finish` helper of the strategy discard an outcome that comes in afterwards.
void SyncService::stopPendingOpen() {
  auto promise = openPromise_.lock();
  if (!promise || promise->future().isFinished()) return;
  promise->addResult(OpenOutcome(fail(SyncError::state("the open was stopped: the application is quitting"))));
  promise->finish();
}

// Accepts null, so failure paths can call it without knowing how far the opening got.
void SyncService::closeQuietly(SyncDatabase* handle) {
  if (handle) handle->close();
}

// Has no failure of its own: an exception, a cancelled future and a missing answer all become a
// stored result with the status keyStoreUnavailable, after which `next` runs and picks the way on
// from that result.
void SyncService::prepareLocalDatabaseEncryption(std::function<void()> next) {
  using Status = LocalDatabaseEncryptionBootstrapStatus;
  auto store = [this, next](std::optional<LocalDatabaseEncryptionBootstrapResult> result, std::string errorType) {
    encryptionBootstrapResult_ =
        result ? *result : LocalDatabaseEncryptionBootstrapResult{Status::keyStoreUnavailable, std::nullopt, errorType};
    // Kept apart from the result because readKeyMaterial() may overwrite it with a later, more
    // exact cause; refuseWithoutKey() words its message from it.
    keyStoreFailure_ = encryptionBootstrapResult_->storeError;
    if (encryptionBootstrapResult_->status == Status::keyStoreUnavailable) {
      syncLog("Local DB encryption bootstrap unavailable; continuing with plaintext open path.");
    }
    next();
  };
  QFuture<LocalDatabaseEncryptionBootstrapResult> pending;
  // Covers a hook that throws before it returns a future, or that was never set. The bound is
  // started only below, so nothing is left ticking on this path.
  try {
    pending = encryptionBootstrapper_();
  } catch (...) {
    store(std::nullopt, exceptionTypeName(std::current_exception()));
    return;
  }
  // A missing answer gets a full result here, because the fallback inside `store` has no error
  // kind. With noAnswer set, the message for a locked file can name this cause instead of a
  // general one.
  auto answer = boundKeyStoreWait<LocalDatabaseEncryptionBootstrapResult>([store](auto result, std::string errorType) {
    if (!result && errorType == security::kKeyStoreNoAnswer) {
      return store(LocalDatabaseEncryptionBootstrapResult{Status::keyStoreUnavailable, std::nullopt,
                                                          std::string(security::kKeyStoreNoAnswer),
                                                          SecureStoreErrorKind::noAnswer},
                   {});
    }
    store(std::move(result), std::move(errorType));
  });
  whenSettled(std::move(pending), context_.get(), std::move(answer));
}

// Calls `next` with either a key or the type name of what prevented it. The value passes through
// unchecked, so an empty key still counts as an answer here and the caller has to treat it as
// missing.
void SyncService::readKeyMaterial(
    std::function<void(std::optional<std::string> key, std::optional<std::string> reason)> next) {
  using Read = security::DatabaseEncryptionKeyManager::MaterialResult;
  QFuture<Read> pending;
  try {
    pending = encryptionKeyMaterialReader_();
  } catch (...) {
    next(std::nullopt, exceptionTypeName(std::current_exception()));
    return;
  }
  whenSettled(std::move(pending), context_.get(),
              boundKeyStoreWait<Read>([this, next](std::optional<Read> read, std::string errorType) {
                if (!read) {
                  // Other errors that come without an answer leave the cause recorded by the key
                  // preparation in place.
                  if (errorType == security::kKeyStoreNoAnswer) keyStoreFailure_ = SecureStoreErrorKind::noAnswer;
                  return next(std::nullopt, errorType);
                }
                // Here the store did answer, but with an error, whose kind replaces the earlier
                // cause.
                if (!*read) {
                  keyStoreFailure_ = read->error().kind;
                  return next(std::nullopt, std::string(security::kSecureStoreErrorTypeName));
                }
                next(read->value(), std::nullopt);
              }));
}

// How many rounds of queued calls an answer that is already in may need.
constexpr int kQueuedAnswerRounds = 8;

// The returned function and the timer share one slot holding the callback. Whichever of the two
// comes first empties it, and the other finds it empty and does nothing, so the timer need not be
// cancelled.
template <class T>
std::function<void(std::optional<T>, std::string)> SyncService::boundKeyStoreWait(
    std::function<void(std::optional<T>, std::string)> answer) {
  // Whichever comes first, the answer or the bound, is taken; the other is dropped.
  auto pending = std::make_shared<std::function<void(std::optional<T>, std::string)>>(std::move(answer));
  auto settle = [this, pending](std::optional<T> result, std::string errorType) {
    if (!*pending) return;
    // Taken out and cleared before it is called, so that a second call made from inside the
    // callback finds the slot empty. The explicit null is needed because a moved-from
    // std::function is not guaranteed to be empty.
    auto take = std::move(*pending);
    *pending = nullptr;
    if (keyStoreWaiting) keyStoreWaiting(false);
    take(std::move(result), std::move(errorType));
  };
  // Reported before the timer starts, so that even a timer which fires at once produces true and
  // then false, in that order.
  if (keyStoreWaiting) keyStoreWaiting(true);
  if (keyStoreTimer) {
    keyStoreTimer(security::kKeyStoreAnswerTimeout, [settle, pending] {
      // On a busy machine the answer can be in, still queued behind this
      // thread's work (it passes a few queued calls): it is taken first.
      for (int round = 0; round < kQueuedAnswerRounds && *pending; ++round) {
        QCoreApplication::sendPostedEvents();
      }
      // One of the rounds above delivered the answer, so this is not a timeout and must not be
      // logged as one.
      if (!*pending) return;
      syncLog("The key store did not answer in time; going on without it");
      settle(std::nullopt, std::string(security::kKeyStoreNoAnswer));
    });
  }
  return settle;
}

// Goes from check to check and ends at the first one that settles the matter. A platform without
// support, an unavailable key store and a missing encrypted factory each lead to the plaintext
// path with a status of their own; the key is read only after all three, when there is something
// to use it with.
QFuture<SyncService::OpenOutcome> SyncService::initializeDatabaseWithEncryptionStrategy(const QString& path) {
  using Status = LocalDatabaseEncryptionBootstrapStatus;
  // Cleared at the start, so that after a failed open the accessors do not show what an earlier
  // one left.
  localDatabaseOpenResult_.reset();
  databaseSetAside_.reset();
  keyStoreFailure_.reset();
  startedEncryptedAfterReset_ = false;
  // Must be set before the key preparation starts, since the default hook reads it from there.
  openingPath_ = path;
  auto promise = std::make_shared<QPromise<OpenOutcome>>();
  promise->start();
  auto future = promise->future();
  // A weak reference: the promise lives as long as the callbacks below that will answer it.
  openPromise_ = promise;
  auto finish = [promise](OpenOutcome outcome) {
    if (promise->future().isFinished()) return;  // stopped while it waited
    promise->addResult(std::move(outcome));
    promise->finish();
  };

  // A folder that takes no file is no damaged library: stop before any file
  // is touched, and say where and why.
  if (fileOps->folderWriteProblem(QFileInfo(path).absolutePath()) != FolderWriteProblem::none) {
    // The code 0 says that SQLite reported nothing; the cause then comes from the folder alone.
    finish(fail(fileAccessError(path, 0)));
    return future;
  }

  prepareLocalDatabaseEncryption([this, path, finish] {
    const LocalDatabaseEncryptionBootstrapResult bootstrap = encryptionBootstrapResult_.value_or(
        LocalDatabaseEncryptionBootstrapResult{Status::keyStoreUnavailable, std::nullopt, "MissingBootstrapStatus"});
    if (bootstrap.status == Status::unsupportedPlatform) {
      return finish(
          openPlaintextDatabaseWithDiagnostics(path, LocalDatabaseOpenStatus::plaintextFallbackUnsupportedPlatform));
    }
    if (bootstrap.status == Status::keyStoreUnavailable) {
      return finish(
          openPlaintextDatabaseWithDiagnostics(path, LocalDatabaseOpenStatus::plaintextFallbackKeyStoreUnavailable));
    }
    if (!encryptedDatabaseFactory) {
      return finish(openPlaintextDatabaseWithDiagnostics(
          path, LocalDatabaseOpenStatus::plaintextFallbackEncryptedFactoryUnavailable));
    }
    readKeyMaterial([this, path, finish](std::optional<std::string> key, std::optional<std::string> reason) {
      if (!key || key->empty()) {
        return finish(openPlaintextDatabaseWithDiagnostics(
            path, LocalDatabaseOpenStatus::plaintextFallbackMissingKeyMaterial, reason.value_or("MissingKeyMaterial")));
      }
      // The outcome is complete before the key is wiped, as the open needs the key, and it is
      // handed on only after the wipe.
      OpenOutcome outcome = openWithKey(path, *key);
      // Written through a volatile pointer because the string is not read again, and a compiler
      // may drop ordinary writes to such memory.
      volatile char* p = key->data();
      for (std::size_t i = 0; i < key->size(); ++i) p[i] = 0;
      finish(std::move(outcome));
    });
  });
  return future;
}

// When adoptRawKey() gives a raw key, the library is opened with that; when it gives none, the
// stored key is used unchanged. An error from it ends the open before the file is opened here.
SyncService::OpenOutcome SyncService::openWithKey(const QString& path, const std::string& storedKey) {
  auto adopted = adoptRawKey(path, storedKey);
  if (!adopted) return fail(adopted.error());
  // A reference rather than a copy, so that the wipe below clears the string held in `adopted` and
  // not a duplicate.
  std::optional<std::string>& rawKey = adopted.value();
  OpenOutcome outcome = openWithKeyMaterial(path, rawKey ? *rawKey : storedKey);
  // Only now: until the key store holds the raw key, the open tries both.
  if (outcome && rawKey) storeRawKey(*rawKey);
  if (rawKey) {
    volatile char* p = rawKey->data();
    for (std::size_t i = 0; i < rawKey->size(); ++i) p[i] = 0;
  }
  return outcome;
}

// The open neither waits for this write nor fails with it. A refusal, an exception or a cancelled
// write is only logged, because the library also opens from the key that is still stored.
void SyncService::storeRawKey(const std::string& rawKey) {
  if (!encryptionKeyMaterialWriter_) return;
  QFuture<SecureStore::WriteResult> pending;
  try {
    pending = encryptionKeyMaterialWriter_(rawKey);
  } catch (...) {
    syncLog("Local DB: the key store did not take the library's raw key (" +
            exceptionTypeName(std::current_exception()) + "); the stored key still opens it");
    return;
  }
  whenSettled(std::move(pending), context_.get(),
              [](std::optional<SecureStore::WriteResult> written, const std::string& errorType) {
                if (written && *written) return;
                syncLog("Local DB: the key store did not take the library's raw key (" +
                        (written ? std::string("refused") : errorType) + "); the stored key still opens it");
              });
}

// Tries the key on the file as it is, then as an older plaintext file to be converted, and last
// hands over to the plaintext path. The statuses passed on from here all mean that the key was
// tried, so recovery there is not held back by refuseWithoutKey().
SyncService::OpenOutcome SyncService::openWithKeyMaterial(const QString& path, const std::string& keyMaterial) {
  const std::optional<std::string> key(keyMaterial);
  // Comes first so that the checks below see the path as it stands once an earlier, broken-off
  // conversion has been dealt with.
  if (auto finished = finishInterruptedConversion(path, key); !finished) return fail(finished.error());
  // Noted before the open, because opening can create the file and the question could not be
  // answered afterwards. It decides twice: whether plaintext leftovers may go, and whether there
  // is anything to convert.
  const bool existed = fileOps->exists(path);
  if (existed && startsWithPlaintextHeader(path) &&
      inspectPlaintextDatabaseFile(path) == DatabaseFileOrigin::otherApplication) {
    syncLog("Local DB: the file at the database path belongs to another application; setting it aside untouched");
    auto fresh = setAsideAndStartFresh(path, SetAsideCause::otherApplication, key);
    if (!fresh) return fail(fresh.error());
    // The fresh file may have been started with or without encryption; the flag tells which, and
    // the status follows it.
    localDatabaseOpenResult_ = LocalDatabaseOpenResult::of(startedEncryptedAfterReset_
                                                               ? LocalDatabaseOpenStatus::encryptedOpened
                                                               : LocalDatabaseOpenStatus::plaintextFallbackEncryptedOpenFailed);
    return std::shared_ptr<SyncDatabase>(std::move(fresh).value());
  }
  DatabaseOpenAttempt first = tryOpenEncryptedDatabase(keyMaterial, path);
  if (first.database) {
    // Plaintext copies of an earlier conversion are not needed once the key
    // opens the file that was there before; a file made just now proves nothing.
    if (existed) {
      if (auto cleanup = deletePlaintextLeftovers(path)) syncLog("Local DB migration cleanup failed: " + *cleanup);
    }
    localDatabaseOpenResult_ = LocalDatabaseOpenResult::of(LocalDatabaseOpenStatus::encryptedOpened);
    return std::shared_ptr<SyncDatabase>(std::move(first.database));
  }
  // A disk that fails is no sign that the file is plaintext, so the open stops before any
  // conversion is tried.
  if (isFileAccessFailure(first.sqliteCode)) return fail(fileAccessError(path, first.sqliteCode));
  // Without an earlier file there is nothing to convert; only creating an encrypted one failed, so
  // a plaintext one is opened instead, with the reason passed on for the log.
  if (!existed) {
    return openPlaintextDatabaseWithDiagnostics(path, LocalDatabaseOpenStatus::plaintextFallbackEncryptedOpenFailed,
                                                first.failureReason, key);
  }

  // An existing file that the key does not open is taken for a possible plaintext library of
  // earlier use and given to the conversion. An error from it ends the open, whereas a conversion
  // that merely did not succeed goes on to the plaintext path at the end.
  auto migrated = plaintextMigrator(path, keyMaterial);
  if (!migrated) return fail(migrated.error());
  const MigrationExecutionResult& migration = migrated.value();
  if (migration.result.status == LocalDatabaseMigrationStatus::succeeded) {
    // The backup is deleted only after this second open has proved that the converted file works
    // with the key. A failed deletion is logged and does not undo the open.
    DatabaseOpenAttempt second = tryOpenEncryptedDatabase(keyMaterial, path);
    if (second.database) {
      if (migration.plaintextBackupPath) {
        if (auto cleanup = deleteDatabaseArtifactsQuietly(*migration.plaintextBackupPath)) {
          syncLog("Local DB migration cleanup failed: " + *cleanup);
        }
      }
      localDatabaseOpenResult_ = LocalDatabaseOpenResult::of(LocalDatabaseOpenStatus::encryptedOpenedAfterMigration);
      return std::shared_ptr<SyncDatabase>(std::move(second.database));
    }
    // The converted file is at the path now, and the plaintext open below needs the old one back.
    // When the backup cannot be restored, the status says so instead of naming only the failed
    // encrypted open.
    const auto restoreFailure = restoreDatabaseBackup(*fileOps, migration.plaintextBackupPath, path);
    return openPlaintextDatabaseWithDiagnostics(path,
                                                restoreFailure
                                                    ? LocalDatabaseOpenStatus::plaintextFallbackRollbackFailed
                                                    : LocalDatabaseOpenStatus::plaintextFallbackEncryptedOpenFailed,
                                                second.failureReason, key);
  }
  return openPlaintextDatabaseWithDiagnostics(
      path,
      migration.result.status == LocalDatabaseMigrationStatus::failedRollbackFailed
          ? LocalDatabaseOpenStatus::plaintextFallbackRollbackFailed
          : LocalDatabaseOpenStatus::plaintextFallbackMigrationFailed,
      first.failureReason, key);
}

// A failed open is given to the conflict resolver unless the caller forbids it. When recovery
// fails too, the result carries the type and SQLite code of the first open, on which the caller
// bases its next step.
DatabaseOpenAttempt SyncService::tryOpenEncryptedDatabase(const std::string& keyMaterial, const QString& path,
                                                          bool attemptConflictResolution) {
  if (!encryptedDatabaseFactory) return {nullptr, "EncryptedDatabaseFactoryUnavailable"};
  auto opened = makeInitialized([&] { return encryptedDatabaseFactory(powerSyncSchema(), path, keyMaterial); });
  if (opened) return {std::move(opened).value(), {}};
  if (attemptConflictResolution && schemaConflictResolver) {
    const EncryptedDatabaseFactory factory = encryptedDatabaseFactory;
    // The opener refers to the key instead of copying it, so it must not be kept after this call;
    // the resolver may call it with a schema of its choice.
    auto recovered = schemaConflictResolver(
        [factory, path, &keyMaterial](const SyncSchema& schema) { return factory(schema, path, keyMaterial); });
    if (recovered) return {std::move(recovered), {}};
  }
  return {nullptr, opened.error().type, opened.error().sqliteCode};
}

// The state of the folder is asked again and takes precedence over the SQLite code. Only when the
// folder looks usable does the code decide: SQLITE_FULL means a full disk, anything else counts as
// not writable. For example, SQLITE_IOERR_WRITE is 778, whose low byte is 10, so with a usable
// folder the message speaks of a disk that could not read or write the file.
SyncError SyncService::fileAccessError(const QString& path, int sqliteCode) {
  const QString folder = QFileInfo(path).absolutePath();
  FolderWriteProblem problem = fileOps->folderWriteProblem(folder);
  if (problem == FolderWriteProblem::none) {
    problem = (sqliteCode & 0xff) == SQLITE_FULL ? FolderWriteProblem::diskFull : FolderWriteProblem::notWritable;
  }
  const std::string cause = (sqliteCode & 0xff) == SQLITE_IOERR && problem == FolderWriteProblem::notWritable
                                ? std::string("the disk could not read or write the library file")
                                : folderWriteProblemText(problem).toStdString();
  syncLog("Local DB: the library folder cannot be used (" + std::string(problem == FolderWriteProblem::diskFull
                                                                             ? "disk full"
                                                                             : "not writable") +
          "); no file was changed");
  return SyncError{kFileAccessErrorType,
                   "Tellwick cannot use its library folder\n\n" + folder.toStdString() + "\n\nbecause " + cause +
                       ". No file was changed: your library is kept as it is.",
                   sqliteCode};
}

// Returns an error to stop with, or nothing when the open may go on. A null answer is given when
// the key was tried or no file exists.
std::optional<SyncError> SyncService::refuseWithoutKey(const QString& path, LocalDatabaseOpenStatus status) const {
  if (!keyWasNotUsed(status) || !fileOps->exists(path)) return std::nullopt;
  // An empty file has no content to protect, and one with the plaintext header needs no key; both
  // may be opened without one.
  if (QFileInfo(path).size() == 0 || startsWithPlaintextHeader(path)) return std::nullopt;
  // The causes are tried from the most exact to the most general: a key known to be missing, then
  // what the key store reported, then the text belonging to the status.
  const bool keyLost = encryptionBootstrapResult_ && encryptionBootstrapResult_->failureReason ==
                                                         std::string(security::kMissingKeyForEncryptedFile);
  // What the key store said, when it said more than "unavailable", comes
  // before what the status tells.
  const bool told = keyStoreFailure_ && *keyStoreFailure_ != SecureStoreErrorKind::unavailable &&
                    *keyStoreFailure_ != SecureStoreErrorKind::other;
  // A locked collection answers a look-up as if the entry were missing, so
  // a missing key may only be a locked key store: say both, and the way out.
  const std::string cause = keyLost ? "no key for it is stored in the system key store: the key is missing (the "
                                      "key store may have been reset) or the key store is locked. To unlock it, "
                                      "open your desktop's Passwords and Keys, unlock the Login keyring with your "
                                      "login password, and start Tellwick again"
                            : told  ? security::keyStoreFailureCause(*keyStoreFailure_)
                                    : keyUnavailableCause(status);
  return SyncError{kDatabaseKeyUnavailableErrorType,
                   "The local database file is encrypted, but it could not be opened because " + cause +
                       ". No file was changed; it opens again at a later start once the key is available."};
}

// Opens without encryption and, if that fails, goes from the mildest remedy to the strongest:
// conflict recovery on the existing file, then setting it aside for a new one. Disk failures leave
// this chain early with an error.
SyncService::OpenOutcome SyncService::openPlaintextDatabaseWithDiagnostics(
    const QString& path, LocalDatabaseOpenStatus status, const std::optional<std::string>& encryptedOpenFailureReason,
    const std::optional<std::string>& keyMaterial) {
  // With a key at hand openWithKeyMaterial() has already done this before coming here, so it is
  // repeated only for opens that had none.
  if (!keyMaterial) {
    if (auto finished = finishInterruptedConversion(path, std::nullopt); !finished) return fail(finished.error());
  }
  // An encrypted file that was never tried with its key is not unreadable,
  // only locked for now: keep every file and let the next start open it.
  if (auto refused = refuseWithoutKey(path, status)) {
    syncLog("Conflict resolution failed — database left untouched: " + refused->message);
    return fail(*refused);
  }

  std::unique_ptr<SyncDatabase> handle;
  if (fileOps->exists(path) && startsWithPlaintextHeader(path) &&
      inspectPlaintextDatabaseFile(path) == DatabaseFileOrigin::otherApplication) {
    syncLog("Local DB: the file at the database path belongs to another application; setting it aside untouched");
    auto fresh = setAsideAndStartFresh(path, SetAsideCause::otherApplication, keyMaterial);
    if (!fresh) return fail(fresh.error());
    handle = std::move(fresh).value();
  } else {
    const PlaintextDatabaseFactory factory = plaintextDatabaseFactory;
    auto opened = makeInitialized([&] { return factory(powerSyncSchema(), path); });
    if (opened) {
      handle = std::move(opened).value();
      // A conversion's encrypted copy is a copy of this very file, which
      // opened as it is: the copy would only keep the text a second time.
      const QString temp = encryptedMigrationTempPath(path);
      // Removed only after the plaintext file has opened, since until then the copy might be the
      // better of the two.
      if (fileOps->exists(temp)) {
        if (auto left = deleteDatabaseArtifactsQuietly(temp)) syncLog("Local DB: the conversion's copy stays: " + *left);
      }
    } else if (isFileAccessFailure(opened.error().sqliteCode)) {
      // Returning here keeps a failing disk away from the recovery and the reset, which would
      // treat a readable library as a damaged one.
      syncLog("PowerSync plaintext init failed on the disk: " + opened.error().describe() + " — nothing was changed");
      return fail(fileAccessError(path, opened.error().sqliteCode));
    } else {
      syncLog("PowerSync plaintext init failed: " + opened.error().describe() + " — attempting recovery");
      if (schemaConflictResolver) {
        handle = schemaConflictResolver([factory, path](const SyncSchema& schema) { return factory(schema, path); });
      }
      // Reached with no resolver set or after one that gave null; the reset is the last step and
      // its error ends the open.
      if (!handle) {
        auto fresh = resetDatabase(path, status, keyMaterial);
        if (!fresh) return fail(fresh.error());
        handle = std::move(fresh).value();
      }
    }
  }

  // The caller's status describes how this path was entered, not the file it ended with, so it is
  // not used here.
  if (startedEncryptedAfterReset_) {
    // The new file is encrypted from its start: no plaintext notice is due.
    localDatabaseOpenResult_ = LocalDatabaseOpenResult::of(LocalDatabaseOpenStatus::encryptedOpened);
    return std::shared_ptr<SyncDatabase>(std::move(handle));
  }
  localDatabaseOpenResult_ = LocalDatabaseOpenResult::of(status);
  // A platform without encryption support opens in plaintext every time, so it gets the status but
  // no warning.
  if (status != LocalDatabaseOpenStatus::plaintextFallbackUnsupportedPlatform) {
    std::string line = "[WARNING] Local database opened in PLAINTEXT mode (status: " + std::string(name(status));
    if (encryptedOpenFailureReason) line += ", reason: " + *encryptedOpenFailureReason;
    line += "). User data is not encrypted at rest.";
    syncLog(line);
  }
  return std::shared_ptr<SyncDatabase>(std::move(handle));
}

// Gives an initialised handle on a new file after the old one was set aside. The key is passed
// along so that the new file can be encrypted although this began as a plaintext open.
Result<std::unique_ptr<SyncDatabase>, SyncError> SyncService::resetDatabase(
    const QString& path, LocalDatabaseOpenStatus status, const std::optional<std::string>& keyMaterial) {
  // Asked again although the caller has asked already, so that the rule is kept at the point where
  // the file would be moved, whoever calls this.
  if (auto refused = refuseWithoutKey(path, status)) return fail(*refused);
  // The last check before a file is moved: a disk that fails now is no reason to.
  if (fileOps->folderWriteProblem(QFileInfo(path).absolutePath()) != FolderWriteProblem::none) {
    return fail(fileAccessError(path, 0));
  }
  syncLog("Conflict resolution failed — resetting database");
  return setAsideAndStartFresh(path, SetAsideCause::unreadable, keyMaterial);
}

}  // namespace tellwick::sync
