#include "features/organizations/data/repositories/organization_repository.h"

#include "core/database/app_database.h"
#include "core/database/tables/organizations_table.h"

namespace tellwick::organizations {

OrganizationRepositoryImpl::OrganizationRepositoryImpl(database::AppDatabase& db) : db_(&db) {}

Result<std::vector<OrganizationEntity>, OrganizationRepository::DatabaseError> OrganizationRepositoryImpl::getOrganizations(
    const std::string& projectId) {
  auto rows = db_->organizations().select(
      database::Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "name ASC"});
  if (!rows) return fail(rows.error());
  std::vector<OrganizationEntity> out;
  out.reserve(rows.value().size());
  for (const auto& row : rows.value()) out.push_back(OrganizationEntity::fromRow(row));
  return out;
}

}  // namespace tellwick::organizations
