/*
 * Opens the sync database, applies the connection settings, checks the cipher when a key was
 * given, and installs the synced tables, indexes and triggers in one transaction.
 * SyncDatabase::initialize() does this once and keeps the outcome for later calls. For a file on
 * disk it also prepares a checkpoint connection and two connections that are not yet open, which
 * callers take over and open themselves. Each of these works on the same file through its own
 * SQLite handle. close() ends what the handle still owns and waits for a running checkpoint.
 */
#include "core/sync/sync_database.h"

#include <sqlcipher/sqlite3.h>

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <initializer_list>
#include <string_view>
#include <set>
#include <utility>

#include "core/database/migrations/legacy_table_repair.h"
#include "core/database/operations/document_listing_indexes.h"
#include "core/database/synced_table_registry.h"
#include "core/database/synced_table_triggers.h"
#include "platform/sql/database.h"

namespace tellwick::sync {

namespace {

constexpr int kBusyTimeoutMs = 30000;

// The connection settings, in the order they are applied. Deleted rows are
// zeroed (secure_delete), so text the writer deleted (an emptied trash, a
// purged project) leaves nothing in the file's free pages.
constexpr const char* kConnectionSettings[] = {
    "PRAGMA busy_timeout = 30000", "PRAGMA journal_mode = WAL",        "PRAGMA journal_size_limit = 6291456",
    "PRAGMA synchronous = NORMAL", "PRAGMA recursive_triggers = TRUE", "PRAGMA secure_delete = ON",
};

// The low byte of an SQLite result code is its primary code: the extended code 517
// (SQLITE_BUSY_SNAPSHOT) comes out as 5 (SQLITE_BUSY).
SyncError sqlError(const sql::SqlError& error) { return SyncError{"SqlError", error.describe(), error.code & 0xff}; }

// Joins statement parts; our own constants only.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string out;
  out.reserve(size);
  for (std::string_view part : parts) out.append(part);
  return out;
}

// The writes go through a volatile pointer because the compiler could otherwise drop them as dead
// stores ahead of clear().
void wipe(std::string& secret) {
  volatile char* p = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

// Gives SQL a 1 while the depth counter is above zero, else 0. The counter is read at each call,
// so a change takes effect without registering the function again, and the counter must stay alive
// as long as statements can run on the connection.
void localOnlyWriteFunction(sqlite3_context* context, int, sqlite3_value**) {
  const auto* depth = static_cast<const int*>(sqlite3_user_data(context));
  sqlite3_result_int(context, depth && *depth > 0 ? 1 : 0);
}

Result<void, SyncError> run(sql::Database& db, const std::string& statement) {
  auto done = db.execute(statement);
  if (!done) return fail(sqlError(done.error()));
  return {};
}

// On failure the error goes into `outcome` and the set is empty, so callers check `outcome` first.
// A table that does not exist is no error for table_info: it gives an empty set.
std::set<std::string> columnNames(sql::Database& db, const std::string& table, Result<void, SyncError>& outcome) {
  std::set<std::string> present;
  auto info = db.select("PRAGMA table_info(" + database::sqlTextLiteral(table) + ")");
  if (!info) {
    outcome = fail(sqlError(info.error()));
    return present;
  }
  for (const auto& row : info.value()) present.insert(row["name"].asText());
  return present;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ",") + name;
  return out;
}

// Brings one table to the form the schema asks for. A missing table is created and registered, and
// a registered one gains the columns it lacks. One that exists unregistered is either left to the
// legacy rebuild or ends the install with the conflict error.
Result<void, SyncError> installTable(sql::Database& db, const SyncTable& table, const std::set<std::string>& existing,
                                     const std::set<std::string>& registered, database::StoredTriggers& triggers) {
  const std::string name = sql::quoteIdentifier(table.name);
  std::vector<std::string> declared;
  for (const SyncColumn& column : table.columns) declared.push_back(column.name);
  // Recorded first, so a legacy rebuild that adopts the table later triggers on the same columns.
  if (auto recorded = db.execute(cat({"INSERT OR REPLACE INTO ", database::kSyncedColumnsTable,
                                      " (table_name, columns) VALUES (?, ?)"}),
                                 {table.name, joined(declared)});
      !recorded) {
    return fail(sqlError(recorded.error()));
  }
  if (existing.contains(table.name)) {
    // An older plain table of a layout the typed database rebuilds is left to
    // that rebuild, which hands it over to sync afterwards.
    if (!registered.contains(table.name) && database::isLegacyRebuildTable(table.name)) return {};
    // Fails the whole install instead of adopting a plain table's rows.
    // SyncService::tryResolveSchemaConflicts backs up and drops the conflicting tables on its
    // list, then installs the schema again.
    if (!registered.contains(table.name)) {
      return fail(
          SyncError{kSchemaConflictErrorType, "table \"" + table.name + "\" already exists and is not a synced table"});
    }
    // Columns are only ever added here; one that the schema no longer names stays in the table
    // with its data.
    Result<void, SyncError> read;
    const std::set<std::string> present = columnNames(db, table.name, read);
    if (!read) return read;
    for (const SyncColumn& column : table.storedColumns()) {
      if (present.contains(column.name)) continue;
      if (auto added = run(db, "ALTER TABLE " + name + " ADD COLUMN " + sql::quoteIdentifier(column.name) + " " +
                                   sqlTypeOf(column.type));
          !added) {
        return added;
      }
    }
  } else {
    std::string create = "CREATE TABLE " + name + " (\"id\" TEXT PRIMARY KEY";
    for (const SyncColumn& column : table.storedColumns()) {
      create += ", " + sql::quoteIdentifier(column.name) + " " + sqlTypeOf(column.type);
    }
    create += ")";
    if (auto created = run(db, create); !created) return created;
    // Registered in the same transaction that creates the table. Without this entry the next open
    // would find an existing, unregistered table and take it for a conflict.
    auto listed = db.execute(cat({"INSERT OR IGNORE INTO ", database::kSyncedTablesRegistry, " (name) VALUES (?)"}),
                             {table.name});
    if (!listed) return fail(sqlError(listed.error()));
  }
  std::vector<SyncIndex> indexes = table.indexes;
  for (SyncIndex& index : lookupIndexesOf(table)) indexes.push_back(std::move(index));
  for (const SyncIndex& index : indexes) {
    std::string columns;
    for (const std::string& column : index.columns) {
      columns += (columns.empty() ? "" : ", ") + sql::quoteIdentifier(column);
    }
    // IF NOT EXISTS goes by the name alone, so an index whose columns change needs a new name to
    // reach files that already have the old one.
    if (auto made = run(db, "CREATE INDEX IF NOT EXISTS " + sql::quoteIdentifier(index.name) + " ON " + name + " (" +
                                columns + ")");
        !made) {
      return made;
    }
  }
  // Comes last, when every stored column is in place. The triggers get the same declared names
  // that were recorded at the top.
  if (auto made = database::installSyncedTableTriggers(db, table.name, declared, triggers); !made) {
    return fail(sqlError(made.error()));
  }
  return {};
}

// Queues of older versions gain the changed-column list and the revision;
// entries already waiting keep their operation (a patch without a list
// sends every column).
Result<void, SyncError> upgradeQueue(sql::Database& db) {
  Result<void, SyncError> read;
  // The queue's CREATE TABLE IF NOT EXISTS has run by now, so a new queue already has both columns
  // and passes through unchanged.
  const std::set<std::string> present = columnNames(db, database::kUploadQueueTable, read);
  if (!read) return read;
  if (!present.contains("cols")) {
    if (auto added = run(db, cat({"ALTER TABLE ", database::kUploadQueueTable, " ADD COLUMN cols TEXT"})); !added) {
      return added;
    }
  }
  if (!present.contains("revision")) {
    // SQLite adds a NOT NULL column only with a default that is not null; entries already waiting
    // therefore start at revision 0.
    return run(db, cat({"ALTER TABLE ", database::kUploadQueueTable,
                        " ADD COLUMN revision INTEGER NOT NULL DEFAULT 0"}));
  }
  return {};
}

// The binder's list read takes every column of a project's documents but
// their text, from two indexes (core/database/operations/document_listing_indexes.h),
// so it never reaches the table, where the text sits early in each row and
// runs on over overflow pages. Each is made again when its columns change.
Result<void, SyncError> installIndex(sql::Database& db, const char* name, const std::string& columns) {
  // SQLite keeps an index's text from its name on, after "CREATE INDEX ".
  const std::string rest = sql::quoteIdentifier(name) + " ON \"documents\" (" + columns + ")";
  // The stored statement is compared as text, so a new column, another order or other quoting
  // leads to a drop and a rebuild. When the text matches, the open is spared building an index
  // over the whole table.
  auto stored =
      db.selectOne("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?", {std::string(name)});
  if (!stored) return fail(sqlError(stored.error()));
  if (stored.value() && (*stored.value())["sql"].asText() == "CREATE INDEX " + rest) return {};
  if (stored.value()) {
    if (auto dropped = run(db, "DROP INDEX " + sql::quoteIdentifier(name)); !dropped) return dropped;
  }
  return run(db, "CREATE INDEX " + rest);
}

// Works out both column lists from the table as it stands in the file, not from the schema. Each
// list starts with its own key columns; the remaining columns, apart from the document text, are
// then shared out between the two.
Result<void, SyncError> installDocumentListingIndexes(sql::Database& db) {
  auto info = db.select("PRAGMA table_info('documents')");
  if (!info) return fail(sqlError(info.error()));
  std::set<std::string> present;
  for (const sql::Row& column : info.value()) present.insert(column["name"].asText());
  // An older table of another layout waits for its rebuild.
  for (std::string_view key : database::kDocumentListingKey) {
    if (!present.contains(std::string(key))) return {};
  }
  std::string listing;
  for (std::string_view key : database::kDocumentListingKey) {
    listing += (listing.empty() ? "" : ", ") + sql::quoteIdentifier(std::string(key));
  }
  std::string details;
  for (std::string_view key : database::kDocumentListingDetailsKey) {
    details += (details.empty() ? "" : ", ") + sql::quoteIdentifier(std::string(key));
  }
  // Columns follow in table order. One added by ALTER TABLE stands last in the table, so it lands
  // at the end of its list, and the changed text makes installIndex build that index again.
  for (const sql::Row& column : info.value()) {
    const std::string name = column["name"].asText();
    const bool key = std::find(database::kDocumentListingKey.begin(), database::kDocumentListingKey.end(), name) !=
                     database::kDocumentListingKey.end();
    if (key || database::isDocumentTextColumn(name)) continue;
    (database::isDocumentListingColumn(name) ? listing : details) += ", " + sql::quoteIdentifier(name);
  }
  if (auto made = installIndex(db, database::kDocumentListingIndex, listing); !made) return made;
  return installIndex(db, database::kDocumentListingDetailsIndex, details);
}

}  // namespace

