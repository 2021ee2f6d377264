#pragma once

// The process-wide sync service. This part of it opens the local database
// once per process: encrypted under the key from the system key store where
// it can, converting an older plaintext file, recovering from tables that
// clash with the synced schema, and otherwise opening without encryption
// with the reason recorded and logged. The outcome stays readable for the
// rest of the run (localDatabaseOpenResult).
//
// The fields below are the open path's seams; start-up (and tests) set them
// before the first open. The key never appears in SQL text, in a log line or
// in an error.

#include <QFuture>
#include <QPromise>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/security/local_database_encryption_bootstrapper.h"
#include "core/sync/conflict_resolver.h"
#include "core/sync/connectivity_source.h"
#include "core/sync/database_set_aside.h"
#include "core/sync/local_database_migration_result.h"
#include "core/sync/local_database_open_result.h"
#include "core/sync/sync_connection_state.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_error.h"
#include "core/sync/sync_file_ops.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

class QObject;

namespace tellwick {
class Timer;
class TimerSource;
}  // namespace tellwick

namespace tellwick::sql {
class Database;
}

namespace tellwick::sync {

inline constexpr char kDatabaseFileName[] = "tellwick_powersync.db";
inline constexpr char kDatabaseNotInitialized[] =
    "SyncService database not initialized. Call initializeLocalOnly() first.";
// The error that stops an open rather than reset a file it could not read
// because the key was not available.
inline constexpr char kDatabaseKeyUnavailableErrorType[] = "DatabaseKeyUnavailableError";

// What the sync service hears of the sign-in state; start-up maps the
// backend client's events onto it. An ended session is `other`, so only an
// explicit sign-out or a deleted user clears local data.
enum class SyncAuthEventKind { signedIn, signedOut, userDeleted, other };
struct SyncAuthEvent {
  SyncAuthEventKind kind = SyncAuthEventKind::other;
};

inline constexpr char kSyncResetUnavailable[] = "SyncResetUnavailableError";

// The documents folder followed by "/tellwick_powersync.db".
QString defaultDbPath();

using EncryptionBootstrapHook = std::function<QFuture<security::LocalDatabaseEncryptionBootstrapResult>()>;
using KeyMaterialReaderHook = std::function<QFuture<security::DatabaseEncryptionKeyManager::MaterialResult>()>;
// Stores the library's key in the key store, replacing the one there.
using KeyMaterialWriterHook = std::function<QFuture<SecureStore::WriteResult>(const std::string& keyMaterial)>;
// The points of the move of a library to its raw key where a test may stop it, as a crash would.
enum class RawKeyMoveStep { copied, moved };
// Makes a new, not yet initialised handle for a schema, bound to a path (and
// key). Valid only during the call it is passed to.
using SyncDatabaseOpener = std::function<std::unique_ptr<SyncDatabase>(const SyncSchema& schema)>;
// Errors are the ones that end the open (start-up stops).
using PlaintextMigrator =
    std::function<Result<MigrationExecutionResult, SyncError>(const QString& path, const std::string& keyMaterial)>;
// An initialised handle on the synced schema, or null when recovery failed.
using SchemaConflictResolver = std::function<std::unique_ptr<SyncDatabase>(const SyncDatabaseOpener& opener)>;

struct DatabaseOpenAttempt {
  std::unique_ptr<SyncDatabase> database;  // set on success
  std::string failureReason;               // set on failure: an error's type name or a fixed text
  int sqliteCode = 0;                      // set on failure when SQLite gave the error
};

// Whether an SQLite result code speaks of the disk or its permissions (it
// cannot be read, written, or is full) rather than of the file's content.
bool isFileAccessFailure(int sqliteCode);

class SyncService {
 public:
  static SyncService& instance();
  // Drops the instance (closing its database); the next instance() makes a fresh one.
  static void resetForTesting();

  SyncService(const SyncService&) = delete;
  SyncService& operator=(const SyncService&) = delete;
  ~SyncService();

