#pragma once

// The one way into the local SQLite (SQLCipher) database.
//
// The layer is synchronous and single-threaded: a Database is used only on
// the thread that opened it, and every call runs to completion before it
// returns. Plain execute/select need no event loop. Change notifications
// (tableUpdates, watch) are delivered later through that thread's Qt event
// loop, never from inside the call that wrote the rows.
//
// Change tracking sees every write made through this connection, including
// raw SQL: the update hook reports row changes and a prepare-time authorizer
// reports the tables each statement writes (which also catches a DELETE
// without WHERE, which skips the update hook). Touched tables are collected
// per savepoint; a rolled-back savepoint forgets its tables, a released one
// hands them to its parent, and only a successful outermost commit (or an
// autocommit statement) publishes them. Alongside the tables it keeps the
// rowids the update hook reported, so that a holder of a large list can
// re-read only the changed rows (watchRowChanges).

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result/result.h"
#include "platform/sql/row.h"
#include "platform/sql/sql_error.h"
#include "platform/sql/value.h"
#include "platform/stream/stream.h"

class QObject;
class QTimer;
class QString;
struct sqlite3;
struct sqlite3_stmt;

namespace tellwick::sql {

using TableSet = std::set<std::string>;

// The rows of one table that committed writes changed, by rowid. The rows are
// not known (`allRows`) after a DELETE without WHERE, a REPLACE (its deleted
// rows are never reported), notifyTablesChanged, a first run, or more rows
// than are worth listing; a reader then reads everything again.
struct TableRowChanges {
  bool allRows = false;
  std::set<std::int64_t> rowIds;  // inserted, updated or deleted rows; empty when allRows

  void markAll() {
    allRows = true;
    rowIds.clear();
  }
  void merge(const TableRowChanges& other);
};
using RowChanges = std::map<std::string, TableRowChanges, std::less<>>;

struct OpenOptions {
  bool readOnly = false;
  bool create = true;  // create the file when it is missing (ignored when read-only)
  int busyTimeoutMs = 5000;
  // Reads what is left of a truncated file instead of refusing it (for
  // copying rows out of a damaged file, read-only).
  bool tolerateDamage = false;
  // Read-only, and the file is taken as one nothing changes meanwhile: no
  // lock and no journal files beside it (a look at another program's file).
  bool immutable = false;
};

enum class UpsertOutcome { inserted, updated };

class StatementCache;

// Registered on every connection: tellwick_contains(text, part) is 1 when
// `part` occurs in `text` (bytes of the UTF-8 texts), 0 when not, NULL for a NULL.
inline constexpr const char* kContainsFunction = "tellwick_contains";

class Database {
 public:
  // Opens (and by default creates) the file at `path`; ":memory:" gives a
  // private in-memory database. A file opened for writing is made readable
  // by its owner only (SQLite gives its -wal and -shm files the same mode). With a passphrase the key is handed to
  // SQLCipher before anything is read, and a probe read makes a wrong key
  // (or a plain open of an encrypted file) fail here with SQLITE_NOTADB,
  // leaving the file untouched. An empty passphrase is refused (SQLCipher
  // would silently write plaintext). Error texts never contain the passphrase.
  [[nodiscard]] static Result<std::unique_ptr<Database>, SqlError> open(
      const QString& path, std::optional<std::string> passphrase, OpenOptions options = {});

  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // One statement with bound arguments; rows it yields are ignored.
  [[nodiscard]] Result<void, SqlError> execute(std::string_view sql, const std::vector<Value>& args = {});
  // Several statements without arguments, run in order until one fails.
  [[nodiscard]] Result<void, SqlError> executeScript(std::string_view sql);
  [[nodiscard]] Result<Rows, SqlError> select(std::string_view sql, const std::vector<Value>& args = {});
  // The first row, or none.
  [[nodiscard]] Result<std::optional<Row>, SqlError> selectOne(std::string_view sql,
                                                               const std::vector<Value>& args = {});
  // Hands each row to `onRow` as it is read; on an error the rows read before
  // it have been handed over already (reading what is left of a damaged file).
  // The row is the callback's own: it may take its values (Row::takeValues).
  [[nodiscard]] Result<void, SqlError> selectEach(std::string_view sql, const std::vector<Value>& args,
                                                  const std::function<void(Row&)>& onRow);

  std::int64_t lastInsertRowId() const;
  int changes() const;

  // Runs `body` in a transaction, or in a savepoint when one is already
  // open. An error from the body, or from committing, rolls back this level
  // only and is returned; an exception rolls back this level and is rethrown.
  [[nodiscard]] Result<void, SqlError> transaction(const std::function<Result<void, SqlError>()>& body);
  bool inTransaction() const;

  // After each committed write: the tables it touched, once per outermost
  // transaction or autocommit statement.
  Stream<TableSet> tableUpdates() const;

