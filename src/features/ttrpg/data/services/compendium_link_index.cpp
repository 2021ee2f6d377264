/*
 * Keeps a table of which documents link which entries and answers from it. linkingDocuments is the
 * way in: within one transaction it has ensureReady check the tables and triggers, has refresh
 * read the project's stale documents again, and only then queries the links. record is the short
 * way for a writer that still holds the text it stored: it writes the links at once, so that the
 * document need not be read again. Both end in writeLinks, which replaces a document's rows and
 * clears its stale mark.
 */
#include "features/ttrpg/data/services/compendium_link_index.h"

#include <utility>

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "features/ttrpg/data/services/compendium_link_text.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"

namespace tellwick::ttrpg {

using database::DatabaseError;

namespace {

constexpr const char* kIndexLog = "CompendiumLinkIndex";

// Each statement can run again when only a part is missing. The primary key starts with the entry
// id and serves the lookup by entry; the second index serves the deletes by document, which would
// otherwise walk the whole table.
const char* const kIndexTables[] = {
    ("CREATE TABLE IF NOT EXISTS compendium_links (entry_id TEXT NOT NULL, document_id TEXT NOT NULL, "
     "PRIMARY KEY (entry_id, document_id)) WITHOUT ROWID"),
    "CREATE INDEX IF NOT EXISTS compendium_links_by_document ON compendium_links (document_id)",
    "CREATE TABLE IF NOT EXISTS compendium_links_stale (document_id TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID",
};

// INSERT OR IGNORE, never REPLACE: the change tracker reads a REPLACE as
// "every row changed".
const char* const kIndexTriggers[] = {
    "CREATE TRIGGER IF NOT EXISTS compendium_links_after_insert AFTER INSERT ON documents BEGIN "
    "INSERT OR IGNORE INTO compendium_links_stale (document_id) VALUES (NEW.id); END",
    "CREATE TRIGGER IF NOT EXISTS compendium_links_after_update AFTER UPDATE OF id, content ON documents "
    "WHEN OLD.id IS NOT NEW.id OR OLD.content IS NOT NEW.content BEGIN "
    "INSERT OR IGNORE INTO compendium_links_stale (document_id) VALUES (NEW.id); "
    "DELETE FROM compendium_links WHERE document_id = OLD.id AND OLD.id IS NOT NEW.id; END",
    "CREATE TRIGGER IF NOT EXISTS compendium_links_after_delete AFTER DELETE ON documents BEGIN "
    "DELETE FROM compendium_links WHERE document_id = OLD.id; "
    "DELETE FROM compendium_links_stale WHERE document_id = OLD.id; END",
};

// SQLite's messages can quote a statement; the log gets the code alone.
DatabaseError indexFailure(const sql::SqlError& error, const char* step) {
  logDebug(QString::fromLatin1(kIndexLog),
           QStringLiteral("%1 failed: SQLite error %2/%3").arg(QLatin1String(step)).arg(error.code).arg(error.extendedCode));
  return DatabaseError(error);
}

Result<void, DatabaseError> run(sql::Database& c, const std::string& statement, std::vector<sql::Value> arguments,
                                const char* step) {
  if (auto done = c.execute(statement, arguments); !done) return fail(indexFailure(done.error(), step));
  return {};
}

// The document's links replaced, and its stale mark taken away.
Result<void, DatabaseError> writeLinks(sql::Database& c, const std::string& documentId,
                                       const std::set<std::string>& entryIds) {
  // The old rows go first, so links no longer in the content disappear.
  if (auto r = run(c, "DELETE FROM compendium_links WHERE document_id = ?", {documentId}, "writing links"); !r) return r;
  for (const std::string& entryId : entryIds) {
    if (auto r = run(c, "INSERT OR IGNORE INTO compendium_links (entry_id, document_id) VALUES (?, ?)",
                     {entryId, documentId}, "writing links");
        !r) {
      return r;
    }
  }
  // The mark goes last: if a step before it fails, the document still counts as stale and a later
  // refresh reads it again.
  return run(c, "DELETE FROM compendium_links_stale WHERE document_id = ?", {documentId}, "writing links");
}

}  // namespace

// These names must match the CREATE TRIGGER statements above. A name listed here but never created
// would make ensureReady build the index again on each use; a trigger created but not listed could
// be missing without notice.
const std::vector<std::string>& CompendiumLinkIndex::triggerNames() {
  static const std::vector<std::string> names{"compendium_links_after_insert", "compendium_links_after_update",
                                              "compendium_links_after_delete"};
  return names;
}

Result<void, DatabaseError> CompendiumLinkIndex::ensureReady() const {
  sql::Database& c = db_->connection();
  // One read of the schema covers tables, triggers and `documents` itself. The escape makes the
  // underscore a plain character, since LIKE takes a bare one as a wildcard.
  auto present = c.select(
      "SELECT type, name, tbl_name FROM sqlite_master WHERE name LIKE 'compendium\\_links%' ESCAPE '\\' "
      "OR (type = 'table' AND name = 'documents')");
  if (!present) return fail(indexFailure(present.error(), "reading the schema"));
  bool documents = false;
  int tables = 0;
  int triggers = 0;
  for (const sql::Row& row : present.value()) {
    const std::string type = row["type"].asText();
    const std::string name = row["name"].asText();
    if (type == "table") {
      documents = documents || name == "documents";
      tables += (name == kLinksTable || name == kStaleTable) ? 1 : 0;
    } else if (type == "trigger" && row["tbl_name"].asText() == "documents") {
      // Only triggers attached to `documents` count; one of the same name on another table would
      // mark nothing here.
      for (const std::string& t : triggerNames()) triggers += name == t ? 1 : 0;
    }
  }
  // No documents yet: the read that follows reports it.
  if (!documents || (tables == 2 && triggers == static_cast<int>(triggerNames().size()))) return {};
  // Reached when `documents` exists but a part of the index does not. After a rebuild of that
  // table, for instance, 2 tables and 0 of 3 triggers are found, and the whole index is filled
  // anew.
  logDebug(QString::fromLatin1(kIndexLog), QStringLiteral("making the index (%1 of 2 tables, %2 of %3 triggers present); "
                                                          "every document is marked stale")
                                               .arg(tables)
                                               .arg(triggers)
                                               .arg(triggerNames().size()));
  // One transaction, so other connections do not see the emptied links without the stale marks
  // that make up for them.
  return database::runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    for (const char* statement : kIndexTables) {
      if (auto made = run(c, statement, {}, "making the tables"); !made) return made;
    }
    for (const char* statement : kIndexTriggers) {
      if (auto made = run(c, statement, {}, "making the triggers"); !made) return made;
    }
    // Writes may have passed while a trigger was missing.
    if (auto r = run(c, "DELETE FROM compendium_links", {}, "emptying the index"); !r) return r;
    // Emptied before the plain INSERT below, which would fail on an id that is still listed.
    if (auto r = run(c, "DELETE FROM compendium_links_stale", {}, "emptying the index"); !r) return r;
    return run(c, "INSERT INTO compendium_links_stale (document_id) SELECT id FROM documents", {}, "marking stale");
  });
}

