#pragma once

// A project's smart collections over the collection query group. Database
// failures reach the caller unchanged.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/database/operations/collection_operations.h"
#include "core/database/tables/database_error.h"
#include "features/collections/domain/collection_entity.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::collections {

class CollectionRepository {
 public:
  using Clock = std::function<DateTime()>;  // local now
  using IdMaker = std::function<std::string()>;

  explicit CollectionRepository(database::AppDatabase& db, Clock clock = {}, IdMaker newId = {});
  explicit CollectionRepository(std::shared_ptr<database::CollectionOperations> operations, Clock clock = {},
                                IdMaker newId = {});
  virtual ~CollectionRepository() = default;

  virtual Result<std::vector<CollectionEntity>, database::DatabaseError> getCollectionsForProject(
      const std::string& projectId);
  virtual Stream<std::vector<CollectionEntity>> watchCollectionsForProject(const std::string& projectId);
  // A new UUID, now, sort order 0; the entity is built from the same values.
  virtual Result<CollectionEntity, database::DatabaseError> createCollection(const std::string& projectId,
                                                                             const std::string& name,
                                                                             const FilterCriteria& criteria);
  // Name, criteria and change time; project, icon, order and creation stay.
  virtual Result<void, database::DatabaseError> updateCollection(const std::string& collectionId,
                                                                 const std::string& name,
                                                                 const FilterCriteria& criteria);
  // The collection only: no document is touched.
  virtual Result<void, database::DatabaseError> deleteCollection(const std::string& collectionId);

  static CollectionEntity fromRow(const database::CollectionRow& row);

 private:
  std::shared_ptr<database::CollectionOperations> ops_;
  Clock clock_;
  IdMaker newId_;
};

}  // namespace tellwick::collections
