/*
 * Reads locations and organizations straight from their tables and reduces the rows to small
 * entities. The list reads filter by project, while the single reads ask for at most one row and
 * give an empty optional when nothing matches. A query error goes back to the caller in every
 * case. Both repositories keep just a pointer to the database, which must outlive them.
 */
#include "features/characters/data/repositories/world_place_repositories.h"

#include "core/database/app_database.h"
#include "core/database/tables/locations_table.h"
#include "core/database/tables/organizations_table.h"

namespace tellwick::characters {

namespace {

// The three organization reads share this conversion, so a field added here appears in the list
// and in both single lookups.
OrganizationEntity worldPlaceOrganization(const database::OrganizationRow& row) {
  return OrganizationEntity{.id = row.id, .projectId = row.projectId, .name = row.name, .documentId = row.documentId};
}

}  // namespace

LocationRepository::LocationRepository(database::AppDatabase& db) : db_(&db) {}

Result<std::vector<LocationEntity>, LocationRepository::DatabaseError> LocationRepository::getLocations(
    const std::string& projectId) {
  // Creation time and then id settle equal names, so two places called "Harbor" keep the same
  // order from one read to the next.
  auto rows = db_->locations().select(
      database::Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "name ASC, created_at ASC, id ASC"});
  if (!rows) return fail(rows.error());
  std::vector<LocationEntity> out;
  out.reserve(rows.value().size());
  for (const auto& row : rows.value()) out.push_back({.id = row.id, .projectId = row.projectId, .name = row.name});
  return out;
}

OrganizationRepository::OrganizationRepository(database::AppDatabase& db) : db_(&db) {}

Result<std::vector<OrganizationEntity>, OrganizationRepository::DatabaseError> OrganizationRepository::getOrganizations(
    const std::string& projectId) {
  auto rows = db_->organizations().select(
      database::Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "name ASC, created_at ASC, id ASC"});
  if (!rows) return fail(rows.error());
  std::vector<OrganizationEntity> out;
  out.reserve(rows.value().size());
  for (const auto& row : rows.value()) out.push_back(worldPlaceOrganization(row));
  return out;
}

Result<std::optional<OrganizationEntity>, OrganizationRepository::DatabaseError>
OrganizationRepository::getOrganizationByDocumentId(const std::string& documentId) {
  // Several rows may carry the same document id. With one created at 10:00 and another at 11:00,
  // the ascending order and the limit of 1 give the 10:00 row, and id decides between equal times.
  auto rows = db_->organizations().select(database::Query{
      .where = "document_id = ?", .args = {documentId}, .orderBy = "created_at ASC, id ASC", .limit = 1});
  if (!rows) return fail(rows.error());
  // Finding nothing is a normal answer. This check also has to come before front(), which needs a
  // row.
  if (rows.value().empty()) return std::optional<OrganizationEntity>();
  return std::optional<OrganizationEntity>(worldPlaceOrganization(rows.value().front()));
}

Result<std::optional<LocationEntity>, LocationRepository::DatabaseError> LocationRepository::getLocationById(
    const std::string& id) {
  auto rows = db_->locations().select(
      database::Query{.where = "id = ?", .args = {id}, .orderBy = "created_at ASC, id ASC", .limit = 1});
  if (!rows) return fail(rows.error());
  if (rows.value().empty()) return std::optional<LocationEntity>();
  const auto& row = rows.value().front();
  return std::optional<LocationEntity>(LocationEntity{.id = row.id, .projectId = row.projectId, .name = row.name});
}

Result<std::optional<OrganizationEntity>, OrganizationRepository::DatabaseError>
OrganizationRepository::getOrganizationById(const std::string& id) {
  auto rows = db_->organizations().select(
      database::Query{.where = "id = ?", .args = {id}, .orderBy = "created_at ASC, id ASC", .limit = 1});
  if (!rows) return fail(rows.error());
  if (rows.value().empty()) return std::optional<OrganizationEntity>();
  return std::optional<OrganizationEntity>(worldPlaceOrganization(rows.value().front()));
}

}  // namespace tellwick::characters
