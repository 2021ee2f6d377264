#pragma once

// The gateway between relationship records and the relationships table,
// through the relationship query group. Database failures reach the caller
// unchanged.

#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/characters/domain/entities/relationship_entity.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::characters {

class RelationshipRepository {
 public:
  using DatabaseError = database::DatabaseError;

  virtual ~RelationshipRepository() = default;

  // Oldest first.
  virtual Result<std::vector<RelationshipEntity>, DatabaseError> getRelationships(const std::string& projectId) = 0;
  // The same list at once and after every committed change of the table.
  virtual Stream<std::vector<RelationshipEntity>> watchRelationships(const std::string& projectId) = 0;
  // The character as source or target, oldest first.
  virtual Result<std::vector<RelationshipEntity>, DatabaseError> getRelationshipsForCharacter(
      const std::string& characterId) = 0;
  // Either direction; of two rows (sync, or one each way) the older.
  virtual Result<std::optional<RelationshipEntity>, DatabaseError> getRelationshipBetween(
      const std::string& first, const std::string& second) = 0;
  // Stored public and not secret; gives the argument back.
  virtual Result<RelationshipEntity, DatabaseError> createRelationship(const RelationshipEntity& relationship) = 0;
  // The record's fields stamped now; the row's other columns keep their values.
  virtual Result<void, DatabaseError> updateRelationship(const RelationshipEntity& relationship) = 0;
  virtual Result<void, DatabaseError> deleteRelationship(const std::string& id) = 0;
};

class RelationshipRepositoryImpl final : public RelationshipRepository {
 public:
  explicit RelationshipRepositoryImpl(database::AppDatabase& db) : db_(&db) {}

  Result<std::vector<RelationshipEntity>, DatabaseError> getRelationships(const std::string& projectId) override;
  Stream<std::vector<RelationshipEntity>> watchRelationships(const std::string& projectId) override;
  Result<std::vector<RelationshipEntity>, DatabaseError> getRelationshipsForCharacter(
      const std::string& characterId) override;
  Result<std::optional<RelationshipEntity>, DatabaseError> getRelationshipBetween(const std::string& first,
                                                                                  const std::string& second) override;
  Result<RelationshipEntity, DatabaseError> createRelationship(const RelationshipEntity& relationship) override;
  Result<void, DatabaseError> updateRelationship(const RelationshipEntity& relationship) override;
  Result<void, DatabaseError> deleteRelationship(const std::string& id) override;

 private:
  database::AppDatabase* db_;
};

}  // namespace tellwick::characters
