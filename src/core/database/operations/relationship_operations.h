#pragma once

// The queries over relationships between two characters. A small class over
// AppDatabase, like DocumentOperations; every call is synchronous on the
// database's thread.
//
// Nothing forbids two rows for one pair (sync, or one row each way): the
// pair look-up takes the first by (createdAt, id) and logs the duplicate.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/relationships_table.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {

class AppDatabase;

class RelationshipOperations {
 public:
  explicit RelationshipOperations(AppDatabase& db) : db_(&db) {}
  virtual ~RelationshipOperations() = default;

  // Oldest first; equal times by id.
  virtual Result<std::vector<Relationship>, DatabaseError> getRelationshipsForProject(
      const std::string& projectId) const;
  // The same list at once and after every committed change of the table;
  // rows lacking required values read with their defaults.
  virtual Stream<std::vector<Relationship>> watchRelationshipsForProject(const std::string& projectId) const;
  // The character as source or target, in any project; oldest first.
  virtual Result<std::vector<Relationship>, DatabaseError> getRelationshipsForCharacter(
      const std::string& characterId) const;
  // The row between the two in either direction.
  virtual Result<std::optional<Relationship>, DatabaseError> getRelationshipBetween(const std::string& first,
                                                                                    const std::string& second) const;
  // A plain insert; the new rowid.
  virtual Result<std::int64_t, DatabaseError> insertRelationship(const RelationshipsCompanion& companion) const;
  // The present columns to the row with the companion's id (which it must carry).
  virtual Result<int, DatabaseError> updateRelationship(const RelationshipsCompanion& companion) const;
  virtual Result<int, DatabaseError> deleteRelationship(const std::string& id) const;

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database
