#pragma once

// The writing_sessions rows of a project: the editor records them, sync
// carries them between devices, the analytics read them.

#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/writing_sessions_table.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::goals {

class WritingSessionOperations {
 public:
  explicit WritingSessionOperations(database::AppDatabase& db) : db_(&db) {}
  virtual ~WritingSessionOperations() = default;

  // Every row of the project, newest start first.
  virtual Result<std::vector<database::WritingSession>, database::DatabaseError> getSessionsForProject(
      const std::string& projectId) const;
  virtual Result<void, database::DatabaseError> insertSession(const database::WritingSession& session) const;

 private:
  database::AppDatabase* db_;
};

}  // namespace tellwick::goals