Result<void, SyncError> applyConnectionSettings(sql::Database& db) {
  // The busy timeout comes first so that the switch to WAL, which needs a lock, waits for other
  // connections instead of failing at once. The journal limit of 6291456 bytes is 6 MiB (6 x 1024
  // x 1024).
  for (const char* setting : kConnectionSettings) {
    if (auto applied = run(db, setting); !applied) return applied;
  }
  return {};
}

namespace {

// The library's settings, its cipher checked when keyed, and the local-only
// write function over `localOnlyDepth`: what both of a handle's connections need.
Result<void, SyncError> prepareConnection(sql::Database& db, bool keyed, int* localOnlyDepth) {
  if (auto applied = applyConnectionSettings(db); !applied) return applied;
  if (keyed) {
    // An empty version means a library without SQLCipher, which cannot honour a key, so the open
    // stops here. `keyed` tells only that a key was given, so an empty key is checked as well.
    auto version = db.cipherVersion();
    if (!version) return fail(sqlError(version.error()));
    if (version.value().empty()) return fail(SyncError::state(kCipherCheckFailure));
  }
  // Functions belong to a single connection, so each one registers its own over its own counter.
  // It is not flagged deterministic, because its result changes with the depth.
  if (sqlite3_create_function_v2(db.handle(), database::kLocalOnlyWriteFunction, 0, SQLITE_UTF8, localOnlyDepth,
                                 &localOnlyWriteFunction, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail(SyncError{"SqlError", sqlite3_errmsg(db.handle()), sqlite3_errcode(db.handle())});
  }
  return {};
}

}  // namespace

Result<void, SyncError> installSyncSchema(sql::Database& db, const SyncSchema& schema) {
  // Succeeds without touching the file. The conflict recovery relies on this to open a file whose
  // plain tables would make a real install fail.
  if (schema.empty()) return {};
  // The transaction can carry only an SqlError, so the sync error is kept here, outside the
  // lambda. The SQLITE_ABORT results below merely make the transaction fail; the caller gets this
  // error, with its own type such as kSchemaConflictErrorType.
  SyncError failure;
  auto installed = db.transaction([&]() -> Result<void, sql::SqlError> {
    const auto step = [&](Result<void, SyncError> r) {
      if (!r) failure = r.error();
      return r.ok();
    };
    // The chain stops at the first failure, so `failure` holds that step's error. upgradeQueue has
    // to follow the queue's creation, since it reads the table's columns.
    if (!step(run(db, cat({"CREATE TABLE IF NOT EXISTS ", database::kSyncedTablesRegistry,
                           " (name TEXT PRIMARY KEY NOT NULL)"}))) ||
        !step(run(db, cat({"CREATE TABLE IF NOT EXISTS ", database::kUploadQueueTable,
                           " (id INTEGER PRIMARY KEY AUTOINCREMENT, table_name TEXT NOT NULL, row_id TEXT, "
                           "op TEXT NOT NULL, created_at TEXT NOT NULL, cols TEXT, "
                           "revision INTEGER NOT NULL DEFAULT 0)"}))) ||
        !step(upgradeQueue(db)) ||
        !step(run(db, cat({"CREATE TABLE IF NOT EXISTS ", database::kSyncStateTable,
                           " (key TEXT PRIMARY KEY NOT NULL, value TEXT)"}))) ||
        !step(run(db, cat({"CREATE TABLE IF NOT EXISTS ", database::kSkippedChangesTable,
                           " (table_name TEXT NOT NULL, row_id TEXT NOT NULL, op TEXT NOT NULL, reason TEXT NOT NULL, "
                           "recorded_at TEXT NOT NULL, PRIMARY KEY (table_name, row_id))"}))) ||
        !step(run(db, cat({"CREATE TABLE IF NOT EXISTS ", database::kReadContentsTable,
                           " (document_id TEXT NOT NULL, content_hash TEXT NOT NULL, PRIMARY KEY (document_id, content_hash))"}))) ||
        !step(run(db, cat({"CREATE TABLE IF NOT EXISTS ", database::kSyncedColumnsTable,
                           " (table_name TEXT PRIMARY KEY NOT NULL, columns TEXT NOT NULL)"}))) ||
        !step(run(db, cat({"CREATE INDEX IF NOT EXISTS ", database::kUploadQueueRowIndex, " ON ",
                           database::kUploadQueueTable, " (table_name, row_id)"})))) {
      return fail(sql::SqlError{SQLITE_ABORT, SQLITE_ABORT, failure.message});
    }
    // Views are included because a table cannot be created under a view's name; such a name then
    // counts as existing.
    auto objects = db.select("SELECT name FROM sqlite_master WHERE type IN ('table', 'view')");
    auto listed = db.select(cat({"SELECT name FROM ", database::kSyncedTablesRegistry}));
    if (!objects || !listed) {
      failure = sqlError(!objects ? objects.error() : listed.error());
      return fail(sql::SqlError{SQLITE_ABORT, SQLITE_ABORT, failure.message});
    }
    // Both sets are read once and not updated in the loop. A schema must therefore name each table
    // once: a second entry for a new table would look missing again and its CREATE TABLE would
    // fail.
    std::set<std::string> existing;
    std::set<std::string> registered;
    for (const auto& row : objects.value()) existing.insert(row["name"].asText());
    for (const auto& row : listed.value()) registered.insert(row["name"].asText());
    auto triggers = database::storedTriggers(db);
    if (!triggers) {
      failure = sqlError(triggers.error());
      return fail(sql::SqlError{SQLITE_ABORT, SQLITE_ABORT, failure.message});
    }
    for (const SyncTable& table : schema.tables) {
      if (!step(installTable(db, table, existing, registered, triggers.value()))) {
        return fail(sql::SqlError{SQLITE_ABORT, SQLITE_ABORT, failure.message});
      }
    }
    // Runs after the loop, when "documents" has gained the columns the schema adds, since the
    // index lists are read from the table itself.
    if (schema.table("documents") && !step(installDocumentListingIndexes(db))) {
      return fail(sql::SqlError{SQLITE_ABORT, SQLITE_ABORT, failure.message});
    }
    return {};
  });
  if (installed) return {};
  // An empty type means no step failed but the transaction itself did, for instance at its commit;
  // its own error is then passed on.
  if (!failure.type.empty()) return fail(failure);
  return fail(sqlError(installed.error()));
}

// The second connection, for checkpoints only. Opened and keyed on the UI
// thread; its first read (which derives the key) and every checkpoint run on
// a worker, one at a time.
struct SyncDatabase::Checkpointer {
  // Guards `db`, so that close() cannot take the handle away from under a checkpoint running on a
  // worker.
  std::mutex mutex;
  sqlite3* db = nullptr;

