#pragma once

// Reads a project's organizations. Failures reach the caller.

#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/organizations/domain/entities/organization_entity.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::organizations {

class OrganizationRepository {
 public:
  using DatabaseError = database::DatabaseError;

  virtual ~OrganizationRepository() = default;

  // By name.
  virtual Result<std::vector<OrganizationEntity>, DatabaseError> getOrganizations(const std::string& projectId) = 0;
};

class OrganizationRepositoryImpl : public OrganizationRepository {
 public:
  explicit OrganizationRepositoryImpl(database::AppDatabase& db);

  Result<std::vector<OrganizationEntity>, DatabaseError> getOrganizations(const std::string& projectId) override;

 private:
  database::AppDatabase* db_;
};

}  // namespace tellwick::organizations
