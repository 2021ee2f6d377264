#pragma once

// Keeps worldbuilding entities (characters, locations, organizations) and the
// binder documents that mirror them in step, on the local database only.
// An entity is linked to its document by its document_id column. Calls are
// synchronous on the database's thread; every database failure reaches the
// caller. A rename carried to an entity writes its row directly, so it never
// comes back to the document.

#include <string>

#include "core/database/tables/database_error.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick {

class WorldbuildingSyncService {
 public:
  explicit WorldbuildingSyncService(database::AppDatabase& db) : db_(&db) {}
  virtual ~WorldbuildingSyncService() = default;
  WorldbuildingSyncService(const WorldbuildingSyncService&) = delete;
  WorldbuildingSyncService& operator=(const WorldbuildingSyncService&) = delete;

  // A new entity named `name` for the document, unless one is linked already.
  virtual Result<void, database::DatabaseError> ensureCharacterForDoc(const std::string& documentId,
                                                                      const std::string& projectId,
                                                                      const std::string& name);
  virtual Result<void, database::DatabaseError> ensureLocationForDoc(const std::string& documentId,
                                                                     const std::string& projectId,
                                                                     const std::string& name);
  virtual Result<void, database::DatabaseError> ensureOrganizationForDoc(const std::string& documentId,
                                                                         const std::string& projectId,
                                                                         const std::string& name);

  // The linked entity's name and updatedAt; nothing without a linked entity.
  // The name is written as given, untrimmed.
  virtual Result<void, database::DatabaseError> syncDocNameToCharacter(const std::string& documentId,
                                                                       const std::string& name);
  virtual Result<void, database::DatabaseError> syncDocNameToLocation(const std::string& documentId,
                                                                      const std::string& name);
  virtual Result<void, database::DatabaseError> syncDocNameToOrganization(const std::string& documentId,
                                                                          const std::string& name);

 private:
  database::AppDatabase* db_;
};

}  // namespace tellwick
