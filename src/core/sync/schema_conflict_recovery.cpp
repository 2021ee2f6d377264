// Recovery from plain tables that older versions made under the names of
// synced tables: their rows are saved to "_backup_<table>", the tables are
// dropped, the synced schema is installed, and the saved rows are inserted
// into the synced tables. A table is dropped only when its backup holds at
// least as many rows as it does, so a failed or stale backup never costs the
// live rows.

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "core/database/migrations/schema_lookup.h"
#include "core/sync/database_set_aside.h"
#include "core/sync/sync_schema.h"
#include "core/sync/sync_service.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"

namespace tellwick::sync {

namespace {

void recoveryLog(const std::string& line) { logDebug(QString::fromStdString(line)); }

std::string backupName(const std::string& table) { return "_backup_" + table; }

std::optional<std::int64_t> rowCount(sql::Database& db, const std::string& table) {
  auto row = db.selectOne("SELECT COUNT(*) AS cnt FROM " + sql::quoteIdentifier(table));
  if (!row || !row.value()) return std::nullopt;
  return (*row.value())["cnt"].asInt();
}

bool exists(sql::Database& db, const std::string& table) {
  auto found = database::tableExists(db, table);
  return found && found.value();
}

// A table the sync layer installed is no conflict, whatever its name.
bool isSynced(sql::Database& db, const std::string& table) {
  auto synced = database::isRegisteredSyncedTable(db, table);
  return synced && synced.value();
}

Result<std::unique_ptr<SyncDatabase>, SyncError> openWith(const SyncDatabaseOpener& opener, const SyncSchema& schema) {
  std::unique_ptr<SyncDatabase> handle;
  try {
    handle = opener(schema);
  } catch (...) {
    return fail(SyncError{"UnknownError", "the database open threw"});
  }
  if (!handle) return fail(SyncError::state("the database factory gave no handle"));
  if (auto opened = handle->initialize(); !opened) {
    SyncService::closeQuietly(handle.get());
    return fail(opened.error());
  }
  return handle;
}

void backUp(sql::Database& db, const std::string& table) {
  const std::string quoted = sql::quoteIdentifier(table);
  auto first = db.selectOne("SELECT * FROM " + quoted + " LIMIT 1");
  if (!first || !first.value()) return;
  const std::string backup = backupName(table);
  // An older backup keeps its rows and gains the live ones.
  auto saved = exists(db, backup)
                   ? db.execute("INSERT OR IGNORE INTO " + sql::quoteIdentifier(backup) + " SELECT * FROM " + quoted)
                   : db.execute("CREATE TABLE IF NOT EXISTS " + sql::quoteIdentifier(backup) + " AS SELECT * FROM " +
                                quoted);
  if (saved) recoveryLog("  Backed up " + table + " before drop");
}

void dropConflicting(sql::Database& db, const std::string& table) {
  const auto live = rowCount(db, table);
  if (live && *live > 0) {
    const auto saved = exists(db, backupName(table)) ? rowCount(db, backupName(table)) : std::nullopt;
    if (!saved || *saved < *live) {
      recoveryLog("  Warning: could not drop " + table + ": its rows could not be backed up");
      return;
    }
  }
  auto dropped = db.execute("DROP TABLE IF EXISTS " + sql::quoteIdentifier(table));
  if (dropped) {
    recoveryLog("  Dropped conflicting real table: " + table);
  } else {
    recoveryLog("  Warning: could not drop " + table + ": " + dropped.error().describe());
  }
}

void restore(sql::Database& db, const std::string& table) {
  const std::string backup = backupName(table);
  const std::string quotedBackup = sql::quoteIdentifier(backup);
  auto rows = db.select("SELECT * FROM " + quotedBackup);
  if (!rows) {
    (void)db.execute("DROP TABLE IF EXISTS " + quotedBackup);
    return;
  }
  if (rows.value().empty()) return;
  bool anyFailed = false;
  for (const sql::Row& row : rows.value()) {
    std::string columns;
    std::string marks;
    for (const std::string& column : row.columnNames()) {
      columns += (columns.empty() ? "" : ", ") + sql::quoteIdentifier(column);
      marks += marks.empty() ? "?" : ", ?";
    }
    auto inserted = db.execute(
        "INSERT OR IGNORE INTO " + sql::quoteIdentifier(table) + " (" + columns + ") VALUES (" + marks + ")",
        row.values());
    if (!inserted) {
      anyFailed = true;
      recoveryLog("  Warning: could not restore row in " + table + ": " + inserted.error().describe());
    }
  }
  recoveryLog("  Restored " + std::to_string(rows.value().size()) + " row(s) into " + table);
  // A row that did not go in keeps its backup in the file.
  if (!anyFailed) (void)db.execute("DROP TABLE IF EXISTS " + quotedBackup);
}

}  // namespace

std::unique_ptr<SyncDatabase> SyncService::tryResolveSchemaConflicts(const SyncDatabaseOpener& opener) {
  recoveryLog("Attempting PowerSync schema conflict resolution...");
  auto empty = openWith(opener, SyncSchema{});
  if (!empty) {
    recoveryLog("  Empty-schema init failed: " + empty.error().describe());
    return nullptr;
  }
  {
    sql::Database& db = empty.value()->connection();
    // Only a file of ours gives up tables; another program's file stays as it is.
    if (databaseOriginOf(db) == DatabaseFileOrigin::otherApplication) {
      recoveryLog("  The file belongs to another application; nothing is dropped");
      closeQuietly(empty.value().get());
      return nullptr;
    }
    std::vector<std::string> conflicting;
    for (const std::string& table : schemaConflictTables()) {
      if (exists(db, table) && !isSynced(db, table)) conflicting.push_back(table);
    }
    for (const std::string& table : conflicting) backUp(db, table);
    for (const std::string& table : conflicting) dropConflicting(db, table);
  }
  closeQuietly(empty.value().get());

  auto synced = openWith(opener, powerSyncSchema());
  if (!synced) {
    recoveryLog("  Retry after conflict resolution failed: " + synced.error().describe());
    return nullptr;
  }
  recoveryLog("PowerSync recovered via schema conflict resolution");
  sql::Database& db = synced.value()->connection();
  for (const std::string& table : schemaConflictTables()) restore(db, table);
  return std::move(synced).value();
}

}  // namespace tellwick::sync
