/*
 * Reads one project's named styles by sort_order and deletes them all in a single statement, each
 * method being one call on the named styles table with the project id bound as an argument.
 */
#include "core/database/operations/named_style_operations.h"

#include "core/database/app_database.h"

namespace tellwick::database {

Result<std::vector<NamedStyleEntry>, DatabaseError> NamedStyleOperations::getStylesByProject(
    const std::string& projectId) const {
  return db_->namedStylesTable().select(Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "sort_order ASC"});
}

Result<int, DatabaseError> NamedStyleOperations::deleteNamedStylesByProject(const std::string& projectId) const {
  return db_->namedStylesTable().deleteWhere(Where{"project_id = ?", {projectId}});
}

}  // namespace tellwick::database