  // Runs `sql` when the stream gets its first listener and emits the rows,
  // then again after every delivery of committed changes to one of `tables`.
  // Commits that happen before the event loop runs are coalesced into one
  // re-run. Query errors go to the stream's error side. The stream may be
  // listened to again after its listeners left; a listener that joins while
  // others listen hears the next re-run. The watch lives as long as the
  // Database, so create one per query holder, not per use.
  Stream<Rows> watch(std::string sql, std::vector<Value> args, TableSet tables);

  // Like watch, but runs no query: emits once when it gets its first listener
  // (every watched table with allRows), then after every delivery of
  // committed changes to one of `tables`, with those tables' changed rows
  // (commits coalesced as for watch). Lives as long as the Database.
  Stream<RowChanges> watchRowChanges(TableSet tables);

  // For writers that bypass this connection's statements. Inside a
  // transaction the tables wait for its commit like any other write.
  void notifyTablesChanged(const TableSet& tables);

  // Commits of other connections to the same file (a sync worker, another
  // process) are invisible to the hooks: with this on, every `interval`
  // while a watch has listeners the connection compares the file's data
  // version. Connections of this process tell which tables each commit
  // wrote, and only those count as changed; a change of the version that no
  // such word explains (another process) counts for every watched table.
  // Zero turns it off.
  void followOtherConnections(std::chrono::milliseconds interval);

  // Writes one row keyed by `keyColumns`: updates the row's other columns
  // when a row with those key values exists, inserts it otherwise, inside
  // one savepoint. Same effect as INSERT ... ON CONFLICT(keys) DO UPDATE SET
  // non-key columns = excluded values, which this engine lacks. Table and
  // column names must be our own constants; they are quoted, not checked.
  [[nodiscard]] Result<UpsertOutcome, SqlError> upsert(std::string_view table,
                                                       const std::vector<std::pair<std::string, Value>>& values,
                                                       const std::vector<std::string>& keyColumns);

  // SQLCipher's version; empty when the engine is a plain SQLite.
  [[nodiscard]] Result<std::string, SqlError> cipherVersion();
  [[nodiscard]] Result<int, SqlError> userVersion();
  [[nodiscard]] Result<void, SqlError> setUserVersion(int version);

  // For the few callers that need the C API. Rows written through it are
  // noticed by the update hook and published with the next call of this
  // layer; prefer execute(), which binds an ATTACH ... KEY ? like any value.
  sqlite3* handle() { return db_; }

 private:
  struct Watch;
  struct Prepared;

  Database(sqlite3* db, bool readOnly);

  SqlError lastError() const;
  Result<Prepared, SqlError> prepare(std::string_view sql);
  void recycle(Prepared&& prepared);
  Result<void, SqlError> bind(sqlite3_stmt* stmt, const std::vector<Value>& args);
  Result<void, SqlError> run(std::string_view sql, const std::vector<Value>& args, Rows* rows,
                             bool firstRowOnly, const std::function<void(Row&)>* onRow = nullptr);
  void beginStatement();
  void endStatement(const TableSet& writtenTables, std::string_view sql);
  void afterCall();
  void publish(RowChanges changes);
  void scheduleDelivery();
  std::function<void()> watchStart(std::weak_ptr<Watch> weak);
  static std::function<void()> watchStop(std::weak_ptr<Watch> weak);
  void deliver();
  void runWatch(Watch& watch);
  void checkOtherConnections();

  static int authorize(void* self, int action, const char* a, const char* b, const char* dbName,
                       const char* trigger);
  static void onUpdate(void* self, int op, const char* dbName, const char* table, long long rowId);
  static void onRollback(void* self);

  sqlite3* db_ = nullptr;
  bool readOnly_ = false;
  std::unique_ptr<StatementCache> cache_;
  std::unique_ptr<QObject> context_;  // lives on the owning thread; queued deliveries go through it

  // Tables written per open level: [0] collects while no savepoint of ours
  // is open (autocommit statements, raw BEGIN ... COMMIT), one more per
  // nested transaction() call.
  std::vector<RowChanges> levels_;
  RowChanges statementRows_;    // rows the update hook saw during the current statement
  TableSet authorizedTables_;   // tables the authorizer saw while preparing
  std::string lastUpdatedTable_;
  TableRowChanges* lastUpdatedRows_ = nullptr;
  std::int64_t changesAtStart_ = 0;
  bool rollbackSeen_ = false;

  std::vector<RowChanges> pendingCommits_;
  bool deliveryPosted_ = false;
  StreamController<TableSet> updates_;
  std::vector<std::shared_ptr<Watch>> watches_;
  QTimer* otherConnections_ = nullptr;  // owned by context_
  std::int64_t dataVersion_ = -1;
  // The file's canonical path, empty in memory: the key under which this
  // process's connections tell each other what their commits wrote.
  std::string file_;
  std::uint64_t hintsSeen_ = 0;
};

// Whether the file begins with the 16 bytes of an unencrypted SQLite file.
bool hasPlaintextHeader(const QString& path);

// `"name"` with embedded double quotes doubled: the one way to put an
// identifier read from a file into SQL.
std::string quoteIdentifier(std::string_view name);

}  // namespace tellwick::sql
