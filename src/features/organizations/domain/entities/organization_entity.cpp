#include "features/organizations/domain/entities/organization_entity.h"

#include "core/database/tables/organizations_table.h"

namespace tellwick::organizations {

OrganizationEntity OrganizationEntity::fromRow(const database::OrganizationRow& row) {
  return OrganizationEntity{.id = row.id, .projectId = row.projectId, .name = row.name};
}

}  // namespace tellwick::organizations
