#include "features/locations/domain/entities/location_entity.h"

#include <nlohmann/json.hpp>

namespace tellwick::locations {

namespace {

template <class T>
void take(T& field, const std::optional<T>& given) {
  if (given) field = *given;
}

}  // namespace

LocationEntity LocationEntity::copyWith(const LocationChanges& c) const {
  LocationEntity copy = *this;
  take(copy.atmosphere, c.atmosphere);
  take(copy.connectedLocationIds, c.connectedLocationIds);
  take(copy.culture, c.culture);
  take(copy.customFields, c.customFields);
  take(copy.description, c.description);
  take(copy.documentId, c.documentId);
  take(copy.geography, c.geography);
  take(copy.history, c.history);
  take(copy.imagePaths, c.imagePaths);
  take(copy.name, c.name);
  take(copy.notes, c.notes);
  take(copy.primaryImagePath, c.primaryImagePath);
  take(copy.secrets, c.secrets);
  take(copy.significance, c.significance);
  take(copy.tags, c.tags);
  take(copy.type, c.type);
  copy.updatedAt = c.updatedAt ? *c.updatedAt : DateTime::now();
  return copy;
}

}  // namespace tellwick::locations