  static std::shared_ptr<Checkpointer> open(const QString& path, const std::optional<std::string>& key) {
    // An in-memory or unnamed database has no file that a second connection could share.
    if (path.isEmpty() || path == QLatin1String(":memory:")) return nullptr;
    auto made = std::make_shared<Checkpointer>();
    const QByteArray file = path.toUtf8();
    // There is no create flag, as the main connection has already made the file. NOMUTEX turns off
    // SQLite's own locking for this handle; the mutex above keeps its users apart.
    if (sqlite3_open_v2(file.constData(), &made->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      return nullptr;  // the destructor closes what was opened
    }
    // Success does not prove the key right. A wrong key shows at the first read in checkpoint(),
    // which then returns false.
    if (key && !key->empty() &&
        sqlite3_key_v2(made->db, "main", key->data(), static_cast<int>(key->size())) != SQLITE_OK) {
      return nullptr;
    }
    sqlite3_busy_timeout(made->db, kBusyTimeoutMs);
    return made;
  }

  bool checkpoint() {
    const std::lock_guard<std::mutex> lock(mutex);
    // close() may have run between the scheduling of this task and its start.
    if (!db) return false;
    // A read first: a fresh connection sees the journal only once it has read.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    // The two counts are not reported, so true can mean a partial checkpoint: with 100 frames in
    // the journal and a reader holding back the last 40, 60 are copied and the result is still
    // true.
    int inJournal = 0;
    int copied = 0;
    // Passive: never waits for the UI connection's readers or writers.
    return sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &inJournal, &copied) == SQLITE_OK;
  }

