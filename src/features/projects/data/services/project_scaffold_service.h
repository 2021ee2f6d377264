#pragma once

// Turns a format template's starter tree into the first binder folders and
// documents of a new project, through the document query group. Sort orders
// are the nodes' positions in a depth-first walk of the whole tree, unique
// across the project. Stops at the first failing insert; rows inserted
// before it stay (there is no transaction).

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/tables/database_error.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::projects {

struct DocumentFormatTemplate;
struct ScaffoldNode;

class ProjectScaffoldService {
 public:
  using DatabaseError = database::DatabaseError;

  explicit ProjectScaffoldService(database::AppDatabase& db) : db_(&db) {}

  Result<void, DatabaseError> scaffoldProject(const std::string& projectId,
                                              const DocumentFormatTemplate& formatTemplate) const;

 private:
  // Inserts the node and its subtree; the next free sort order.
  Result<std::int64_t, DatabaseError> createNode(std::int64_t depth, const ScaffoldNode& node,
                                                 const std::optional<std::string>& parentId,
                                                 const std::string& projectId, std::int64_t sortOrder) const;

  database::AppDatabase* db_;
};

}  // namespace tellwick::projects
