#pragma once

// A whole row kept as JSON (column name to stored value) before a tool
// changes or deletes it, and written back by the session undo with its id.
// Only the table's own columns are ever named in SQL: the stored session is
// read back from outside the handler and is not trusted.

#include <optional>
#include <string>

#include "core/database/tables/database_error.h"
#include "core/database/tables/table_info.h"
#include "platform/json/json.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::ai {

// The row of `table` with that id, or none.
[[nodiscard]] Result<std::optional<Json>, database::DatabaseError> rowSnapshot(database::AppDatabase& db,
                                                                              const database::TableInfo& table,
                                                                              const std::string& id);
// Writes the snapshot's known columns back: over the row when it exists,
// else as a new row. False when the snapshot is not of that id and project,
// or the write fails.
bool putRowBack(database::AppDatabase& db, const database::TableInfo& table, const std::string& snapshot,
                const std::string& id, const std::string& projectId);

}  // namespace tellwick::ai
