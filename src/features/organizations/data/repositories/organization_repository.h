#pragma once

// The gateway between organization records and the organizations table.
// Creating, saving and deleting an organization keeps its binder twin in
// step, each in one transaction. Database failures reach the caller unchanged.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/organizations/domain/entities/organization_entity.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick {
class WorldbuildingSyncService;
}
namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::organizations {

class OrganizationRepository {
 public:
  using DatabaseError = database::DatabaseError;

  virtual ~OrganizationRepository() = default;

  virtual Result<std::optional<OrganizationEntity>, DatabaseError> getOrganization(const std::string& id) = 0;
  // By name (byte order).
  virtual Result<std::vector<OrganizationEntity>, DatabaseError> getOrganizations(const std::string& projectId) = 0;
  // The organization mirroring that document; rows duplicated by sync give the first by creation.
  virtual Result<std::optional<OrganizationEntity>, DatabaseError> getOrganizationByDocumentId(
      const std::string& documentId) = 0;
  // At once and after every committed change of the table.
  virtual Stream<std::vector<OrganizationEntity>> watchOrganizations(const std::string& projectId) = 0;
  virtual Stream<std::optional<OrganizationEntity>> watchOrganization(const std::string& id) = 0;
  // The row, its twin and the link together; the stored record with its twin's id.
  virtual Result<OrganizationEntity, DatabaseError> createOrganization(const OrganizationEntity& organization) = 0;
  // Every field stamped now, and the twin retitled. A record without a
  // document id keeps the row's link.
  virtual Result<void, DatabaseError> updateOrganization(const OrganizationEntity& organization) = 0;
  // The row and its twin.
  virtual Result<void, DatabaseError> deleteOrganization(const std::string& id) = 0;
};

class OrganizationRepositoryImpl final : public OrganizationRepository {
 public:
  // Without a sync service it makes its own over the same database.
  explicit OrganizationRepositoryImpl(database::AppDatabase& db, std::shared_ptr<WorldbuildingSyncService> sync = {});

  Result<std::optional<OrganizationEntity>, DatabaseError> getOrganization(const std::string& id) override;
  Result<std::vector<OrganizationEntity>, DatabaseError> getOrganizations(const std::string& projectId) override;
  Result<std::optional<OrganizationEntity>, DatabaseError> getOrganizationByDocumentId(
      const std::string& documentId) override;
  Stream<std::vector<OrganizationEntity>> watchOrganizations(const std::string& projectId) override;
  Stream<std::optional<OrganizationEntity>> watchOrganization(const std::string& id) override;
  Result<OrganizationEntity, DatabaseError> createOrganization(const OrganizationEntity& organization) override;
  Result<void, DatabaseError> updateOrganization(const OrganizationEntity& organization) override;
  Result<void, DatabaseError> deleteOrganization(const std::string& id) override;

 private:
  database::AppDatabase* db_;
  std::shared_ptr<WorldbuildingSyncService> sync_;
};

}  // namespace tellwick::organizations
