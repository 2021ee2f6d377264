#include "features/organizations/data/repositories/organization_repository.h"

#include "core/database/app_database.h"
#include "core/database/operations/project_rows_by_name.h"
#include "core/database/tables/organizations_table.h"

namespace tellwick::organizations {

OrganizationRepositoryImpl::OrganizationRepositoryImpl(database::AppDatabase& db) : db_(&db) {}

Result<std::vector<OrganizationEntity>, OrganizationRepository::DatabaseError> OrganizationRepositoryImpl::getOrganizations(
    const std::string& projectId) {
  return database::projectRowsByName<OrganizationEntity>(db_->organizations(), projectId);
}

}  // namespace tellwick::organizations
