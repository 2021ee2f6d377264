#include "core/sync/worldbuilding_sync_service.h"

#include <QString>
#include <QUuid>

#include "core/database/app_database.h"
#include "core/database/tables/characters_table.h"
#include "core/database/tables/locations_table.h"
#include "core/database/tables/organizations_table.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"

namespace tellwick {

namespace {

using database::DatabaseError;
using Outcome = Result<void, DatabaseError>;

std::string newWorldbuildingId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// The id of the entity linked to the document. Sync can duplicate a link;
// the first by (createdAt, id) is taken and the duplicate logged.
Result<std::optional<std::string>, DatabaseError> linkedEntityId(database::AppDatabase& db, const char* table,
                                                                 const std::string& documentId) {
  const std::string sqlText =
      std::string("SELECT id FROM ") + table + " WHERE document_id = ? ORDER BY created_at ASC, id ASC LIMIT 2";
  auto rows = db.connection().select(sqlText, {documentId});
  if (!rows) return fail(DatabaseError(rows.error()));
  if (rows.value().empty() || rows.value().front().at(0).isNull()) return std::optional<std::string>();
  if (rows.value().size() > 1) {
    logDebug(QStringLiteral("WorldbuildingSyncService"),
             QStringLiteral("more than one %1 row links document %2; using the first")
                 .arg(QString::fromUtf8(table), QString::fromStdString(documentId)));
  }
  return std::optional<std::string>(rows.value().front().at(0).asText());
}

template <class Companion, class Table>
Outcome insertEntity(Table& table, Companion companion) {
  auto inserted = table.insert(companion);
  if (!inserted) return fail(inserted.error());
  return {};
}

template <class Companion, class Table>
Outcome renameEntity(database::AppDatabase& db, Table& table, const char* sqlTable, const std::string& documentId,
                     const std::string& name) {
  auto id = linkedEntityId(db, sqlTable, documentId);
  if (!id) return fail(id.error());
  if (!id.value()) return {};
  Companion c;
  c.name = name;
  c.updatedAt = DateTime::nowUtc();
  auto updated = table.update(c, database::Where{"id = ?", {*id.value()}});
  if (!updated) return fail(updated.error());
  return {};
}

}  // namespace

Outcome WorldbuildingSyncService::ensureCharacterForDoc(const std::string& documentId, const std::string& projectId,
                                                        const std::string& name) {
  auto existing = linkedEntityId(*db_, "characters", documentId);
  if (!existing) return fail(existing.error());
  if (existing.value()) return {};
  const DateTime now = DateTime::nowUtc();
  database::CharactersCompanion c;
  c.id = newWorldbuildingId();
  c.projectId = projectId;
  c.documentId = documentId;
  c.name = name;
  c.aliases = std::string("[]");
  c.role = std::string("supporting");
  c.personalityTraits = std::string("[]");
  c.catchphrases = std::string("[]");
  c.customFields = std::string("{}");
  c.tags = std::string("[]");
  c.createdAt = now;
  c.updatedAt = now;
  return insertEntity(db_->characters(), c);
}

Outcome WorldbuildingSyncService::ensureLocationForDoc(const std::string& documentId, const std::string& projectId,
                                                       const std::string& name) {
  auto existing = linkedEntityId(*db_, "locations", documentId);
  if (!existing) return fail(existing.error());
  if (existing.value()) return {};
  const DateTime now = DateTime::nowUtc();
  database::LocationsCompanion c;
  c.id = newWorldbuildingId();
  c.projectId = projectId;
  c.documentId = documentId;
  c.name = name;
  c.type = std::string("other");
  c.imagePaths = std::string("[]");
  c.connectedLocationIds = std::string("[]");
  c.sceneIds = std::string("[]");
  c.characterIds = std::string("[]");
  c.customFields = std::string("{}");
  c.tags = std::string("[]");
  c.createdAt = now;
  c.updatedAt = now;
  return insertEntity(db_->locations(), c);
}

Outcome WorldbuildingSyncService::ensureOrganizationForDoc(const std::string& documentId,
                                                           const std::string& projectId, const std::string& name) {
  auto existing = linkedEntityId(*db_, "organizations", documentId);
  if (!existing) return fail(existing.error());
  if (existing.value()) return {};
  const DateTime now = DateTime::nowUtc();
  database::OrganizationsCompanion c;
  c.id = newWorldbuildingId();
  c.projectId = projectId;
  c.documentId = documentId;
  c.name = name;
  c.aliases = std::string("[]");
  c.type = std::string("other");
  c.leaderIds = std::string("[]");
  c.memberIds = std::string("[]");
  c.headquarterIds = std::string("[]");
  c.territoryIds = std::string("[]");
  c.alliedOrganizationIds = std::string("[]");
  c.rivalOrganizationIds = std::string("[]");
  c.customFields = std::string("{}");
  c.tags = std::string("[]");
  c.createdAt = now;
  c.updatedAt = now;
  return insertEntity(db_->organizations(), c);
}

Outcome WorldbuildingSyncService::syncDocNameToCharacter(const std::string& documentId, const std::string& name) {
  return renameEntity<database::CharactersCompanion>(*db_, db_->characters(), "characters", documentId, name);
}

Outcome WorldbuildingSyncService::syncDocNameToLocation(const std::string& documentId, const std::string& name) {
  return renameEntity<database::LocationsCompanion>(*db_, db_->locations(), "locations", documentId, name);
}

Outcome WorldbuildingSyncService::syncDocNameToOrganization(const std::string& documentId, const std::string& name) {
  return renameEntity<database::OrganizationsCompanion>(*db_, db_->organizations(), "organizations", documentId,
                                                        name);
}

}  // namespace tellwick
