/*
 * Reads and writes organization rows for the rest of the program, turning each row into an entity
 * through OrganizationModel on the way out and each entity into a companion on the way in. Reads
 * go through the lenient selects, either once or as a watched stream mapped by the same helpers.
 * The three writes each open a transaction on db_ and call the sync service inside it, so a
 * failure on either side is returned from the lambda and neither half is meant to stand alone.
 */
#include "features/organizations/data/repositories/organization_repository.h"

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/lenient_rows.h"
#include "core/database/operations/stream_transform.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "features/organizations/data/models/organization_model.h"

namespace tellwick::organizations {

namespace {

using database::DatabaseError;
using database::OrganizationRow;
using database::Query;

// Equal names fall back to creation time and then id, so two organizations with the same name keep
// the same order from one read to the next.
constexpr const char* kByName = "name ASC, created_at ASC, id ASC";

std::vector<OrganizationEntity> entitiesOf(const std::vector<OrganizationRow>& rows) {
  std::vector<OrganizationEntity> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(OrganizationModel::fromRow(row).toEntity());
  return out;
}

// No row is a normal outcome and gives nullopt; a failed query is reported apart from it, by the
// callers.
std::optional<OrganizationEntity> firstOf(const std::vector<OrganizationRow>& rows) {
  if (rows.empty()) return std::nullopt;
  return OrganizationModel::fromRow(rows.front()).toEntity();
}

// The column goes into the SQL text as it stands, so pass only a fixed column name: "document_id"
// gives "document_id = ?". The value is bound as an argument.
Result<std::optional<OrganizationEntity>, DatabaseError> oneBy(database::AppDatabase& db, const char* column,
                                                               const std::string& value) {
  // Sync can duplicate a link; the first by (createdAt, id) is taken.
  auto rows = database::selectLeniently(
      db.organizations(),
      Query{.where = std::string(column) + " = ?", .args = {value}, .orderBy = "created_at ASC, id ASC", .limit = 1});
  if (!rows) return fail(rows.error());
  return firstOf(rows.value());
}

}  // namespace

// The database is held by pointer and must outlive the repository. A service handed in should work
// on that same database, because its writes are expected to fall inside transactions opened on
// db_.
OrganizationRepositoryImpl::OrganizationRepositoryImpl(database::AppDatabase& db,
                                                       std::shared_ptr<WorldbuildingSyncService> sync)
    : db_(&db), sync_(sync ? std::move(sync) : std::make_shared<WorldbuildingSyncService>(db)) {}

Result<std::optional<OrganizationEntity>, DatabaseError> OrganizationRepositoryImpl::getOrganization(
    const std::string& id) {
  return oneBy(*db_, "id", id);
}

Result<std::vector<OrganizationEntity>, DatabaseError> OrganizationRepositoryImpl::getOrganizations(
    const std::string& projectId) {
  auto rows = database::selectLeniently(db_->organizations(),
                                       Query{.where = "project_id = ?", .args = {projectId}, .orderBy = kByName});
  if (!rows) return fail(rows.error());
  return entitiesOf(rows.value());
}

Result<std::optional<OrganizationEntity>, DatabaseError> OrganizationRepositoryImpl::getOrganizationByDocumentId(
    const std::string& documentId) {
  return oneBy(*db_, "document_id", documentId);
}

Stream<std::vector<OrganizationEntity>> OrganizationRepositoryImpl::watchOrganizations(const std::string& projectId) {
  return database::mapStream<std::vector<OrganizationRow>, std::vector<OrganizationEntity>>(
      database::watchLeniently(db_->organizations(),
                               Query{.where = "project_id = ?", .args = {projectId}, .orderBy = kByName}),
      entitiesOf);
}

Stream<std::optional<OrganizationEntity>> OrganizationRepositoryImpl::watchOrganization(const std::string& id) {
  return database::mapStream<std::vector<OrganizationRow>, std::optional<OrganizationEntity>>(
      database::watchLeniently(db_->organizations(),
                               Query{.where = "id = ?", .args = {id}, .orderBy = "created_at ASC, id ASC", .limit = 1}),
      firstOf);
}

Result<OrganizationEntity, DatabaseError> OrganizationRepositoryImpl::createOrganization(
    const OrganizationEntity& organization) {
  // The transaction body returns no value, so the twin's id leaves it through this variable, which
  // is read only once the transaction has succeeded.
  std::string documentId;
  auto stored = database::runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    auto inserted = db_->organizations().insert(OrganizationModel::fromEntity(organization).toCompanion());
    if (!inserted) return fail(inserted.error());
    auto twin = sync_->ensureBinderDocForOrganization(organization.id, organization.documentId, organization.name,
                                                      organization.projectId);
    if (!twin) return fail(twin.error());
    documentId = twin.value();
    return {};
  });
  if (!stored) return fail(stored.error());
  // The id is wrapped in an inner optional because the outer one only says that the field was
  // given.
  return organization.copyWith({.documentId = std::optional<std::string>(documentId)});
}

Result<void, DatabaseError> OrganizationRepositoryImpl::updateOrganization(const OrganizationEntity& organization) {
  // Stamped once on a copy, so the row and the twin are written from the same record and the
  // caller's object stays as it was.
  const OrganizationEntity stamped = organization.copyWith({.updatedAt = DateTime::now()});
  auto companion = OrganizationModel::fromEntity(stamped).toCompanion();
  // toCompanion fills every column, so a missing id would overwrite the link; an absent value
  // leaves that column out of the update.
  if (!stamped.documentId) companion.documentId = database::Value<std::string>::absent();
  return database::runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    auto updated = db_->organizations().update(companion, database::Where{"id = ?", {stamped.id}});
    if (!updated) return fail(updated.error());
    return sync_->syncCharacterNameToDoc(stamped.documentId, stamped.name, stamped.projectId,
                                         WorldbuildingKind::organization);
  });
}

Result<void, DatabaseError> OrganizationRepositoryImpl::deleteOrganization(const std::string& id) {
  return database::runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    // Read before deleting, since the document and project ids needed for the twin are gone once
    // the row is.
    auto found = getOrganization(id);
    if (!found) return fail(found.error());
    auto deleted = db_->organizations().deleteWhere(database::Where{"id = ?", {id}});
    if (!deleted) return fail(deleted.error());
    // An unknown id counts as success: there was no row, so there is no twin to remove.
    if (!found.value()) return {};
    return sync_->deleteBinderDocForEntity(found.value()->documentId, found.value()->projectId,
                                           WorldbuildingKind::organization);
  });
}

}  // namespace tellwick::organizations
