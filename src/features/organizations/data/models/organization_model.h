#pragma once

// An organization as its row keeps it: lists and the custom fields as JSON
// texts, the type as its stored name.

#include "core/database/tables/organizations_table.h"
#include "features/organizations/domain/entities/organization_entity.h"

namespace tellwick::organizations {

struct OrganizationModel {
  database::OrganizationRow values;

  static OrganizationModel fromEntity(const OrganizationEntity& entity);
  static OrganizationModel fromRow(const database::OrganizationRow& row) { return OrganizationModel{row}; }
  // Lists are decoded once (a list written twice over reads as none), the
  // custom fields twice; anything unreadable gives the empty list or map, an
  // unknown type other.
  OrganizationEntity toEntity() const;
  // Every column present.
  database::OrganizationsCompanion toCompanion() const;
};

}  // namespace tellwick::organizations
