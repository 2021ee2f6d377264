/*
 * Reads and writes location records through LocationOperations, turning rows into entities with
 * LocationModel on the way out and back into columns on the way in. A failed read passes the
 * query's error on as it is. Creating, updating and deleting each run in one transaction that also
 * holds the sync service's work on the binder twin, so an error from either half ends the whole
 * write with that error.
 */
#include "features/locations/data/repositories/location_repository.h"

#include <unordered_set>

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/location_operations.h"
#include "core/database/operations/lenient_rows.h"
#include "core/database/operations/live_rows.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "features/locations/data/models/location_model.h"

namespace tellwick::locations {

namespace {

using database::DatabaseError;
using database::LocationOperations;
using database::LocationRow;

// One entity per row, in the order of the rows.
std::vector<LocationEntity> entitiesOf(const std::vector<LocationRow>& rows) {
  std::vector<LocationEntity> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(LocationModel::entityOf(row));
  return out;
}

// Lets a query's result be returned in one step: an error goes through untouched, rows go to the
// overload above.
Result<std::vector<LocationEntity>, DatabaseError> entitiesOf(Result<std::vector<LocationRow>, DatabaseError> rows) {
  if (!rows) return fail(rows.error());
  return entitiesOf(rows.value());
}

}  // namespace

// The database is kept as a pointer, so it must outlive the repository.
LocationRepositoryImpl::LocationRepositoryImpl(database::AppDatabase& db,
                                               std::shared_ptr<WorldbuildingSyncService> sync)
    : db_(&db), sync_(sync ? std::move(sync) : std::make_shared<WorldbuildingSyncService>(db)) {}

Result<std::vector<LocationEntity>, DatabaseError> LocationRepositoryImpl::getLocations(const std::string& projectId) {
  return entitiesOf(LocationOperations(*db_).getLocationsForProject(projectId));
}

Result<std::vector<database::EntityName>, DatabaseError> LocationRepositoryImpl::getLocationNames(
    const std::string& projectId) {
  return database::readEntityNames(*db_, database::NamedTable::locations, projectId);
}

// An unknown id is a success holding an empty optional, not an error, so the caller has to test
// both levels.
Result<std::optional<LocationEntity>, DatabaseError> LocationRepositoryImpl::getLocation(const std::string& id) {
  auto row = LocationOperations(*db_).getLocationById(id);
  if (!row) return fail(row.error());
  if (!row.value()) return std::optional<LocationEntity>();
  return std::optional<LocationEntity>(LocationModel::fromRow(*row.value()).toEntity());
}

Result<std::vector<LocationEntity>, DatabaseError> LocationRepositoryImpl::searchLocations(const std::string& projectId,
                                                                                           const std::string& query) {
  return entitiesOf(LocationOperations(*db_).searchLocations(projectId, query));
}

Stream<std::vector<LocationEntity>> LocationRepositoryImpl::watchLocations(const std::string& projectId) {
  // Kept as records: a change reads and converts only its own rows.
  const auto& table = db_->locations();
  return database::watchLiveRows<LocationEntity>(
      *db_, LocationOperations(*db_).projectListOrder(projectId),
      [&table](const sql::Row& row) -> std::optional<LocationEntity> {
        // A row that cannot be mapped gives no record here instead of an error.
        auto mapped = database::mapRowLeniently(table, row);
        if (!mapped) return std::nullopt;
        return LocationModel::entityOf(*mapped);
      });
}

Result<LocationEntity, DatabaseError> LocationRepositoryImpl::createLocation(const LocationEntity& location) {
  std::string documentId;
  // The row goes in first, then its twin. An error from either step leaves the lambda at once and
  // becomes the result of the transaction.
  auto stored = database::runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    auto inserted = LocationOperations(*db_).insertLocation(LocationModel::fromEntity(location).toCompanion());
    if (!inserted) return fail(inserted.error());
    auto twin = sync_->ensureBinderDocForLocation(location.id, location.documentId, location.name, location.projectId);
    if (!twin) return fail(twin.error());
    documentId = twin.value();
    return {};
  });
  if (!stored) return fail(stored.error());
  // The caller's record may have no document id yet; the copy carries the one of the twin.
  return location.copyWith({.documentId = std::optional<std::string>(documentId)});
}

Result<void, DatabaseError> LocationRepositoryImpl::updateLocation(const LocationEntity& location) {
  const LocationEntity stamped = location.copyWith({.updatedAt = DateTime::now()});
  auto companion = LocationModel::fromEntity(stamped).toCompanion();
  // Without this the companion would write a null and cut the row's link to its twin.
  if (!stamped.documentId) companion.documentId = database::Value<std::string>::absent();
  return database::runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    auto updated = LocationOperations(*db_).updateLocation(companion);
    if (!updated) return fail(updated.error());
    return sync_->syncCharacterNameToDoc(stamped.documentId, stamped.name, stamped.projectId,
                                         WorldbuildingKind::location);
  });
}

Result<void, DatabaseError> LocationRepositoryImpl::deleteLocation(const std::string& id) {
  const LocationOperations ops(*db_);
  return database::runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    // The twins of the whole subtree, gathered before the rows go.
    std::vector<LocationRow> subtree;
    // Holds the top id from the start, so parents that form a ring (A in B, B in A) end the walk
    // instead of repeating it.
    std::unordered_set<std::string> seen{id};
    auto top = ops.getLocationById(id);
    if (!top) return fail(top.error());
    if (top.value()) subtree.push_back(*top.value());
    // Walks the subtree level by level while it grows: with B and C in A and D in B, the list
    // becomes A, B, C, D. It goes by index because push_back may move the elements, which would
    // break a range loop.
    for (std::size_t i = 0; i < subtree.size(); ++i) {
      auto children = ops.getChildLocations(subtree[i].id);
      if (!children) return fail(children.error());
      for (auto& child : children.value()) {
        if (seen.insert(child.id).second) subtree.push_back(std::move(child));
      }
    }
    // Also runs for an id without a row; the subtree is empty then, and no twin is touched.
    if (auto deleted = ops.deleteLocation(id); !deleted) return deleted;
    for (const auto& row : subtree) {
      auto twin = sync_->deleteBinderDocForEntity(row.documentId, row.projectId, WorldbuildingKind::location);
      if (!twin) return twin;
    }
    return {};
  });
}

}  // namespace tellwick::locations
