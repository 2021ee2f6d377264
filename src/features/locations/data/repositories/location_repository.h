#pragma once

// The gateway between location records and the locations table, through
// the location query group. Creating, saving and deleting a location keeps
// its binder twin in step, each in one transaction. Database failures reach
// the caller unchanged.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/operations/entity_names.h"
#include "core/database/tables/database_error.h"
#include "features/locations/domain/entities/location_entity.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick {
class WorldbuildingSyncService;
}
namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::locations {

class LocationRepository {
 public:
  using DatabaseError = database::DatabaseError;

  virtual ~LocationRepository() = default;

  // By name (byte order).
  virtual Result<std::vector<LocationEntity>, DatabaseError> getLocations(const std::string& projectId) = 0;
  // The ids and names of getLocations, in its order.
  virtual Result<std::vector<database::EntityName>, DatabaseError> getLocationNames(const std::string& projectId) {
    auto all = getLocations(projectId);
    if (!all) return fail(all.error());
    return database::namesOf(all.value());
  }
  virtual Result<std::optional<LocationEntity>, DatabaseError> getLocation(const std::string& id) = 0;
  // Name, description or notes holding the query, ASCII case aside.
  virtual Result<std::vector<LocationEntity>, DatabaseError> searchLocations(const std::string& projectId,
                                                                             const std::string& query) = 0;
  // At once and after every committed change of the table.
  virtual Stream<std::vector<LocationEntity>> watchLocations(const std::string& projectId) = 0;
  // The row, its twin and the link together; the stored record with its twin's id.
  virtual Result<LocationEntity, DatabaseError> createLocation(const LocationEntity& location) = 0;
  // The record's columns stamped now (climate to smells keep theirs) and
  // the twin retitled. A record without a document id keeps the row's link.
  virtual Result<void, DatabaseError> updateLocation(const LocationEntity& location) = 0;
  // The location, every location below it and all their twins.
  virtual Result<void, DatabaseError> deleteLocation(const std::string& id) = 0;
};

class LocationRepositoryImpl final : public LocationRepository {
 public:
  // Without a sync service it makes its own over the same database.
  explicit LocationRepositoryImpl(database::AppDatabase& db, std::shared_ptr<WorldbuildingSyncService> sync = {});

  Result<std::vector<LocationEntity>, DatabaseError> getLocations(const std::string& projectId) override;
  Result<std::vector<database::EntityName>, DatabaseError> getLocationNames(const std::string& projectId) override;
  Result<std::optional<LocationEntity>, DatabaseError> getLocation(const std::string& id) override;
  Result<std::vector<LocationEntity>, DatabaseError> searchLocations(const std::string& projectId,
                                                                     const std::string& query) override;
  Stream<std::vector<LocationEntity>> watchLocations(const std::string& projectId) override;
  Result<LocationEntity, DatabaseError> createLocation(const LocationEntity& location) override;
  Result<void, DatabaseError> updateLocation(const LocationEntity& location) override;
  Result<void, DatabaseError> deleteLocation(const std::string& id) override;

 private:
  database::AppDatabase* db_;
  std::shared_ptr<WorldbuildingSyncService> sync_;
};

}  // namespace tellwick::locations