  // Waits for a running checkpoint.
  void close() {
    const std::lock_guard<std::mutex> lock(mutex);
    if (db) sqlite3_close_v2(db);
    // Cleared so that a later checkpoint() returns false and the destructor does not close the
    // handle twice.
    db = nullptr;
  }

  // Needs no lock, as it runs when the last shared pointer goes. It also closes the handle that
  // sqlite3_open_v2 can leave behind after a failed open.
  ~Checkpointer() {
    if (db) sqlite3_close_v2(db);
  }
};

// keyed_ is read from the member because the parameter has been moved from, so the class must
// declare keyMaterial_ before keyed_. It is kept separately because open() erases the key before
// the cipher check.
SyncWorkerConnection::SyncWorkerConnection(QString path, std::optional<std::string> keyMaterial)
    : path_(std::move(path)), keyMaterial_(std::move(keyMaterial)), keyed_(keyMaterial_.has_value()) {}

SyncWorkerConnection::~SyncWorkerConnection() {
  {
    // Cleared under the lock before the connection closes, so interrupt() on another thread finds
    // either an open handle or null.
    const std::lock_guard<std::mutex> lock(runningMutex_);
    running_ = nullptr;
  }
  connection_.reset();
  if (keyMaterial_) wipe(*keyMaterial_);
}

Result<void, SyncError> SyncWorkerConnection::open() {
  // One try per object, whether or not it succeeds, since the first try erases the key.
  if (tried_) return fail(SyncError::state("the worker connection was opened already"));
  tried_ = true;
  std::optional<std::string> passphrase;
  if (keyMaterial_ && !keyMaterial_->empty()) passphrase = *keyMaterial_;
  if (keyMaterial_) {
    wipe(*keyMaterial_);
    keyMaterial_.reset();
  }
  sql::OpenOptions options;
  options.busyTimeoutMs = kBusyTimeoutMs;
  // The file must already exist; a missing one is an error here and is not replaced by a new,
  // empty database.
  options.create = false;
  auto opened = sql::Database::open(path_, std::move(passphrase), options);
  if (!opened) return fail(sqlError(opened.error()));
  connection_ = std::move(opened).value();
  if (auto prepared = prepareConnection(*connection_, keyed_, &localOnlyDepth_); !prepared) return prepared;
  const std::lock_guard<std::mutex> lock(runningMutex_);
  // Set only when the connection is ready; until then interrupt() does nothing.
  running_ = connection_->handle();
  return {};
}

void SyncWorkerConnection::interrupt() {
  // sqlite3_interrupt may be called from any thread while the connection is open.
  const std::lock_guard<std::mutex> lock(runningMutex_);
  if (running_) sqlite3_interrupt(running_);
}

// Ownership passes to the caller. The result is null on a second call, before a successful
// initialize(), after close(), and for an in-memory database; the writer below follows the same
// rules.
std::unique_ptr<SyncWorkerConnection> SyncDatabase::takeWorkerConnection() { return std::move(worker_); }

std::unique_ptr<SyncWorkerConnection> SyncDatabase::takeWriterConnection() { return std::move(writer_); }

QFuture<bool> SyncDatabase::checkpointInBackground() {
  if (!checkpointer_) return QtFuture::makeReadyFuture(false);
  // The task holds its own shared pointer, so the Checkpointer lives until the task ends even if
  // the SyncDatabase is gone by then.
  return QtConcurrent::run([checkpointer = checkpointer_] { return checkpointer->checkpoint(); });
}

SyncDatabase::SyncDatabase(SyncSchema schema, QString path, std::optional<std::string> keyMaterial)
    : schema_(std::move(schema)),
      path_(std::move(path)),
      keyMaterial_(std::move(keyMaterial)),
      keyed_(keyMaterial_.has_value()) {}

SyncDatabase::SyncDatabase(SyncSchema schema, QString path) : schema_(std::move(schema)), path_(std::move(path)) {}

SyncDatabase::~SyncDatabase() {
  // Covers a handle that was never initialized or closed; both of those erase the key themselves.
  if (keyMaterial_) wipe(*keyMaterial_);
}

Result<void, SyncError> SyncDatabase::initialize() {
  if (closed_) return fail(SyncError::state("the database handle was closed"));
  // A failure is kept like a success, so trying again takes a new handle, as openWith in the
  // conflict recovery makes for each schema.
  if (!outcome_) {
    outcome_ = open();
    // Erased after either outcome. By now open() has handed the key to the side connections that
    // need it.
    if (keyMaterial_) {
      wipe(*keyMaterial_);
      keyMaterial_.reset();
    }
    // A failed install must not leave the file open through a handle that callers cannot use.
    if (!*outcome_) connection_.reset();
  }
  return *outcome_;
}

// The order matters: the settings, cipher check and SQL function come before the schema install,
// and the side connections are made only once the schema is in place.
Result<void, SyncError> SyncDatabase::open() {
  std::optional<std::string> passphrase;
  // An empty key means "no encryption" to SQLCipher; the SQL layer wants none then.
  if (keyMaterial_ && !keyMaterial_->empty()) passphrase = *keyMaterial_;
  sql::OpenOptions options;
  options.busyTimeoutMs = kBusyTimeoutMs;
  auto opened = sql::Database::open(path_, std::move(passphrase), options);
  if (!opened) return fail(sqlError(opened.error()));
  connection_ = std::move(opened).value();

  if (auto prepared = prepareConnection(*connection_, keyed_, &localOnlyDepth_); !prepared) return prepared;
  if (auto installed = installSyncSchema(*connection_, schema_); !installed) return installed;
  // Without it the caller checkpoints on its own connection, as before.
  checkpointer_ = Checkpointer::open(path_, keyMaterial_);
  if (path_ != QLatin1String(":memory:") && !path_.isEmpty()) {
    // Nothing is opened yet. Each object keeps its own copy of the key until its open() is called
    // or it is destroyed.
    worker_.reset(new SyncWorkerConnection(path_, keyMaterial_));
    writer_.reset(new SyncWorkerConnection(path_, keyMaterial_));
  }
  return {};
}

// Ends only what is still owned here; connections already taken belong to their callers. The main
// connection goes last, and SQLite folds the journal into the file when the last connection to it
// closes cleanly.
void SyncDatabase::close() {
  worker_.reset();
  writer_.reset();
  if (checkpointer_) {
    checkpointer_->close();
    checkpointer_.reset();
  }
  connection_.reset();
  // From here on initialize() fails, even if it succeeded before. A second close() finds
  // everything already released.
  closed_ = true;
  if (keyMaterial_) {
    wipe(*keyMaterial_);
    keyMaterial_.reset();
  }
}

// Only builds the handle; the file is first touched by initialize(). With no key given, the cipher
// check is skipped.
std::unique_ptr<SyncDatabase> plaintextDatabaseFactory(const SyncSchema& schema, const QString& path) {
  return std::make_unique<SyncDatabase>(schema, path, std::nullopt);
}

std::unique_ptr<SyncDatabase> sqlCipherDatabaseFactory(const SyncSchema& schema, const QString& path,
                                                       const std::string& keyMaterial) {
  return std::make_unique<SyncDatabase>(schema, path, keyMaterial);
}

}  // namespace tellwick::sync
