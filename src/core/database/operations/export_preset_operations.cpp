/*
 * Lists or deletes the preset rows of one project, both picked by the same project_id match.
 */
#include "core/database/operations/export_preset_operations.h"

#include "core/database/app_database.h"

namespace tellwick::database {

Result<std::vector<ExportPresetEntry>, DatabaseError> ExportPresetOperations::getPresetsByProject(
    const std::string& projectId) const {
  // Only sort_order is compared, so presets sharing a value have no defined order among
  // themselves.
  return db_->exportPresetsTable().select(
      Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "sort_order ASC"});
}

Result<int, DatabaseError> ExportPresetOperations::deletePresetsByProject(const std::string& projectId) const {
  return db_->exportPresetsTable().deleteWhere(Where{"project_id = ?", {projectId}});
}

}  // namespace tellwick::database
