#include "features/locations/domain/entities/location_entity.h"

#include "core/database/tables/locations_table.h"

namespace tellwick::locations {

LocationEntity LocationEntity::fromRow(const database::LocationRow& row) {
  return LocationEntity{.id = row.id, .projectId = row.projectId, .name = row.name};
}

}  // namespace tellwick::locations
