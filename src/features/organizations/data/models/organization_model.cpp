#include "features/organizations/data/models/organization_model.h"

#include <nlohmann/json.hpp>

#include "platform/json/stored_json.h"

namespace tellwick::organizations {

namespace {

std::vector<std::string> listOf(const std::string& text) { return storedTextList(text, StoredDecode::once); }

}  // namespace

OrganizationModel OrganizationModel::fromEntity(const OrganizationEntity& e) {
  database::OrganizationRow r;
  r.id = e.id;
  r.projectId = e.projectId;
  r.documentId = e.documentId;
  r.name = e.name;
  r.fullName = e.fullName;
  r.aliases = compactJsonList(e.aliases);
  r.type = organizationTypeName(e.type);
  r.avatarPath = e.avatarPath;
  r.parentOrganizationId = e.parentOrganizationId;
  r.motto = e.motto;
  r.foundingDate = e.foundingDate;
  r.dissolutionDate = e.dissolutionDate;
  r.description = e.description;
  r.publicAgenda = e.publicAgenda;
  r.hierarchy = e.hierarchy;
  r.titlesAndRoles = e.titlesAndRoles;
  r.membership = e.membership;
  r.resources = e.resources;
  r.history = e.history;
  r.culture = e.culture;
  r.philosophy = e.philosophy;
  r.secrets = e.secrets;
  r.leaderIds = compactJsonList(e.leaderIds);
  r.memberIds = compactJsonList(e.memberIds);
  r.headquarterIds = compactJsonList(e.headquarterIds);
  r.territoryIds = compactJsonList(e.territoryIds);
  r.alliedOrganizationIds = compactJsonList(e.alliedOrganizationIds);
  r.rivalOrganizationIds = compactJsonList(e.rivalOrganizationIds);
  r.customFields = compactJson(e.customFields.is_object() ? e.customFields : Json::object());
  r.tags = compactJsonList(e.tags);
  r.notes = e.notes;
  r.createdAt = e.createdAt.toUtc();
  r.updatedAt = e.updatedAt.toUtc();
  return OrganizationModel{std::move(r)};
}

OrganizationEntity OrganizationModel::toEntity() const {
  const auto& r = values;
  OrganizationEntity e;
  e.id = r.id;
  e.projectId = r.projectId;
  e.documentId = r.documentId;
  e.name = r.name;
  e.fullName = r.fullName;
  e.aliases = listOf(r.aliases);
  e.type = organizationTypeFromName(r.type);
  e.avatarPath = r.avatarPath;
  e.parentOrganizationId = r.parentOrganizationId;
  e.motto = r.motto;
  e.foundingDate = r.foundingDate;
  e.dissolutionDate = r.dissolutionDate;
  e.description = r.description;
  e.publicAgenda = r.publicAgenda;
  e.hierarchy = r.hierarchy;
  e.titlesAndRoles = r.titlesAndRoles;
  e.membership = r.membership;
  e.resources = r.resources;
  e.history = r.history;
  e.culture = r.culture;
  e.philosophy = r.philosophy;
  e.secrets = r.secrets;
  e.leaderIds = listOf(r.leaderIds);
  e.memberIds = listOf(r.memberIds);
  e.headquarterIds = listOf(r.headquarterIds);
  e.territoryIds = listOf(r.territoryIds);
  e.alliedOrganizationIds = listOf(r.alliedOrganizationIds);
  e.rivalOrganizationIds = listOf(r.rivalOrganizationIds);
  e.customFields = storedObject(r.customFields, StoredDecode::twice);
  e.tags = listOf(r.tags);
  e.notes = r.notes;
  e.createdAt = r.createdAt.toLocal();
  e.updatedAt = r.updatedAt.toLocal();
  return e;
}

database::OrganizationsCompanion OrganizationModel::toCompanion() const {
  const auto& r = values;
  database::OrganizationsCompanion c;
  c.id = r.id;
  c.projectId = r.projectId;
  c.documentId = r.documentId;
  c.name = r.name;
  c.fullName = r.fullName;
  c.aliases = r.aliases;
  c.type = r.type;
  c.avatarPath = r.avatarPath;
  c.parentOrganizationId = r.parentOrganizationId;
  c.motto = r.motto;
  c.foundingDate = r.foundingDate;
  c.dissolutionDate = r.dissolutionDate;
  c.description = r.description;
  c.publicAgenda = r.publicAgenda;
  c.hierarchy = r.hierarchy;
  c.titlesAndRoles = r.titlesAndRoles;
  c.membership = r.membership;
  c.resources = r.resources;
  c.history = r.history;
  c.culture = r.culture;
  c.philosophy = r.philosophy;
  c.secrets = r.secrets;
  c.leaderIds = r.leaderIds;
  c.memberIds = r.memberIds;
  c.headquarterIds = r.headquarterIds;
  c.territoryIds = r.territoryIds;
  c.alliedOrganizationIds = r.alliedOrganizationIds;
  c.rivalOrganizationIds = r.rivalOrganizationIds;
  c.customFields = r.customFields;
  c.tags = r.tags;
  c.notes = r.notes;
  c.createdAt = r.createdAt;
  c.updatedAt = r.updatedAt;
  return c;
}

}  // namespace tellwick::organizations
