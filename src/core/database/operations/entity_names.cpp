/*
 * Reads the id and name of each of a project's characters or locations with one ordered query,
 * building the list row by row in a callback.
 */
#include "core/database/operations/entity_names.h"

#include <string_view>

#include "core/database/app_database.h"
#include "platform/sql/database.h"

namespace tellwick::database {

Result<std::vector<EntityName>, DatabaseError> readEntityNames(AppDatabase& db, NamedTable table,
                                                               const std::string& projectId) {
  const std::string_view which = table == NamedTable::characters ? "characters" : "locations";
  std::vector<EntityName> out;
  // A table name can't be a bound parameter, so it is joined in from the two literals above; the
  // project id is bound.
  auto rows = db.connection().selectEach(
      "SELECT id, name FROM " + std::string(which) +
          " WHERE project_id = ? ORDER BY name ASC, created_at ASC, id ASC",
      {projectId}, [&](const sql::Row& row) {
        if (row.at(0).isNull()) return;
        out.push_back({row.at(0).asText(), row.at(1).isNull() ? std::string() : row.at(1).asText()});
      });
  if (!rows) return fail(DatabaseError(rows.error()));
  return out;
}

}  // namespace tellwick::database
