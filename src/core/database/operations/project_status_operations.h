#pragma once

// A project's own binder statuses, by sort order.

#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/project_statuses_table.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {

class AppDatabase;

class ProjectStatusOperations {
 public:
  explicit ProjectStatusOperations(AppDatabase& db) : db_(&db) {}
  virtual ~ProjectStatusOperations() = default;

  virtual Result<std::vector<ProjectStatusEntry>, DatabaseError> getStatusesByProject(
      const std::string& projectId) const;
  // At once and after every change of the table.
  virtual Stream<std::vector<ProjectStatusEntry>> watchStatusesByProject(const std::string& projectId) const;

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database
