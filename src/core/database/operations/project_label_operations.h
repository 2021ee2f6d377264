#pragma once

// A project's own binder colour labels, by sort order.

#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/project_labels_table.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {

class AppDatabase;

class ProjectLabelOperations {
 public:
  explicit ProjectLabelOperations(AppDatabase& db) : db_(&db) {}
  virtual ~ProjectLabelOperations() = default;

  virtual Result<std::vector<ProjectLabelEntry>, DatabaseError> getLabelsByProject(const std::string& projectId) const;
  // At once and after every change of the table.
  virtual Stream<std::vector<ProjectLabelEntry>> watchLabelsByProject(const std::string& projectId) const;

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database
