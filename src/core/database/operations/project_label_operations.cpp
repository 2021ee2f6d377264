/*
 * Reads or watches one project's labels, with both methods passing the same query to the project
 * labels table.
 */
#include "core/database/operations/project_label_operations.h"

#include "core/database/app_database.h"

namespace tellwick::database {

namespace {
// Shared by the read and the watch, so a change to the filter or order reaches both.
Query labelsOf(const std::string& projectId) {
  return Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "sort_order ASC"};
}
}  // namespace

Result<std::vector<ProjectLabelEntry>, DatabaseError> ProjectLabelOperations::getLabelsByProject(
    const std::string& projectId) const {
  return db_->projectLabelsTable().select(labelsOf(projectId));
}

Stream<std::vector<ProjectLabelEntry>> ProjectLabelOperations::watchLabelsByProject(
    const std::string& projectId) const {
  return db_->projectLabelsTable().watch(labelsOf(projectId));
}

}  // namespace tellwick::database
