/*
 * Keeps a character, location or organization row in step with its twin, a binder document of the
 * matching type that the row's document_id points to. Starting from a document, the code inserts a
 * missing row or renames the linked one, finding it through linkedEntityId. Starting from a row,
 * it creates and links a missing document, or renames or deletes the existing one, after twinOf
 * has checked that the link leads to a fitting document. For a rename or a delete, having no
 * counterpart is a success with nothing to do; database errors go back to the caller as failed
 * results.
 */
#include "core/sync/worldbuilding_sync_service.h"

#include <QString>
#include <QUuid>

#include <algorithm>

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/location_operations.h"
#include "core/database/tables/characters_table.h"
#include "core/database/tables/documents_table.h"
#include "core/database/tables/locations_table.h"
#include "core/database/tables/organizations_table.h"
#include "platform/json/stored_json.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"

namespace tellwick {

namespace {

using database::DatabaseError;
using database::DocumentEntry;
using Outcome = Result<void, DatabaseError>;

struct KindTexts {
  // Matched exactly, case included, against root folder titles in resolveDefaultFolder. Once a
  // folder has another title, new twins go to the project's root instead.
  const char* folderTitle;
  // Written into new twins and compared again by twinOf, so changing one of these strings would
  // make documents already stored under the old one stop counting as twins.
  const char* documentType;
  const char* table;
};

KindTexts textsOf(WorldbuildingKind kind) {
  switch (kind) {
    case WorldbuildingKind::character:
      return {"Characters", "character", "characters"};
    case WorldbuildingKind::location:
      return {"Locations", "location", "locations"};
    case WorldbuildingKind::organization:
      return {"Organizations", "organization", "organizations"};
  }
  // Reached when kind matches none of the cases above. Running off the end of a function that
  // returns a value is undefined, so some value has to be returned here.
  return {"Characters", "character", "characters"};
}

// Counted in UTF-16 units, as QString::size() does, so a character outside the basic plane, such
// as most emoji, counts as two.
constexpr qsizetype kMaxTitleUnits = 255;

// document_id and nothing else, so the entity's updatedAt stays.
Outcome linkEntity(database::AppDatabase& db, WorldbuildingKind kind, const std::string& entityId,
                   const std::string& documentId) {
  const database::Where where{"id = ?", {entityId}};
  // The three update calls are on different table types but share this result, which needs a
  // starting value before the switch assigns it.
  Result<int, DatabaseError> linked = 0;
  switch (kind) {
    case WorldbuildingKind::character: {
      database::CharactersCompanion c;
      c.documentId = documentId;
      linked = db.characters().update(c, where);
      break;
    }
    case WorldbuildingKind::location: {
      database::LocationsCompanion c;
      c.documentId = documentId;
      linked = db.locations().update(c, where);
      break;
    }
    case WorldbuildingKind::organization: {
      database::OrganizationsCompanion c;
      c.documentId = documentId;
      linked = db.organizations().update(c, where);
      break;
    }
  }
  if (!linked) return fail(linked.error());
  return {};
}

// The plain 36-character form with hyphens, used for new entity rows and new documents alike.
std::string newWorldbuildingId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// The id of the entity linked to the document. Sync can duplicate a link;
// the first by (createdAt, id) is taken and the duplicate logged.
Result<std::optional<std::string>, DatabaseError> linkedEntityId(database::AppDatabase& db, const char* table,
                                                                 const std::string& documentId) {
  // A table name cannot be a bound parameter, so it is joined into the text; the callers here pass
  // fixed literals, and the document id is bound. Two rows are enough to tell a duplicate link
  // from a single one without reading the rest.
  const std::string sqlText =
      std::string("SELECT id FROM ") + table + " WHERE document_id = ? ORDER BY created_at ASC, id ASC LIMIT 2";
  auto rows = db.connection().select(sqlText, {documentId});
  if (!rows) return fail(DatabaseError(rows.error()));
  // No link is an ordinary answer, returned as an empty optional and kept apart from a failed
  // query.
  if (rows.value().empty() || rows.value().front().at(0).isNull()) return std::optional<std::string>();
  if (rows.value().size() > 1) {
    logDebug(QStringLiteral("WorldbuildingSyncService"),
             QStringLiteral("more than one %1 row links document %2; using the first")
                 .arg(QString::fromUtf8(table), QString::fromStdString(documentId)));
  }
  return std::optional<std::string>(rows.value().front().at(0).asText());
}

// Drops what the table's insert returns on success, so the callers can pass the result straight on
// as an Outcome.
template <class Companion, class Table>
Outcome insertEntity(Table& table, Companion companion) {
  auto inserted = table.insert(companion);
  if (!inserted) return fail(inserted.error());
  return {};
}

// Companion cannot be deduced from the arguments, so callers name it and let Table follow. `table`
// and `sqlTable` must mean the same table: the id is looked up through one and updated through the
// other.
template <class Companion, class Table>
Outcome renameEntity(database::AppDatabase& db, Table& table, const char* sqlTable, const std::string& documentId,
                     const std::string& name) {
  auto id = linkedEntityId(db, sqlTable, documentId);
  if (!id) return fail(id.error());
  if (!id.value()) return {};
  Companion c;
  c.name = name;
  // Unlike linking, a rename counts as an edit of the entity, so updatedAt moves.
  c.updatedAt = DateTime::nowUtc();
  auto updated = table.update(c, database::Where{"id = ?", {*id.value()}});
  if (!updated) return fail(updated.error());
  return {};
}

}  // namespace

// Can be called again for the same document: once a row links it, the call returns success and
// leaves that row's name, role and tags alone, whatever `name` and `seed` say.
Outcome WorldbuildingSyncService::ensureCharacterForDoc(const std::string& documentId, const std::string& projectId,
                                                        const std::string& name, const WorldbuildingSeed& seed) {
  auto existing = linkedEntityId(*db_, "characters", documentId);
  if (!existing) return fail(existing.error());
  if (existing.value()) return {};
  const DateTime now = DateTime::nowUtc();
  database::CharactersCompanion c;
  c.id = newWorldbuildingId();
  c.projectId = projectId;
  c.documentId = documentId;
  c.name = name;
  // List and map columns hold JSON text, so an empty one is "[]" or "{}" and not an empty string.
  c.aliases = std::string("[]");
  c.role = seed.role.value_or("supporting");
  c.personalityTraits = std::string("[]");
  c.catchphrases = std::string("[]");
  c.customFields = std::string("{}");
  c.tags = compactJsonList(seed.tags);
  c.createdAt = now;
  c.updatedAt = now;
  return insertEntity(db_->characters(), c);
}

// Follows the same steps as the character version, but inserts through LocationOperations instead
// of directly into the table.
Outcome WorldbuildingSyncService::ensureLocationForDoc(const std::string& documentId, const std::string& projectId,
                                                       const std::string& name, const WorldbuildingSeed& seed) {
  auto existing = linkedEntityId(*db_, "locations", documentId);
  if (!existing) return fail(existing.error());
  if (existing.value()) return {};
  const DateTime now = DateTime::nowUtc();
  database::LocationsCompanion c;
  c.id = newWorldbuildingId();
  c.projectId = projectId;
  c.documentId = documentId;
  c.name = name;
  // The default replaces an absent type only; an empty string in the seed is stored as it is.
  c.type = seed.type.value_or("other");
  c.imagePaths = std::string("[]");
  c.connectedLocationIds = std::string("[]");
  c.sceneIds = std::string("[]");
  c.characterIds = std::string("[]");
  c.customFields = std::string("{}");
  c.tags = compactJsonList(seed.tags);
  c.createdAt = now;
  c.updatedAt = now;
  auto inserted = database::LocationOperations(*db_).insertLocation(c);
  if (!inserted) return fail(inserted.error());
  return {};
}

Outcome WorldbuildingSyncService::ensureOrganizationForDoc(const std::string& documentId,
                                                           const std::string& projectId, const std::string& name,
                                                           const WorldbuildingSeed& seed) {
  auto existing = linkedEntityId(*db_, "organizations", documentId);
  if (!existing) return fail(existing.error());
  if (existing.value()) return {};
  // Read once, so a new row has equal createdAt and updatedAt.
  const DateTime now = DateTime::nowUtc();
  database::OrganizationsCompanion c;
  c.id = newWorldbuildingId();
  c.projectId = projectId;
  c.documentId = documentId;
  c.name = name;
  c.aliases = std::string("[]");
  c.type = seed.type.value_or("other");
  c.leaderIds = std::string("[]");
  c.memberIds = std::string("[]");
  c.headquarterIds = std::string("[]");
  c.territoryIds = std::string("[]");
  c.alliedOrganizationIds = std::string("[]");
  c.rivalOrganizationIds = std::string("[]");
  c.customFields = std::string("{}");
  c.tags = compactJsonList(seed.tags);
  c.createdAt = now;
  c.updatedAt = now;
  return insertEntity(db_->organizations(), c);
}

// The name is stored as given, without the shortening that twinTitle applies in the other
// direction. When several characters link the document, the one linkedEntityId picks is renamed
// and the others keep their names.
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

// Turns an entity's name into a document title of at most kMaxTitleUnits units that is not blank.
// Used both on creation and on rename, so the two give the same title for the same name.
std::string WorldbuildingSyncService::twinTitle(const std::string& name) {
  QString title = QString::fromStdString(name);
  if (title.size() > kMaxTitleUnits) {
    qsizetype cut = kMaxTitleUnits;
    // A cut must not split a surrogate pair. If units 254 and 255 form one emoji, unit 254 is a
    // high surrogate, so the cut moves from 255 to 254 and the whole emoji goes, not half of it.
    if (title.at(cut - 1).isHighSurrogate()) --cut;
    title.truncate(cut);
  }
  // Trimming serves this test only; a title with other text keeps its outer spaces. The test
  // follows the cut, so 255 spaces followed by letters also become "Untitled".
  if (title.trimmed().isEmpty()) return "Untitled";
  return title.toStdString();
}

// `documentId` is the link the row holds now, if any. The result is the id of the document that is
// linked afterwards, whether found or newly made.
Result<std::string, DatabaseError> WorldbuildingSyncService::ensureBinderDocForCharacter(
    const std::string& characterId, const std::optional<std::string>& documentId, const std::string& name,
    const std::string& projectId) {
  return ensureBinderDoc(WorldbuildingKind::character, characterId, documentId, name, projectId);
}

Result<std::string, DatabaseError> WorldbuildingSyncService::ensureBinderDocForLocation(
    const std::string& locationId, const std::optional<std::string>& documentId, const std::string& name,
    const std::string& projectId) {
  return ensureBinderDoc(WorldbuildingKind::location, locationId, documentId, name, projectId);
}

Result<std::string, DatabaseError> WorldbuildingSyncService::ensureBinderDocForOrganization(
    const std::string& organizationId, const std::optional<std::string>& documentId, const std::string& name,
    const std::string& projectId) {
  return ensureBinderDoc(WorldbuildingKind::organization, organizationId, documentId, name, projectId);
}

// Returns the existing twin unchanged, without refreshing its title. If the link is absent, or
// twinOf rejects it, a new document is made and the entity's document_id is overwritten with its
// id.
Result<std::string, DatabaseError> WorldbuildingSyncService::ensureBinderDoc(
    WorldbuildingKind kind, const std::string& entityId, const std::optional<std::string>& documentId,
    const std::string& name, const std::string& projectId) {
  auto twin = twinOf(documentId, projectId, kind, entityId);
  if (!twin) return fail(twin.error());
  if (twin.value()) return twin.value()->id;

  const KindTexts texts = textsOf(kind);
  const std::string newId = newWorldbuildingId();
  const DateTime now = DateTime::nowUtc();
  // Read before the transaction: only the insert and the link are atomic.
  auto folder = resolveDefaultFolder(projectId, texts.folderTitle);
  if (!folder) return fail(folder.error());
  auto sortOrder = nextSortOrder(projectId, folder.value());
  if (!sortOrder) return fail(sortOrder.error());
  // A twin at the root has depth 0; inside a folder it is one deeper than the folder, so a folder
  // at depth 0 gives 1.
  std::int64_t depth = 0;
  if (folder.value()) {
    auto folderDepth = parentDepth(*folder.value());
    if (!folderDepth) return fail(folderDepth.error());
    depth = folderDepth.value() + 1;
  }

  database::DocumentsTableCompanion doc;
  doc.id = newId;
  doc.projectId = projectId;
  // Empty when no default folder was found, which places the twin at the project's root.
  doc.parentId = folder.value();
  doc.title = twinTitle(name);
  doc.content = std::string();
  doc.documentType = std::string(texts.documentType);
  doc.sortOrder = sortOrder.value();
  doc.depth = depth;
  doc.isExpanded = true;
  doc.isFolder = false;
  doc.includeInCompile = false;
  doc.status = std::string("draft");
  doc.wordCount = std::int64_t{0};
  doc.characterCount = std::int64_t{0};
  doc.createdAt = now;
  doc.updatedAt = now;
  // The document is inserted first, so the link written next names a row that exists. Doing both
  // in one transaction keeps a failed link from leaving behind a document that no entity points
  // to.
  auto stored = database::runInTransaction(*db_, [&]() -> Outcome {
    if (auto inserted = database::DocumentOperations(*db_).insertDocument(doc); !inserted) return inserted;
    return linkEntity(*db_, kind, entityId, newId);
  });
  if (!stored) return fail(stored.error());
  return newId;
}

// Serves whichever kind is passed, not just characters. It renames an existing twin but does not
// create a missing one; that is left to ensureBinderDoc.
Outcome WorldbuildingSyncService::syncCharacterNameToDoc(const std::optional<std::string>& documentId,
                                                         const std::string& name, const std::string& projectId,
                                                         WorldbuildingKind kind) {
  auto twin = twinOf(documentId, projectId, kind, {});
  if (!twin) return fail(twin.error());
  if (!twin.value()) return {};
  database::DocumentsTableCompanion c;
  c.title = twinTitle(name);
  c.updatedAt = DateTime::nowUtc();
  auto updated = database::DocumentOperations(*db_).updateDocument(twin.value()->id, c);
  if (!updated) return fail(updated.error());
  return {};
}

// The twinOf check matters most here: a link that leads to a folder, another project or another
// type of document deletes nothing. The entity's own row is not touched.
Outcome WorldbuildingSyncService::deleteBinderDocForEntity(const std::optional<std::string>& documentId,
                                                           const std::string& projectId, WorldbuildingKind kind) {
  auto twin = twinOf(documentId, projectId, kind, {});
  if (!twin) return fail(twin.error());
  if (!twin.value()) return {};
  return database::DocumentOperations(*db_).deleteDocument(twin.value()->id);
}

// Gives the linked document only if it exists, belongs to the project, is not a folder and has the
// type of `kind`. Otherwise the result is empty, and a failure is kept for database errors.
Result<std::optional<DocumentEntry>, DatabaseError> WorldbuildingSyncService::twinOf(
    const std::optional<std::string>& documentId, const std::string& projectId, WorldbuildingKind kind,
    const std::string& entityId) {
  // An entity without a link is ordinary, so this returns without the log line that a broken link
  // gets below.
  if (!documentId) return std::optional<DocumentEntry>();
  auto doc = database::DocumentOperations(*db_).getDocumentById(*documentId);
  if (!doc) return fail(doc.error());
  const auto& found = doc.value();
  if (found && found->projectId == projectId && !found->isFolder && found->documentType == textsOf(kind).documentType) {
    return doc;
  }
  const QString type = QString::fromUtf8(textsOf(kind).documentType);
  // `entityId` is used for the log text alone. Renaming and deleting pass it empty, which logs "a
  // character" in place of "character" and the id.
  const QString who = entityId.empty() ? QStringLiteral("a ") + type : type + ' ' + QString::fromStdString(entityId);
  logDebug(QStringLiteral("WorldbuildingSyncService"),
           QStringLiteral("%1 links document %2, which is %3; treated as no twin")
               .arg(who, QString::fromStdString(*documentId),
                    found ? QStringLiteral("not its twin") : QStringLiteral("missing")));
  return std::optional<DocumentEntry>();
}

// Looks at root documents only and takes the first folder with that title, in the order
// getRootDocuments returns them. It does not create a folder; an empty result means the root.
Result<std::optional<std::string>, DatabaseError> WorldbuildingSyncService::resolveDefaultFolder(
    const std::string& projectId, const std::string& title) {
  auto roots = database::DocumentOperations(*db_).getRootDocuments(projectId);
  if (!roots) return fail(roots.error());
  for (const auto& doc : roots.value()) {
    if (doc.isFolder && doc.title == title) return std::optional<std::string>(doc.id);
  }
  return std::optional<std::string>();
}

// Places a new document after its siblings, which are the folder's children or, without a folder,
// the project's root documents.
Result<std::int64_t, DatabaseError> WorldbuildingSyncService::nextSortOrder(const std::string& projectId,
                                                                           const std::optional<std::string>& folderId) {
  const database::DocumentOperations docs(*db_);
  auto siblings = folderId ? docs.getChildDocuments(*folderId) : docs.getRootDocuments(projectId);
  if (!siblings) return fail(siblings.error());
  if (siblings.value().empty()) return std::int64_t{0};
  // Starting from a real sibling and not from 0 keeps negative orders right: -3 and -2 give -1.
  // Using the largest value and not the count allows for gaps: 0, 1 and 5 give 6, where the count
  // would give 3.
  std::int64_t largest = siblings.value().front().sortOrder;
  for (const auto& doc : siblings.value()) largest = std::max(largest, doc.sortOrder);
  return largest + 1;
}

// Reads the stored depth and does not walk up the parents. A document that is gone counts as depth
// 0, so the caller would still place the twin at depth 1.
Result<std::int64_t, DatabaseError> WorldbuildingSyncService::parentDepth(const std::string& documentId) {
  auto doc = database::DocumentOperations(*db_).getDocumentById(documentId);
  if (!doc) return fail(doc.error());
  return doc.value() ? doc.value()->depth : std::int64_t{0};
}

}  // namespace tellwick
