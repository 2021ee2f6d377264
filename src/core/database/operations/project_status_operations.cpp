/*
 * Reads one project's status rows in sort_order, once as a list or repeatedly as a stream.
 */
#include "core/database/operations/project_status_operations.h"

#include "core/database/app_database.h"

namespace tellwick::database {

namespace {
// Both readers share this query, so filter and order cannot drift apart; rows with equal
// sort_order have no guaranteed order.
Query statusesOf(const std::string& projectId) {
  return Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "sort_order ASC"};
}
}  // namespace

Result<std::vector<ProjectStatusEntry>, DatabaseError> ProjectStatusOperations::getStatusesByProject(
    const std::string& projectId) const {
  return db_->projectStatusesTable().select(statusesOf(projectId));
}

Stream<std::vector<ProjectStatusEntry>> ProjectStatusOperations::watchStatusesByProject(
    const std::string& projectId) const {
  return db_->projectStatusesTable().watch(statusesOf(projectId));
}

}  // namespace tellwick::database
