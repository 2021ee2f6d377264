#pragma once

// Keeps worldbuilding entities (characters, locations, organizations) and the
// binder documents that mirror them in step, on the local database only.
// An entity is linked to its document (its twin) by its document_id column.
// Calls are synchronous on the database's thread; every database failure
// reaches the caller. A rename carried to an entity writes its row directly,
// and one carried to a document writes the document row directly, so
// neither comes back.
//
// A linked document counts as the entity's twin only when it belongs to the
// entity's project, is no folder and has the entity's document type; a link
// to anything else (another project's document, a chapter, a folder, a
// missing row: sync and older clients leave such links) is treated as no
// link, so nothing but a twin is ever retitled or deleted from here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
struct DocumentEntry;
}  // namespace tellwick::database

namespace tellwick {

enum class WorldbuildingKind : std::uint8_t { character, location, organization };

// What a new entity starts with besides its name, as its creator read it
// (the scratchpad's field lines); what is not set keeps the entity's default.
struct WorldbuildingSeed {
  std::optional<std::string> role;  // a character role's stored name
  std::optional<std::string> type;  // a location's or organization's type
  std::vector<std::string> tags;
  bool operator==(const WorldbuildingSeed&) const = default;
};

class WorldbuildingSyncService {
 public:
  explicit WorldbuildingSyncService(database::AppDatabase& db) : db_(&db) {}
  virtual ~WorldbuildingSyncService() = default;
  WorldbuildingSyncService(const WorldbuildingSyncService&) = delete;
  WorldbuildingSyncService& operator=(const WorldbuildingSyncService&) = delete;

  // A new entity named `name` for the document, with what the seed sets,
  // unless one is linked already (which the seed leaves as it is).
  virtual Result<void, database::DatabaseError> ensureCharacterForDoc(const std::string& documentId,
                                                                      const std::string& projectId,
                                                                      const std::string& name,
                                                                      const WorldbuildingSeed& seed);
  virtual Result<void, database::DatabaseError> ensureLocationForDoc(const std::string& documentId,
                                                                     const std::string& projectId,
                                                                     const std::string& name,
                                                                     const WorldbuildingSeed& seed);
  virtual Result<void, database::DatabaseError> ensureOrganizationForDoc(const std::string& documentId,
                                                                         const std::string& projectId,
                                                                         const std::string& name,
                                                                         const WorldbuildingSeed& seed);

  // The linked entity's name and updatedAt; nothing without a linked entity.
  // The name is written as given, untrimmed.
  virtual Result<void, database::DatabaseError> syncDocNameToCharacter(const std::string& documentId,
                                                                       const std::string& name);
  virtual Result<void, database::DatabaseError> syncDocNameToLocation(const std::string& documentId,
                                                                      const std::string& name);
  virtual Result<void, database::DatabaseError> syncDocNameToOrganization(const std::string& documentId,
                                                                          const std::string& name);

  // The id of the entity's twin: the known document when it is the twin
  // (in the trash too), else a new document, linked in one transaction
  // (a savepoint inside the caller's), placed last in the project's live
  // root folder "Characters", "Locations" or "Organizations", or at the
  // binder's root without one. The entity row's updatedAt stays.
  virtual Result<std::string, database::DatabaseError> ensureBinderDocForCharacter(
      const std::string& characterId, const std::optional<std::string>& documentId, const std::string& name,
      const std::string& projectId);
  virtual Result<std::string, database::DatabaseError> ensureBinderDocForLocation(
      const std::string& locationId, const std::optional<std::string>& documentId, const std::string& name,
      const std::string& projectId);
  virtual Result<std::string, database::DatabaseError> ensureBinderDocForOrganization(
      const std::string& organizationId, const std::optional<std::string>& documentId, const std::string& name,
      const std::string& projectId);

  // Retitles the twin and stamps its updatedAt; nothing without a twin.
  // Serves all three kinds.
  virtual Result<void, database::DatabaseError> syncCharacterNameToDoc(const std::optional<std::string>& documentId,
                                                                       const std::string& name,
                                                                       const std::string& projectId,
                                                                       WorldbuildingKind kind);
  // The twin, every document below it (trashed ones too) and their
  // bookmarks, for good; nothing without a twin.
  virtual Result<void, database::DatabaseError> deleteBinderDocForEntity(const std::optional<std::string>& documentId,
                                                                         const std::string& projectId,
                                                                         WorldbuildingKind kind);

  // The twin's title for an entity name: blank gives "Untitled", and a
  // longer name is cut to 255 UTF-16 units, never inside a surrogate pair,
  // so that no entity save fails on the documents table's title rule.
  static std::string twinTitle(const std::string& name);

 private:
  Result<std::string, database::DatabaseError> ensureBinderDoc(WorldbuildingKind kind, const std::string& entityId,
                                                               const std::optional<std::string>& documentId,
                                                               const std::string& name, const std::string& projectId);
  // The linked document when it is the entity's twin.
  Result<std::optional<database::DocumentEntry>, database::DatabaseError> twinOf(
      const std::optional<std::string>& documentId, const std::string& projectId, WorldbuildingKind kind,
      const std::string& entityId);
  // The first live root folder titled exactly so, by sort order.
  Result<std::optional<std::string>, database::DatabaseError> resolveDefaultFolder(const std::string& projectId,
                                                                                   const std::string& title);
  // One above the largest sort order among the live siblings, 0 with none.
  Result<std::int64_t, database::DatabaseError> nextSortOrder(const std::string& projectId,
                                                              const std::optional<std::string>& folderId);
  // The document's depth, 0 when it is gone.
  Result<std::int64_t, database::DatabaseError> parentDepth(const std::string& documentId);

  database::AppDatabase* db_;
};

}  // namespace tellwick
