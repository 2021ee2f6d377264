/*
 * Converts an organization between its domain entity and its database row. Both directions expand
 * one shared column list inside the worldbuilding helpers, and the type travels as its name.
 */
#include "features/organizations/data/models/organization_model.h"

#include <nlohmann/json.hpp>

#include "features/worldbuilding/domain/profile_columns.h"

namespace tellwick::organizations {

// X marks the single-value columns and L the list columns; each use passes the macros for its
// direction. A column added here is therefore copied both ways, while one left out is not copied
// by either lambda.
#define TELLWICK_ORGANIZATION_COLUMNS(X, L)                                                                   \
  X(fullName) X(avatarPath) X(parentOrganizationId) X(motto) X(foundingDate) X(dissolutionDate)            \
  X(description) X(publicAgenda) X(hierarchy) X(titlesAndRoles) X(membership) X(resources) X(history)   \
  X(culture) X(philosophy) X(secrets) L(aliases) L(leaderIds) L(memberIds) L(headquarterIds) L(territoryIds) \
  L(alliedOrganizationIds) L(rivalOrganizationIds)

OrganizationModel OrganizationModel::fromEntity(const OrganizationEntity& entity) {
  return OrganizationModel{worldbuilding::rowOf<database::OrganizationRow>(entity, [](const auto& record, auto& row) {
    TELLWICK_ORGANIZATION_COLUMNS(TELLWICK_COLUMN_FROM_RECORD, TELLWICK_LIST_FROM_RECORD)
    row.type = organizationTypeName(record.type);
  })};
}

// Mirrors fromEntity with the same column list. The type stays outside that list because it needs
// converting from its stored name.
OrganizationEntity OrganizationModel::toEntity() const {
  using RowRef = const database::OrganizationRow&;
  static constexpr worldbuilding::StoredRules rules{StoredDecode::once, false};
  return worldbuilding::recordOf<OrganizationEntity>(values, rules, [](RowRef row, auto& record) {
    TELLWICK_ORGANIZATION_COLUMNS(TELLWICK_COLUMN_TO_RECORD, TELLWICK_LIST_TO_RECORD)
    record.type = organizationTypeFromName(row.type);
  });
}

database::OrganizationsCompanion OrganizationModel::toCompanion() const { return values.toCompanion(); }

}  // namespace tellwick::organizations
