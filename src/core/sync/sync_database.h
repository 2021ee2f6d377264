#pragma once

// The sync database handle: one connection to the database file on which the
// sync layer keeps its synced tables and upload queue, and on which the typed
// database runs. A handle is made for a schema and a path (and a key), opens
// only when initialised, and is closed with close().
//
// Initialising opens the file (with the key through the C API, never in SQL
// text), applies the connection settings, checks the cipher when a key was
// given, and installs the schema: every synced table is a plain table
// ("id" TEXT PRIMARY KEY plus its columns) listed in the registry, with
// triggers that append (table, id, operation) to the upload queue unless
// local-only writes are on. A plain table of a synced name that is not in the
// registry fails the install with a "SchemaConflictError".

#include <QFuture>
#include <QString>
#include <mutex>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/database/local_only_writes.h"
#include "core/sync/sync_error.h"
#include "core/sync/sync_schema.h"
#include "platform/result/result.h"

struct sqlite3;

namespace tellwick::sql {
class Database;
}

namespace tellwick::sync {

inline constexpr char kCipherCheckFailure[] =
    "SQLCipher was not initialized correctly. 'PRAGMA cipher_version' returned no rows.";
inline constexpr char kSchemaConflictErrorType[] = "SchemaConflictError";

// The settings every connection of the app opens with (busy timeout, WAL with
// synchronous NORMAL, ...), for tools and tests that open a file themselves.
Result<void, SyncError> applyConnectionSettings(sql::Database& db);

// A second connection to a handle's file, for one worker thread. It is
// opened by open() on the thread that uses it, so the key is derived there,
// never on the UI thread; it keeps its own copy of the key until then (wiped
// by open() or when dropped). Its writes to synced tables are recorded for
// upload like the handle's, except inside its own local-only scopes.
class SyncWorkerConnection final : public database::LocalOnlyWrites {
 public:
  ~SyncWorkerConnection() override;
  SyncWorkerConnection(const SyncWorkerConnection&) = delete;
  SyncWorkerConnection& operator=(const SyncWorkerConnection&) = delete;

  // Once, on the thread that uses the connection from then on.
  [[nodiscard]] Result<void, SyncError> open();
  // Valid after a successful open(), on that thread.
  sql::Database& connection() const { return *connection_; }
  // From any thread: ends the statement running now (it rolls back); later
  // statements run as usual.
  void interrupt();

  void beginLocalOnlyWrites() override { ++localOnlyDepth_; }
  void endLocalOnlyWrites() override {
    if (localOnlyDepth_ > 0) --localOnlyDepth_;
  }

 private:
  friend class SyncDatabase;
  SyncWorkerConnection(QString path, std::optional<std::string> keyMaterial);

  QString path_;
  std::optional<std::string> keyMaterial_;  // until open()
  bool keyed_;
  bool tried_ = false;
  std::unique_ptr<sql::Database> connection_;
  std::mutex runningMutex_;
  sqlite3* running_ = nullptr;  // what interrupt() reaches, under runningMutex_
  int localOnlyDepth_ = 0;
};

class SyncDatabase : public database::LocalOnlyWrites {
 public:
  // Without key material the file is opened as plain SQLite. With key
  // material (even an empty one) the cipher check runs; an empty key reads
  // and writes an unencrypted file.
  SyncDatabase(SyncSchema schema, QString path, std::optional<std::string> keyMaterial);
  ~SyncDatabase() override;
  SyncDatabase(const SyncDatabase&) = delete;
  SyncDatabase& operator=(const SyncDatabase&) = delete;

  // Runs once; later calls give the first outcome. The key is wiped from
  // memory after the open, whatever its outcome.
  [[nodiscard]] virtual Result<void, SyncError> initialize();
  // Closes the connection; never fails. A closed handle stays closed.
  virtual void close();

  bool isOpen() const { return connection_ != nullptr; }
  const QString& path() const { return path_; }
  const SyncSchema& schema() const { return schema_; }
  bool keyed() const { return keyed_; }
  // Valid while open.
  sql::Database& connection() const { return *connection_; }

  // Copies the journal into the file on a worker thread, over a second
  // connection of the handle's own (keyed at the open, so the key is wiped
  // as before), so the UI thread never waits for the disk: a large download's
  // journal takes hundreds of milliseconds. Gives whether it ran; false (at
  // once when there is no second connection) leaves it to the caller.
  QFuture<bool> checkpointInBackground();

  // A worker connection to the handle's file, once; null for a file in
  // memory, a handle that is not open, or when it was taken already.
  std::unique_ptr<SyncWorkerConnection> takeWorkerConnection();
  // A second one, for the editor's writes of a document's text; as above.
  std::unique_ptr<SyncWorkerConnection> takeWriterConnection();

  void beginLocalOnlyWrites() override { ++localOnlyDepth_; }
  void endLocalOnlyWrites() override {
    if (localOnlyDepth_ > 0) --localOnlyDepth_;
  }
  bool localOnlyWritesActive() const { return localOnlyDepth_ > 0; }

 protected:
  // For handles that tests fake: no file is touched.
  SyncDatabase(SyncSchema schema, QString path);

 private:
  Result<void, SyncError> open();

  struct Checkpointer;

  SyncSchema schema_;
  QString path_;
  std::optional<std::string> keyMaterial_;
  bool keyed_ = false;
  std::unique_ptr<sql::Database> connection_;
  std::shared_ptr<Checkpointer> checkpointer_;  // shared with a running checkpoint
  std::unique_ptr<SyncWorkerConnection> worker_;
  std::unique_ptr<SyncWorkerConnection> writer_;
  std::optional<Result<void, SyncError>> outcome_;
  bool closed_ = false;
  int localOnlyDepth_ = 0;
};

using PlaintextDatabaseFactory =
    std::function<std::unique_ptr<SyncDatabase>(const SyncSchema& schema, const QString& path)>;
using EncryptedDatabaseFactory = std::function<std::unique_ptr<SyncDatabase>(
    const SyncSchema& schema, const QString& path, const std::string& keyMaterial)>;

std::unique_ptr<SyncDatabase> plaintextDatabaseFactory(const SyncSchema& schema, const QString& path);
std::unique_ptr<SyncDatabase> sqlCipherDatabaseFactory(const SyncSchema& schema, const QString& path,
                                                       const std::string& keyMaterial);

// Installs `schema` on an open connection (used by initialize; exposed for
// tests and recovery). Runs in one transaction.
[[nodiscard]] Result<void, SyncError> installSyncSchema(sql::Database& connection, const SyncSchema& schema);

}  // namespace tellwick::sync
