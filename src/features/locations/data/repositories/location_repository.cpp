#include "features/locations/data/repositories/location_repository.h"

#include "core/database/app_database.h"
#include "core/database/tables/locations_table.h"

namespace tellwick::locations {

LocationRepositoryImpl::LocationRepositoryImpl(database::AppDatabase& db) : db_(&db) {}

Result<std::vector<LocationEntity>, LocationRepository::DatabaseError> LocationRepositoryImpl::getLocations(
    const std::string& projectId) {
  auto rows = db_->locations().select(
      database::Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "name ASC"});
  if (!rows) return fail(rows.error());
  std::vector<LocationEntity> out;
  out.reserve(rows.value().size());
  for (const auto& row : rows.value()) out.push_back(LocationEntity::fromRow(row));
  return out;
}

}  // namespace tellwick::locations
