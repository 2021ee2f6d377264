#pragma once

// A location as its row keeps it: lists and the custom fields as JSON
// texts. The row's climate, terrain, population, economy, government,
// sights, sounds and smells are no part of the record: reading ignores them
// and the companion leaves them out, so they keep what the row holds.

#include "core/database/tables/locations_table.h"
#include "features/locations/domain/entities/location_entity.h"

namespace tellwick::locations {

struct LocationModel {
  database::LocationRow values;

  static LocationModel fromEntity(const LocationEntity& entity);
  static LocationModel fromRow(const database::LocationRow& row) { return LocationModel{row}; }
  // Every list element and custom value as a text (3 gives "3"); the custom
  // fields are decoded twice when they hold a JSON string.
  LocationEntity toEntity() const { return entityOf(values); }
  // The entity of a stored row, read in one pass (no model copy of the row).
  static LocationEntity entityOf(const database::LocationRow& row);
  // The record's 23 columns present, the other eight absent.
  database::LocationsCompanion toCompanion() const;
};

}  // namespace tellwick::locations