  // Opens the local database at dbPathProvider() unless one is open; a call
  // while an open runs shares it. The error ends start-up.
  QFuture<Result<void, SyncError>> initializeLocalOnly();
  // Ends an open that still waits (on the key store) with a "StateError"
  // at once, so that what waits on it settles while the application still
  // runs; a later answer is dropped. Start-up calls it when it quits.
  void stopPendingOpen();
  // The open handle, or a "StateError" with kDatabaseNotInitialized.
  Result<SyncDatabase*, SyncError> database() const;
  // Set when an open ends with a database; none before and after a failed open.
  const std::optional<LocalDatabaseOpenResult>& localDatabaseOpenResult() const { return localDatabaseOpenResult_; }
  const std::optional<security::LocalDatabaseEncryptionBootstrapResult>& encryptionBootstrapResult() const {
    return encryptionBootstrapResult_;
  }
  // Set when this open moved the file at the path aside (the writer must be told).
  const std::optional<DatabaseSetAside>& databaseSetAside() const { return databaseSetAside_; }

  // Installs sqlCipherDatabaseFactory as the encrypted factory.
  void configureEncryptedDatabaseFactory();
  void setEncryptionHooks(EncryptionBootstrapHook bootstrapper, KeyMaterialReaderHook keyMaterialReader);
  // Unset: a library moved to its raw key keeps the stored key as it was (both open it).
  void setKeyMaterialWriter(KeyMaterialWriterHook writer) { encryptionKeyMaterialWriter_ = std::move(writer); }
  // Both hooks bound to this bootstrapper.
  void bindEncryptionBootstrapper(std::shared_ptr<const security::LocalDatabaseEncryptionBootstrapper> bootstrapper);

  // Connection lifecycle; without a backend the state stays disconnected.
  SyncConnectionState connectionState() const { return connectionState_; }
  Stream<SyncConnectionState> stateStream() const { return stateChanges_.stream(); }
  // The engine's status and its stream: none before the database is open.
  std::optional<PowerSyncStatus> powerSyncStatus() const;
  std::optional<Stream<PowerSyncStatus>> powerSyncStatusStream() const;
  // The sync engine over the open database; null before it is open.
  SyncEngine* engine() const { return engine_.get(); }
  // Whether the backend client was set up; false when running offline.
  bool isBackendAvailable() const { return backendAvailable && backendAvailable(); }

  // Connection operations (sync_service_connection.cpp). Failures are
  // logged and show in the state (with a reconnect scheduled) rather than
  // in the results; syncNow and resetSyncCache fail only before the open,
  // and a reset also refuses, touching nothing, while nothing could download
  // the data back (no connector, no backend, no network or no user).
  QFuture<Result<void, SyncError>> enableCloudSync();
  // Single-flight: a call while an attempt runs shares it.
  QFuture<Result<void, SyncError>> connect();
  QFuture<Result<void, SyncError>> disconnect();
  QFuture<Result<void, SyncError>> disconnectAndClear();
  QFuture<Result<void, SyncError>> forceReconnect(bool resetBackoff = true);
  QFuture<Result<void, SyncError>> syncNow();
  QFuture<Result<void, SyncError>> resetSyncCache();
  // Changes still queued for upload; none before the open or when it cannot be read.
  std::optional<std::int64_t> pendingUploadCount();
  // Syncs now, then waits until the queue is empty, for at most `bound`:
  // true once it is, false when changes are still waiting.
  QFuture<bool> uploadPendingChanges(std::chrono::milliseconds bound);
  // The wait before the next scheduled reconnect.
  int reconnectDelayMs() const { return reconnectDelayMs_; }
  bool hasConnector() const { return connector_ != nullptr; }

