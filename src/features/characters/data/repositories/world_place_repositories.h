#pragma once

// Reads a project's locations and organizations. Failures reach the caller.

#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/characters/domain/entities/world_place_entities.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::characters {

class LocationRepository {
 public:
  using DatabaseError = database::DatabaseError;

  explicit LocationRepository(database::AppDatabase& db);

  // By name.
  Result<std::vector<LocationEntity>, DatabaseError> getLocations(const std::string& projectId);
  Result<std::optional<LocationEntity>, DatabaseError> getLocationById(const std::string& id);

 private:
  database::AppDatabase* db_;
};

class OrganizationRepository {
 public:
  using DatabaseError = database::DatabaseError;

  explicit OrganizationRepository(database::AppDatabase& db);

  // By name.
  Result<std::vector<OrganizationEntity>, DatabaseError> getOrganizations(const std::string& projectId);
  Result<std::optional<OrganizationEntity>, DatabaseError> getOrganizationById(const std::string& id);
  // The organization mirroring that document; rows duplicated by sync give the first by creation.
  Result<std::optional<OrganizationEntity>, DatabaseError> getOrganizationByDocumentId(const std::string& documentId);

 private:
  database::AppDatabase* db_;
};

}  // namespace tellwick::characters
