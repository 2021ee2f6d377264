#pragma once

// Which documents link which compendium entries, kept in the database file so
// that an entry's save reads the documents that link it instead of every
// document of the project.
//
// Local-only plain tables (never registered for sync): one row per entry id
// and document whose stored JSON holds that text under "linkedCompendiumId"
// at any depth, and the ids of stale documents. Triggers on `documents` mark
// a document stale after an insert and after a change of its id or content,
// and drop its rows when it is deleted, whoever writes (the editor, an
// import, a sync download, a tool on another connection). Each use first
// reads the project's stale documents again. The tables and triggers are
// checked on every use: when one is missing (a rebuild of the documents
// table drops the triggers) they are made again and every document is marked
// stale. The rows are a superset of the links the document reader finds, so
// the documents offered are never fewer than a scan of every document gives.

#include <string>
#include <string_view>
#include <vector>

#include "core/database/tables/database_error.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::ttrpg {

class CompendiumLinkIndex {
 public:
  static constexpr const char* kLinksTable = "compendium_links";
  static constexpr const char* kStaleTable = "compendium_links_stale";

  explicit CompendiumLinkIndex(database::AppDatabase& db) : db_(&db) {}

  static const std::vector<std::string>& triggerNames();

  // The project's live documents whose stored content links the entry, in
  // binder order. Runs in a transaction of its own (a savepoint inside the
  // caller's).
  [[nodiscard]] Result<std::vector<std::string>, database::DatabaseError> linkingDocuments(
      const std::string& entryId, const std::string& projectId) const;

  // The links of content just written to the document, in the writer's
  // transaction after its write.
  [[nodiscard]] Result<void, database::DatabaseError> record(const std::string& documentId,
                                                            std::string_view content) const;

 private:
  Result<void, database::DatabaseError> ensureReady() const;
  Result<void, database::DatabaseError> refresh(const std::string& projectId) const;

  database::AppDatabase* db_;
};

}  // namespace tellwick::ttrpg
