#pragma once

// Reads a project's locations. Failures reach the caller.

#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/locations/domain/entities/location_entity.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::locations {

class LocationRepository {
 public:
  using DatabaseError = database::DatabaseError;

  virtual ~LocationRepository() = default;

  // By name.
  virtual Result<std::vector<LocationEntity>, DatabaseError> getLocations(const std::string& projectId) = 0;
};

class LocationRepositoryImpl : public LocationRepository {
 public:
  explicit LocationRepositoryImpl(database::AppDatabase& db);

  Result<std::vector<LocationEntity>, DatabaseError> getLocations(const std::string& projectId) override;

 private:
  database::AppDatabase* db_;
};

}  // namespace tellwick::locations
