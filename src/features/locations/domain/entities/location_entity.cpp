/*
 * Makes changed copies of a location and leaves the original as it is.
 */
#include "features/locations/domain/entities/location_entity.h"

#include <nlohmann/json.hpp>

namespace tellwick::locations {

// Every field but id, project, parent, scenes, characters and creation time.
#define TELLWICK_LOCATION_CHANGEABLE(X)                                                                 \
  X(atmosphere) X(connectedLocationIds) X(culture) X(customFields) X(description) X(documentId) \
  X(geography) X(history) X(imagePaths) X(name) X(notes) X(primaryImagePath) X(secrets) X(significance) \
  X(tags) X(type)

// Starts from a full copy, so what the macro leaves out keeps its value. A new changeable field
// must be listed in the macro too, or its change is dropped.
LocationEntity LocationEntity::copyWith(const LocationChanges& changes) const {
  LocationEntity copy = *this;
  TELLWICK_LOCATION_CHANGEABLE(TELLWICK_TAKE_CHANGE)
  copy.updatedAt = worldbuilding::stampOf(changes.updatedAt);
  return copy;
}

}  // namespace tellwick::locations
