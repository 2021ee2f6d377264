#include "features/locations/data/repositories/location_repository.h"

#include "core/database/app_database.h"
#include "core/database/operations/project_rows_by_name.h"
#include "core/database/tables/locations_table.h"

namespace tellwick::locations {

LocationRepositoryImpl::LocationRepositoryImpl(database::AppDatabase& db) : db_(&db) {}

Result<std::vector<LocationEntity>, LocationRepository::DatabaseError> LocationRepositoryImpl::getLocations(
    const std::string& projectId) {
  return database::projectRowsByName<LocationEntity>(db_->locations(), projectId);
}

}  // namespace tellwick::locations
