#pragma once

// Questions about the database file's own layout, asked by the repairs
// before they touch a table. Names passed in are our own table names.

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/database/tables/database_error.h"
#include "platform/result/result.h"

namespace tellwick::sql {
class Database;
}

namespace tellwick::database {

// "table" or "view" for a table or view of that name, else none.
Result<std::optional<std::string>, DatabaseError> sqliteObjectType(sql::Database& db, std::string_view name);
// A view counts.
Result<bool, DatabaseError> tableExists(sql::Database& db, std::string_view name);
// The column names; from the first row when the table reports no layout;
// empty when neither gives any.
Result<std::set<std::string>, DatabaseError> tableColumns(sql::Database& db, std::string_view table);
// Whether the sync layer installed the table (a synced table, not an older plain one).
Result<bool, DatabaseError> isRegisteredSyncedTable(sql::Database& db, std::string_view table);

// 'text' with single quotes doubled, for the few statements (PRAGMA) that
// take no bound values.
std::string sqlStringLiteral(std::string_view text);

}  // namespace tellwick::database
