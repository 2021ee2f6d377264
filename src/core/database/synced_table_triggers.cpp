#include "core/database/synced_table_triggers.h"

#include "core/database/synced_table_registry.h"
#include "platform/sql/database.h"

namespace tellwick::database {

namespace {

std::string triggerStatement(const std::string& table, const std::string& event, const char* op, const char* row) {
  std::string upperEvent = event;
  for (char& c : upperEvent) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string name = std::string(kUploadQueueTable) + "_" + event + "_" + table;
  return "CREATE TRIGGER IF NOT EXISTS " + sql::quoteIdentifier(name) + " AFTER " + upperEvent + " ON " +
         sql::quoteIdentifier(table) + " WHEN " + kLocalOnlyWriteFunction + "() = 0 BEGIN INSERT INTO " +
         kUploadQueueTable + " (table_name, row_id, op, created_at) VALUES (" + sqlTextLiteral(table) + ", " + row +
         ".id, '" + op + "', strftime('%Y-%m-%dT%H:%M:%fZ', 'now')); END";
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
  return {triggerStatement(table, "insert", "PUT", "NEW"), triggerStatement(table, "update", "PATCH", "NEW"),
          triggerStatement(table, "delete", "DELETE", "OLD")};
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
