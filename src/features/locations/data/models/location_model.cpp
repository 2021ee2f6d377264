/*
 * Converts locations between the stored row and the entity, with one column list driving both
 * directions.
 */
#include "features/locations/data/models/location_model.h"

#include <nlohmann/json.hpp>

#include "features/worldbuilding/domain/profile_columns.h"

namespace tellwick::locations {

// X marks the plain columns, L the lists. Both directions expand this list, so a column added here
// is read and written alike.
#define TELLWICK_LOCATION_COLUMNS(X, L)                                                                  \
  X(parentLocationId) X(type) X(description) X(history) X(significance) X(atmosphere) X(geography) \
  X(culture) X(secrets) X(primaryImagePath) L(imagePaths) L(connectedLocationIds) L(sceneIds) L(characterIds)

LocationModel LocationModel::fromEntity(const LocationEntity& entity) {
  // The lambda adds the location's own columns to the row.
  return LocationModel{worldbuilding::rowOf<database::LocationRow>(entity, [](const auto& record, auto& row) {
    TELLWICK_LOCATION_COLUMNS(TELLWICK_COLUMN_FROM_RECORD, TELLWICK_LIST_FROM_RECORD)
  })};
}

LocationEntity LocationModel::entityOf(const database::LocationRow& stored) {
  using RowRef = const database::LocationRow&;
  // Every custom value read as a text.
  static constexpr worldbuilding::StoredRules rules{StoredDecode::once, true};
  return worldbuilding::recordOf<LocationEntity>(stored, rules, [](RowRef row, auto& record) {
    TELLWICK_LOCATION_COLUMNS(TELLWICK_COLUMN_TO_RECORD, TELLWICK_LIST_TO_RECORD)
  });
}

database::LocationsCompanion LocationModel::toCompanion() const {
  // All columns of the row are present at first; without the next step an update would overwrite
  // these eight with the empty values of a model made from an entity.
  database::LocationsCompanion companion = values.toCompanion();
  // Not the record's: left out, so they keep what the row holds.
  companion.climate = companion.terrain = companion.population = companion.economy = companion.government =
      companion.sights = companion.sounds = companion.smells = database::Value<std::string>();
  return companion;
}

}  // namespace tellwick::locations
