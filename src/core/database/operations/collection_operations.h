#pragma once

// A project's smart collections: saved filters, each one row of the synced
// collections table. Nothing here reads or changes a document.

#include <cstdint>
#include <string>
#include <vector>

#include "core/database/tables/collections_table.h"
#include "core/database/tables/database_error.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {

class AppDatabase;

class CollectionOperations {
 public:
  explicit CollectionOperations(AppDatabase& db) : db_(&db) {}
  virtual ~CollectionOperations() = default;

  // By sort order ascending; equal orders by creation, then id.
  virtual Result<std::vector<CollectionRow>, DatabaseError> getCollectionsForProject(const std::string& projectId) const;
  // The same list at once and after every change of the collections table.
  virtual Stream<std::vector<CollectionRow>> watchCollectionsForProject(const std::string& projectId) const;
  // The companion as it is; the new row's rowid. A repeated id fails.
  virtual Result<std::int64_t, DatabaseError> insertCollection(const CollectionsCompanion& companion) const;
  // Writes the companion's present columns; no row, no change (0).
  virtual Result<int, DatabaseError> updateCollection(const std::string& collectionId,
                                                      const CollectionsCompanion& companion) const;
  virtual Result<int, DatabaseError> deleteCollection(const std::string& collectionId) const;

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database
