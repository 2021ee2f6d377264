#include "core/database/synced_table_triggers.h"

#include <cctype>
#include <set>

#include "core/database/synced_table_registry.h"
#include "platform/sql/database.h"

namespace tellwick::database {

namespace {

const std::string kTriggerNow = "strftime('%Y-%m-%dT%H:%M:%fZ', 'now')";

std::string upperTriggerEvent(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string changed(const std::string& column) {
  const std::string quoted = sql::quoteIdentifier(column);
  return "OLD." + quoted + " IS NOT NEW." + quoted;
}

// The queue keeps one entry per row: a change to a row already waiting
// updates its entry in place (keeping its place in the queue, raising its
// revision) and only a row not waiting yet gets a new entry. The uploader
// reads each row as it is at upload time, so one entry per row says all it
// needs; the revision tells it whether an edit came in while it uploaded.
std::string triggerStatement(const std::string& table, const std::string& event, const std::string& when,
                             const std::string& mergedSet, const std::string& op, const std::string& newCols,
                             const char* row) {
  const std::string name = std::string(kUploadQueueTable) + "_v3_" + event + "_" + table;
  const std::string queue = kUploadQueueTable;
  const std::string sameRow = " WHERE table_name = " + sqlTextLiteral(table) + " AND row_id = " + row + ".id";
  return "CREATE TRIGGER IF NOT EXISTS " + sql::quoteIdentifier(name) + " AFTER " + upperTriggerEvent(event) + " ON " +
         sql::quoteIdentifier(table) + " WHEN " + kLocalOnlyWriteFunction + "() = 0" + when + " BEGIN UPDATE " +
         queue + " SET " + mergedSet + ", revision = revision + 1, created_at = " + kTriggerNow + sameRow +
         "; INSERT INTO " + queue + " (table_name, row_id, op, cols, revision, created_at) SELECT " +
         sqlTextLiteral(table) + ", " + row + ".id, '" + op + "', " + newCols + ", 0, " + kTriggerNow +
         " WHERE NOT EXISTS (SELECT 1 FROM " + queue + sameRow + "); END";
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

std::vector<std::string> syncedTableTriggerStatements(const std::string& table,
                                                      const std::vector<std::string>& columns) {
  std::vector<std::string> statements;
  // v1 appended an entry per change; v2 kept one entry per row without its columns.
  for (const char* version : {"_", "_v2_", "_v3_"}) {
    for (const char* event : {"insert", "update", "delete"}) {
      statements.push_back("DROP TRIGGER IF EXISTS " +
                           sql::quoteIdentifier(std::string(kUploadQueueTable) + version + event + "_" + table));
    }
  }
  statements.push_back(triggerStatement(table, "insert", "", "op = 'PUT', cols = NULL", "PUT", "NULL", "NEW"));

  // An update that changes no declared column (a local one, or nothing) is not queued.
  std::string anyChanged;
  std::string changedList;  // ",a,b" of the columns this update changed
  std::string unionList;    // the waiting list, then each changed column it lacks
  for (const std::string& column : columns) {
    anyChanged += (anyChanged.empty() ? "" : " OR ") + changed(column);
    const std::string name = sqlTextLiteral("," + column);
    changedList += (changedList.empty() ? "" : " || ") + ("CASE WHEN " + changed(column) + " THEN " + name +
                                                          " ELSE '' END");
    unionList += " || CASE WHEN " + changed(column) + " AND instr(',' || cols || ',', " +
                 sqlTextLiteral("," + column + ",") + ") = 0 THEN " + name + " ELSE '' END";
  }
  if (columns.empty()) {
    anyChanged = "0";
    changedList = "''";
  }
  // A put not uploaded yet stays a put (the whole row goes); a deleted row
  // written again is put anew; a waiting patch adds this update's columns.
  // A patch without a list (entries older than the lists) means every column.
  const std::string mergedSet = "cols = CASE WHEN op = 'PATCH' THEN cols" + unionList +
                                " ELSE NULL END, op = CASE WHEN op = 'PATCH' THEN 'PATCH' ELSE 'PUT' END";
  statements.push_back(triggerStatement(table, "update", " AND (" + anyChanged + ")", mergedSet, "PATCH",
                                        "substr(" + changedList + ", 2)", "NEW"));
  statements.push_back(triggerStatement(table, "delete", "", "op = 'DELETE', cols = NULL", "DELETE", "NULL", "OLD"));
  return statements;
}

Result<StoredTriggers, sql::SqlError> storedTriggers(sql::Database& db) {
  auto rows = db.select("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'");
  if (!rows) return fail(rows.error());
  StoredTriggers stored;
  for (const sql::Row& row : rows.value()) stored.emplace(row["name"].asText(), row["sql"].asText());
  return stored;
}

Result<void, sql::SqlError> installSyncedTableTriggers(sql::Database& db, const std::string& table,
                                                       const std::vector<std::string>& columns,
                                                       StoredTriggers& stored) {
  static const std::string kDrop = "DROP TRIGGER IF EXISTS ";
  static const std::string kCreate = "CREATE TRIGGER IF NOT EXISTS ";
  const std::vector<std::string> statements = syncedTableTriggerStatements(table, columns);
  std::set<std::string> wantedNames;
  for (const std::string& statement : statements) {
    if (!statement.starts_with(kCreate)) continue;
    const std::string rest = statement.substr(kCreate.size());
    wantedNames.insert(rest.substr(1, rest.find('"', 1) - 1));
  }
  for (const std::string& statement : statements) {
    if (statement.starts_with(kDrop)) {
      const std::string quoted = statement.substr(kDrop.size());
      const std::string name = quoted.substr(1, quoted.size() - 2);  // our own names: no quote inside
      // A wanted trigger is compared below, never dropped unseen.
      if (!stored.contains(name) || wantedNames.contains(name)) continue;
      if (auto dropped = db.execute(statement); !dropped) return dropped;
      stored.erase(name);
      continue;
    }
    // SQLite keeps a trigger's text from its name on, after "CREATE TRIGGER ".
    const std::string rest = statement.substr(kCreate.size());
    const std::string name = rest.substr(1, rest.find('"', 1) - 1);
    const std::string wanted = "CREATE TRIGGER " + rest;
    if (const auto found = stored.find(name); found != stored.end()) {
      if (found->second == wanted) continue;
      if (auto dropped = db.execute(kDrop + sql::quoteIdentifier(name)); !dropped) return dropped;
      stored.erase(found);
    }
    if (auto made = db.execute(statement); !made) return made;
    stored.emplace(name, wanted);
  }
  return {};
}

Result<std::vector<std::string>, sql::SqlError> declaredSyncedColumns(sql::Database& db, const std::string& table) {
  std::vector<std::string> columns;
  auto listed = db.selectOne(std::string("SELECT columns FROM ") + kSyncedColumnsTable + " WHERE table_name = ?",
                             {table});
  if (!listed) return fail(listed.error());
  if (listed.value()) {
    const std::string text = (*listed.value())["columns"].asText();
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t comma = text.find(',', start);
      const std::size_t end = comma == std::string::npos ? text.size() : comma;
      if (end > start) columns.push_back(text.substr(start, end - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    return columns;
  }
  // Not declared to the sync layer: every column of the table but its key.
  auto info = db.select("PRAGMA table_info(" + sqlTextLiteral(table) + ")");
  if (!info) return fail(info.error());
  for (const sql::Row& column : info.value()) {
    if (column["name"].asText() != "id") columns.push_back(column["name"].asText());
  }
  return columns;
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
    auto declared = declaredSyncedColumns(db, table);
    if (!declared) return fail(declared.error());
    auto stored = storedTriggers(db);
    if (!stored) return fail(stored.error());
    return installSyncedTableTriggers(db, table, declared.value(), stored.value());
  });
}

}  // namespace tellwick::database
