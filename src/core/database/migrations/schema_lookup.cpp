#include "core/database/migrations/schema_lookup.h"

#include <algorithm>
#include <cctype>

#include "core/database/synced_table_registry.h"
#include "platform/sql/database.h"

namespace tellwick::database {

std::string sqlStringLiteral(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    // The quote is added once here and once below: it's becomes 'it''s', so a quote in the text
    // cannot end the literal early.
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

Result<std::optional<std::string>, DatabaseError> sqliteObjectType(sql::Database& db, std::string_view name) {
  // This comparison heeds case, unlike SQLite's own table look-up: "Projects" does not find
  // projects.
  auto row = db.selectOne("SELECT type FROM sqlite_master WHERE type IN ('table', 'view') AND name = ? LIMIT 1",
                          {std::string(name)});
  if (!row) return fail(DatabaseError(row.error()));
  if (!row.value()) return std::optional<std::string>();
  std::string type = (*row.value())["type"].asText();
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::optional<std::string>(std::move(type));
}

Result<bool, DatabaseError> tableExists(sql::Database& db, std::string_view name) {
  auto type = sqliteObjectType(db, name);
  if (!type) return fail(type.error());
  return type.value().has_value();
}

Result<std::set<std::string>, DatabaseError> tableColumns(sql::Database& db, std::string_view table) {
  auto info = db.select("PRAGMA table_info(" + sqlStringLiteral(table) + ")");
  if (!info) return fail(DatabaseError(info.error()));
  std::set<std::string> columns;
  for (const auto& row : info.value()) columns.insert(row["name"].asText());
  // table_info gives no rows for an unknown name rather than an error, so a missing table passes
  // this line and fails in the select below.
  if (!columns.empty()) return columns;
  auto first = db.selectOne("SELECT * FROM " + sql::quoteIdentifier(table) + " LIMIT 1");
  if (!first) return fail(DatabaseError(first.error()));
  if (first.value()) {
    for (const auto& name : first.value()->columnNames()) columns.insert(name);
  }
  return columns;
}

Result<bool, DatabaseError> isRegisteredSyncedTable(sql::Database& db, std::string_view table) {
  auto registry = tableExists(db, kSyncedTablesRegistry);
  if (!registry) return fail(registry.error());
  if (!registry.value()) return false;
  std::string statement = "SELECT 1 FROM ";
  statement.append(kSyncedTablesRegistry).append(" WHERE name = ?");
  auto row = db.selectOne(statement, {std::string(table)});
  if (!row) return fail(DatabaseError(row.error()));
  return row.value().has_value();
}

}  // namespace tellwick::database
