#pragma once

// How a table joins the synced schema: registered by name, and triggers that
// append every row change to the upload queue unless the connection is in
// its local-only write mode. Shared by the sync layer's schema install and
// by the legacy rebuild, which hands rebuilt tables over to sync.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result/result.h"

namespace tellwick::sql {
class Database;
struct SqlError;
}  // namespace tellwick::sql

namespace tellwick::database {

// 'text' with single quotes doubled; only ever given our own names.
std::string sqlTextLiteral(std::string_view text);

// The statements that install the triggers for insert, update and delete
// (replacing those of earlier versions); the queue holds one entry per row,
// and a patch names the `columns` (the declared ones) that it changed.
std::vector<std::string> syncedTableTriggerStatements(const std::string& table,
                                                      const std::vector<std::string>& columns);

// The triggers stored in the file: name to the text sqlite_master keeps.
using StoredTriggers = std::map<std::string, std::string, std::less<>>;
[[nodiscard]] Result<StoredTriggers, sql::SqlError> storedTriggers(sql::Database& db);

// Brings `table`'s triggers to the wanted ones, touching only what differs:
// a trigger of an earlier version is dropped, a changed one is dropped and
// made again, one stored as wanted is left alone (so an unchanged library's
// schema pages are never rewritten). `stored` is kept up to date.
[[nodiscard]] Result<void, sql::SqlError> installSyncedTableTriggers(sql::Database& db, const std::string& table,
                                                                   const std::vector<std::string>& columns,
                                                                   StoredTriggers& stored);

// The declared columns the sync layer recorded for `table`; for a table it
// never recorded, every column but "id".
[[nodiscard]] Result<std::vector<std::string>, sql::SqlError> declaredSyncedColumns(sql::Database& db,
                                                                                   const std::string& table);

// Registers an existing plain table as synced: gives it an "id" column when it
// has none, lists it in the registry and installs its triggers. Does nothing
// on a connection without the sync layer's registry.
[[nodiscard]] Result<void, sql::SqlError> adoptAsSyncedTable(sql::Database& db, const std::string& table);

}  // namespace tellwick::database
