/*
 * Passes each call on to the typed collections table and returns its results and errors unchanged.
 * The single read and the watch build their query in the same helper, so both give the same rows
 * in the same order.
 */
#include "core/database/operations/collection_operations.h"

#include "core/database/app_database.h"

namespace tellwick::database {

namespace {

// The id comes last in the order so that rows with equal sort_order and created_at do not change
// places between reads.
Query collectionsOf(const std::string& projectId) {
  return Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "sort_order ASC, created_at ASC, id ASC"};
}

}  // namespace

Result<std::vector<CollectionRow>, DatabaseError> CollectionOperations::getCollectionsForProject(
    const std::string& projectId) const {
  return db_->collections().select(collectionsOf(projectId));
}

Stream<std::vector<CollectionRow>> CollectionOperations::watchCollectionsForProject(const std::string& projectId) const {
  return db_->collections().watch(collectionsOf(projectId));
}

Result<std::int64_t, DatabaseError> CollectionOperations::insertCollection(const CollectionsCompanion& companion) const {
  return db_->collections().insert(companion);
}

Result<int, DatabaseError> CollectionOperations::updateCollection(const std::string& collectionId,
                                                                   const CollectionsCompanion& companion) const {
  // The row is chosen by collectionId, not by an id the companion may carry.
  return db_->collections().update(companion, Where{"id = ?", {collectionId}});
}

Result<int, DatabaseError> CollectionOperations::deleteCollection(const std::string& collectionId) const {
  return db_->collections().deleteWhere(Where{"id = ?", {collectionId}});
}

}  // namespace tellwick::database
