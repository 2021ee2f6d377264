#pragma once

// A project's named styles, in their list order.

#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/named_styles_table.h"
#include "platform/result/result.h"

namespace tellwick::database {

class AppDatabase;

class NamedStyleOperations {
 public:
  explicit NamedStyleOperations(AppDatabase& db) : db_(&db) {}
  virtual ~NamedStyleOperations() = default;

  virtual Result<std::vector<NamedStyleEntry>, DatabaseError> getStylesByProject(const std::string& projectId) const;
  // The number of rows deleted.
  virtual Result<int, DatabaseError> deleteNamedStylesByProject(const std::string& projectId) const;

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database
