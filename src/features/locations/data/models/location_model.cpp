#include "features/locations/data/models/location_model.h"

#include <nlohmann/json.hpp>

#include "platform/json/stored_json.h"

namespace tellwick::locations {

namespace {

std::vector<std::string> listOf(const std::string& text) { return storedTextList(text, StoredDecode::once); }

}  // namespace

LocationModel LocationModel::fromEntity(const LocationEntity& e) {
  database::LocationRow r;
  r.id = e.id;
  r.projectId = e.projectId;
  r.documentId = e.documentId;
  r.parentLocationId = e.parentLocationId;
  r.name = e.name;
  r.type = e.type;
  r.description = e.description;
  r.history = e.history;
  r.significance = e.significance;
  r.atmosphere = e.atmosphere;
  r.geography = e.geography;
  r.culture = e.culture;
  r.secrets = e.secrets;
  r.imagePaths = compactJsonList(e.imagePaths);
  r.primaryImagePath = e.primaryImagePath;
  r.connectedLocationIds = compactJsonList(e.connectedLocationIds);
  r.sceneIds = compactJsonList(e.sceneIds);
  r.characterIds = compactJsonList(e.characterIds);
  r.customFields = compactJson(e.customFields.is_object() ? e.customFields : Json::object());
  r.tags = compactJsonList(e.tags);
  r.notes = e.notes;
  r.createdAt = e.createdAt.toUtc();
  r.updatedAt = e.updatedAt.toUtc();
  return LocationModel{std::move(r)};
}

LocationEntity LocationModel::entityOf(const database::LocationRow& r) {
  LocationEntity e;
  e.id = r.id;
  e.projectId = r.projectId;
  e.documentId = r.documentId;
  e.parentLocationId = r.parentLocationId;
  e.name = r.name;
  e.type = r.type;
  e.description = r.description;
  e.history = r.history;
  e.significance = r.significance;
  e.atmosphere = r.atmosphere;
  e.geography = r.geography;
  e.culture = r.culture;
  e.secrets = r.secrets;
  e.imagePaths = listOf(r.imagePaths);
  e.primaryImagePath = r.primaryImagePath;
  e.connectedLocationIds = listOf(r.connectedLocationIds);
  e.sceneIds = listOf(r.sceneIds);
  e.characterIds = listOf(r.characterIds);
  e.customFields = storedTextObject(r.customFields, StoredDecode::twice);
  e.tags = listOf(r.tags);
  e.notes = r.notes;
  e.createdAt = r.createdAt.toLocal();
  e.updatedAt = r.updatedAt.toLocal();
  return e;
}

database::LocationsCompanion LocationModel::toCompanion() const {
  const auto& r = values;
  database::LocationsCompanion c;
  c.id = r.id;
  c.projectId = r.projectId;
  c.documentId = r.documentId;
  c.parentLocationId = r.parentLocationId;
  c.name = r.name;
  c.type = r.type;
  c.description = r.description;
  c.history = r.history;
  c.significance = r.significance;
  c.atmosphere = r.atmosphere;
  c.geography = r.geography;
  c.culture = r.culture;
  c.secrets = r.secrets;
  c.imagePaths = r.imagePaths;
  c.primaryImagePath = r.primaryImagePath;
  c.connectedLocationIds = r.connectedLocationIds;
  c.sceneIds = r.sceneIds;
  c.characterIds = r.characterIds;
  c.customFields = r.customFields;
  c.tags = r.tags;
  c.notes = r.notes;
  c.createdAt = r.createdAt;
  c.updatedAt = r.updatedAt;
  return c;
}

}  // namespace tellwick::locations