  // The connection's seams; start-up sets them before enableCloudSync.
  std::shared_ptr<TimerSource> timers;                  // unset: Qt timers
  std::shared_ptr<ConnectivitySource> connectivity;     // unset: always online
  std::function<std::optional<Stream<SyncAuthEvent>>()> authStateChanges;  // unset or none: no events
  std::function<bool()> isAuthenticated;
  std::function<std::shared_ptr<SyncConnector>()> connectorFactory;
  // Makes the engine over the opened database (unset: the local engine alone).
  std::function<std::unique_ptr<SyncEngine>(std::shared_ptr<SyncDatabase>)> engineFactory;
  std::function<DateTime()> clock;  // unset: DateTime::nowUtc

  // The open path's seams.
  PlaintextDatabaseFactory plaintextDatabaseFactory;
  EncryptedDatabaseFactory encryptedDatabaseFactory;  // empty until configured
  std::function<QString()> dbPathProvider;
  std::unique_ptr<SyncFileOps> fileOps;
  PlaintextMigrator plaintextMigrator;            // the conversion, by default
  SchemaConflictResolver schemaConflictResolver;  // the conflict recovery, by default
  std::function<bool()> backendAvailable;
  // Starts the bound on one key-store request (QTimer by default).
  std::function<void(std::chrono::milliseconds, std::function<void()>)> keyStoreTimer;
  // Told true while a key-store request is out, false once it answered or was given up.
  std::function<void(bool waiting)> keyStoreWaiting;
  // Asked at each step of a move to the raw key; false stops the move there
  // and ends the open, as a crash would (tests only).
  std::function<bool(RawKeyMoveStep)> rawKeyMoveGoesOn;

  // The whole strategy for one path; gives the open handle or the error
  // that ended it.
  QFuture<Result<std::shared_ptr<SyncDatabase>, SyncError>> initializeDatabaseWithEncryptionStrategy(
      const QString& path);
  // One encrypted open of the path with the key, recovering from schema
  // conflicts when allowed.
  DatabaseOpenAttempt tryOpenEncryptedDatabase(const std::string& keyMaterial, const QString& path,
                                               bool attemptConflictResolution = true);
  static void closeQuietly(SyncDatabase* handle);

  // Edits that met a newer version written elsewhere, documents and entities alike.
  ConflictResolver& conflictResolver() { return conflictResolver_; }

 private:
  SyncService();

  ConflictResolver conflictResolver_;

  using OpenOutcome = Result<std::shared_ptr<SyncDatabase>, SyncError>;

  // Wraps the answer to a key-store request so that it runs once: with the
  // answer, or with kKeyStoreNoAnswer once security::kKeyStoreAnswerTimeout has passed.
  template <class T>
  std::function<void(std::optional<T>, std::string)> boundKeyStoreWait(
      std::function<void(std::optional<T>, std::string)> answer);
  // Runs the key preparation and stores its result, then calls `next`.
  void prepareLocalDatabaseEncryption(std::function<void()> next);
  void readKeyMaterial(std::function<void(std::optional<std::string> key, std::optional<std::string> reason)> next);
  OpenOutcome openWithKey(const QString& path, const std::string& storedKey);
  OpenOutcome openWithKeyMaterial(const QString& path, const std::string& keyMaterial);
  // In raw_library_key.cpp. The raw key the open uses instead of a stored
  // passphrase, once the file at the path takes it (moved to it now when it
  // opens with the passphrase); none: open with the stored key as it is.
  Result<std::optional<std::string>, SyncError> adoptRawKey(const QString& path, const std::string& storedKey);
  // Copies the library under the raw key, then puts the copy in its place in
  // one rename; false when the file does not open with `storedKey` or is in use.
  Result<bool, SyncError> moveLibraryToRawKey(const QString& path, const std::string& storedKey,
                                              const std::string& rawKey);
  void storeRawKey(const std::string& rawKey);
  // `keyMaterial`: the key when it was read, so a reset starts an encrypted file.
  OpenOutcome openPlaintextDatabaseWithDiagnostics(
      const QString& path, LocalDatabaseOpenStatus status,
      const std::optional<std::string>& encryptedOpenFailureReason = std::nullopt,
      const std::optional<std::string>& keyMaterial = std::nullopt);
  Result<std::unique_ptr<SyncDatabase>, SyncError> resetDatabase(const QString& path, LocalDatabaseOpenStatus status,
                                                                 const std::optional<std::string>& keyMaterial);
  // The error that ends an open the disk or its permissions stopped: the
  // folder and the cause. Nothing is set aside or started new after it.
  SyncError fileAccessError(const QString& path, int sqliteCode);
  // A failure when the key was never tried and the file (or a copy waiting
  // to take its place) is encrypted: such files are kept as they are.
  std::optional<SyncError> refuseWithoutKey(const QString& path, LocalDatabaseOpenStatus status) const;

