#include "core/database/synced_table_triggers.h"

#include "core/database/synced_table_registry.h"
#include "platform/sql/database.h"

namespace tellwick::database {

namespace {

// The queue keeps one entry per row: a change to a row already waiting
// updates its entry in place (keeping its place in the queue) with the
// operation that now describes the row, and only a row not waiting yet gets
// a new entry. The uploader reads each row as it is at upload time, so one
// entry per row says all it needs.
std::string triggerStatement(const std::string& table, const std::string& event, const char* merged, const char* op,
                             const char* row) {
  std::string upperEvent = event;
  for (char& c : upperEvent) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string name = std::string(kUploadQueueTable) + "_v2_" + event + "_" + table;
  const std::string queue = kUploadQueueTable;
  const std::string sameRow = " WHERE table_name = " + sqlTextLiteral(table) + " AND row_id = " + row + ".id";
  const std::string now = "strftime('%Y-%m-%dT%H:%M:%fZ', 'now')";
  return "CREATE TRIGGER IF NOT EXISTS " + sql::quoteIdentifier(name) + " AFTER " + upperEvent + " ON " +
         sql::quoteIdentifier(table) + " WHEN " + kLocalOnlyWriteFunction + "() = 0 BEGIN UPDATE " + queue +
         " SET op = " + merged + ", created_at = " + now + sameRow + "; INSERT INTO " + queue +
         " (table_name, row_id, op, created_at) SELECT " + sqlTextLiteral(table) + ", " + row + ".id, '" + op +
         "', " + now + " WHERE NOT EXISTS (SELECT 1 FROM " + queue + sameRow + "); END";
}

}  // namespace

std::string sqlTextLiteral(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::vector<std::string> syncedTableTriggerStatements(const std::string& table) {
  std::vector<std::string> statements;
  // The first triggers appended an entry per change.
  for (const char* event : {"insert", "update", "delete"}) {
    statements.push_back("DROP TRIGGER IF EXISTS " +
                         sql::quoteIdentifier(std::string(kUploadQueueTable) + "_" + event + "_" + table));
  }
  statements.push_back(triggerStatement(table, "insert", "'PUT'", "PUT", "NEW"));
  // A row put and not uploaded yet stays a put; a row deleted and written again is put anew.
  statements.push_back(triggerStatement(table, "update", "CASE WHEN op = 'PATCH' THEN 'PATCH' ELSE 'PUT' END",
                                        "PATCH", "NEW"));
  statements.push_back(triggerStatement(table, "delete", "'DELETE'", "DELETE", "OLD"));
  return statements;
}

Result<void, sql::SqlError> adoptAsSyncedTable(sql::Database& db, const std::string& table) {
  auto registry = db.selectOne("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                               {std::string(kSyncedTablesRegistry)});
  if (!registry) return fail(registry.error());
  if (!registry.value()) return {};
  return db.transaction([&]() -> Result<void, sql::SqlError> {
    auto columns = db.select("PRAGMA table_info(" + sqlTextLiteral(table) + ")");
    if (!columns) return fail(columns.error());
    bool hasId = false;
    for (const sql::Row& column : columns.value()) hasId = hasId || column["name"].asText() == "id";
    if (!hasId) {
      if (auto added = db.execute("ALTER TABLE " + sql::quoteIdentifier(table) + " ADD COLUMN \"id\" TEXT"); !added) {
        return added;
      }
    }
    if (auto listed = db.execute("INSERT OR IGNORE INTO " + std::string(kSyncedTablesRegistry) + " (name) VALUES (?)",
                                 {table});
        !listed) {
      return listed;
    }
    for (const std::string& statement : syncedTableTriggerStatements(table)) {
      if (auto made = db.execute(statement); !made) return made;
    }
    return {};
  });
}

}  // namespace tellwick::database
