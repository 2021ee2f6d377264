#pragma once

// A project's saved compile presets, in their list order.

#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/export_presets_table.h"
#include "platform/result/result.h"

namespace tellwick::database {

class AppDatabase;

class ExportPresetOperations {
 public:
  explicit ExportPresetOperations(AppDatabase& db) : db_(&db) {}
  virtual ~ExportPresetOperations() = default;

  virtual Result<std::vector<ExportPresetEntry>, DatabaseError> getPresetsByProject(const std::string& projectId) const;
  // The number of rows deleted.
  virtual Result<int, DatabaseError> deletePresetsByProject(const std::string& projectId) const;

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database