  // In library_rescue.cpp.
  Result<void, SyncError> finishInterruptedConversion(const QString& path,
                                                      const std::optional<std::string>& keyMaterial);
  Result<std::unique_ptr<SyncDatabase>, SyncError> setAsideAndStartFresh(
      const QString& path, SetAsideCause cause, const std::optional<std::string>& keyMaterial);
  static DatabaseSetAside salvageInto(sql::Database& target, const QString& source,
                                      const std::optional<std::string>& keyMaterial);

  // Filled in by the conversion and the recovery, each in its own file.
  Result<MigrationExecutionResult, SyncError> tryMigratePlaintextDatabase(const QString& path,
                                                                          const std::string& keyMaterial);
  std::unique_ptr<SyncDatabase> tryResolveSchemaConflicts(const SyncDatabaseOpener& opener);

  std::unique_ptr<QObject> context_;  // continuations run on its thread and die with the service
  EncryptionBootstrapHook encryptionBootstrapper_;
  KeyMaterialReaderHook encryptionKeyMaterialReader_;
  KeyMaterialWriterHook encryptionKeyMaterialWriter_;
  std::optional<security::LocalDatabaseEncryptionBootstrapResult> encryptionBootstrapResult_;
  std::optional<SecureStoreErrorKind> keyStoreFailure_;  // what the key store said when it gave no key
  std::optional<LocalDatabaseOpenResult> localDatabaseOpenResult_;
  std::optional<DatabaseSetAside> databaseSetAside_;
  QString openingPath_;               // what the key preparation checks before it makes a new key
  bool startedEncryptedAfterReset_ = false;
  std::shared_ptr<SyncDatabase> database_;
  std::optional<QFuture<Result<void, SyncError>>> pendingOpen_;
  std::weak_ptr<QPromise<Result<std::shared_ptr<SyncDatabase>, SyncError>>> openPromise_;

  void setConnectionState(SyncConnectionState state);
  QFuture<Result<void, SyncError>> enableAfterOpen();
  QFuture<Result<void, SyncError>> startAttempt();
  void installListeners();
  void reconnectCheck();
  void scheduleReconnect();
  bool canConnect() const;
  void onConnectivity(const ConnectivityResults& results);
  void onAuthEvent(const SyncAuthEvent& event);
  TimerSource& timerSource();
  // Runs `work` on the service's thread once the current call has returned.
  void post(std::function<void()> work);

  std::shared_ptr<SyncConnector> connector_;
  std::optional<Subscription> connectivitySubscription_;
  std::optional<Subscription> authSubscription_;
  std::unique_ptr<Timer> reconnectTimer_;
  std::unique_ptr<Timer> offlineTimer_;
  std::unique_ptr<Timer> stuckTimer_;
  std::optional<QFuture<Result<void, SyncError>>> inFlight_;
  std::uint64_t attempt_ = 0;  // bumped by every teardown: a late answer of an older attempt is dropped
  bool online_ = true;
  int reconnectDelayMs_ = 1000;

  SyncConnectionState connectionState_ = SyncConnectionState::disconnected;
  StreamController<SyncConnectionState> stateChanges_;
  std::unique_ptr<SyncEngine> engine_;
};

}  // namespace tellwick::sync