// The write of the content has fired the update trigger and marked the document stale; this takes
// the mark away, so it has to come after that write. The text must be exactly what was stored,
// since wrong links would then stay without a mark. It does not check the tables itself: the
// caller must have had them made, as linkingDocuments does.
Result<void, DatabaseError> CompendiumLinkIndex::record(const std::string& documentId, std::string_view content) const {
  return writeLinks(db_->connection(), documentId, linkedEntryIdsInText(content));
}

Result<void, DatabaseError> CompendiumLinkIndex::refresh(const std::string& projectId) const {
  sql::Database& c = db_->connection();
  // The project comes before the content in the row, so other projects'
  // stale documents are not read. Led by the few stale rows, not by the
  // project's documents (the planner's choice).
  std::vector<std::pair<std::string, std::set<std::string>>> read;
  // SQLite keeps the left table of a CROSS JOIN as the outer loop, which holds this order. Stale
  // documents of other projects keep their marks until their own project is asked for.
  auto listed = c.selectEach(
      "SELECT s.document_id, d.content FROM compendium_links_stale s CROSS JOIN documents d ON d.id = s.document_id "
      "WHERE d.project_id = ?",
      {projectId}, [&](const sql::Row& row) {
        // NULL content is read as empty text, so the document still gets its old rows removed and
        // its mark cleared.
        const std::string content = row.at(1).isNull() ? std::string() : row.at(1).asText();
        read.emplace_back(row.at(0).asText(), linkedEntryIdsInText(content));
      });
  if (!listed) return fail(indexFailure(listed.error(), "reading stale documents"));
  // Written only after the select has ended, since writeLinks deletes from the stale table that
  // the select walks.
  for (const auto& [documentId, ids] : read) {
    if (auto written = writeLinks(c, documentId, ids); !written) return written;
  }
  return {};
}

Result<std::vector<std::string>, DatabaseError> CompendiumLinkIndex::linkingDocuments(const std::string& entryId,
                                                                                      const std::string& projectId) const {
  std::vector<std::string> ids;
  // The three steps share a transaction, so no other connection's change can fall between the
  // refresh and the query. Their order matters: refresh needs the tables, and the query needs the
  // refreshed rows.
  auto done = database::runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    if (auto ready = ensureReady(); !ready) return ready;
    if (auto fresh = refresh(projectId); !fresh) return fresh;
    // Led by the entry's links, not by the project's documents.
    auto listed = db_->connection().selectEach(
        "SELECT d.id FROM compendium_links l CROSS JOIN documents d ON d.id = l.document_id "
        "WHERE l.entry_id = ? AND d.project_id = ? AND d.is_deleted = 0 ORDER BY d.sort_order ASC, d.rowid ASC",
        {entryId, projectId}, [&](const sql::Row& row) { ids.push_back(row.at(0).asText()); });
    if (!listed) return fail(indexFailure(listed.error(), "reading links"));
    return {};
  });
  // Ids gathered before a failure are dropped; the caller gets the whole list or the error.
  if (!done) return fail(done.error());
  return ids;
}

}  // namespace tellwick::ttrpg
