/*
 * Passes single-document work to a short-lived DocumentOperations and does the rest itself: one
 * kept project list, depth shifts below an item, and removal from the trash for good. A watch sets
 * listing_ and listingUpdates_ together, and later plain reads of that project go through the same
 * list. The removals run inside transaction(), which hands the body's own error back to the
 * caller. shiftDescendantDepths opens no transaction, so a caller that needs all or nothing wraps
 * it in one.
 */
#include "features/binder/data/binder_document_queries.h"

#include <set>

#include "core/database/app_database.h"
#include "core/database/migrations/row_default_repair.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_document_list.h"
#include "core/database/tables/table_base.h"
#include "platform/sql/database.h"

namespace tellwick::binder {

using database::DocumentEntry;
using database::DocumentOperations;

BinderDocumentQueries::~BinderDocumentQueries() = default;

DbResult<std::vector<DocumentEntry>> BinderDocumentQueries::getDocumentsByProject(const std::string& projectId) {
  if (listing_ && listing_->projectId() == projectId) return listing_->read();
  // A project other than the watched one gets a temporary list, so this read leaves the current
  // watch in place. Both routes ask for rows without content.
  return database::ProjectDocumentList(*db_, projectId, database::ProjectDocumentList::Columns::withoutContent).read();
}

DbResult<std::vector<DocumentEntry>> BinderDocumentQueries::getRootDocuments(const std::string& projectId) {
  return DocumentOperations(*db_).getRootDocuments(projectId);
}

DbResult<std::vector<DocumentEntry>> BinderDocumentQueries::getChildDocuments(const std::string& parentId) {
  return DocumentOperations(*db_).getChildDocuments(parentId);
}

DbResult<std::optional<DocumentEntry>> BinderDocumentQueries::getDocumentById(const std::string& id) {
  return DocumentOperations(*db_).getDocumentById(id);
}

DbResult<void> BinderDocumentQueries::insertDocument(const database::DocumentsTableCompanion& companion) {
  return DocumentOperations(*db_).insertDocument(companion);
}

DbResult<int> BinderDocumentQueries::updateDocument(const std::string& id,
                                                    const database::DocumentsTableCompanion& companion) {
  return DocumentOperations(*db_).updateDocument(id, companion);
}

DbResult<int> BinderDocumentQueries::updateDocumentMetadata(const std::string& id, const Json& metadata) {
  return DocumentOperations(*db_).updateDocumentMetadata(id, metadata);
}

DbResult<void> BinderDocumentQueries::reorderDocuments(const std::vector<std::string>& ids) {
  return DocumentOperations(*db_).reorderDocuments(ids);
}

DbResult<void> BinderDocumentQueries::softDeleteDocument(const std::string& id) {
  return DocumentOperations(*db_).softDeleteDocument(id);
}

DbResult<void> BinderDocumentQueries::restoreDocument(const std::string& id) {
  return DocumentOperations(*db_).restoreDocument(id);
}

DbResult<void> BinderDocumentQueries::repairDocumentsTableDefaults() {
  return database::repairDocumentsTableDefaults(*db_);
}

// The item's own depth is left to the caller. Moving an item from depth 1 to 3 gives a delta of 2:
// a child at 2 becomes 4 and a grandchild at 3 becomes 5.
DbResult<void> BinderDocumentQueries::shiftDescendantDepths(const std::string& id, std::int64_t delta) {
  if (delta == 0) return {};
  // The item starts out as visited, so a parent cycle leading back to it cannot shift it; the same
  // set keeps a descendant from getting the delta twice.
  std::set<std::string> visited{id};
  std::vector<std::string> pending{id};
  auto& connection = db_->connection();
  while (!pending.empty()) {
    const std::string parent = std::move(pending.back());
    pending.pop_back();
    auto rows = connection.select("SELECT id FROM documents WHERE parent_id = ?", {parent});
    if (!rows) return fail(database::DatabaseError(rows.error()));
    for (const auto& row : rows.value()) {
      if (row.at(0).isNull()) continue;
      std::string child = row.at(0).asText();
      if (!visited.insert(child).second) continue;
      auto shifted = connection.execute("UPDATE documents SET depth = depth + ? WHERE id = ?", {delta, child});
      if (!shifted) return fail(database::DatabaseError(shifted.error()));
      pending.push_back(std::move(child));
    }
  }
  return {};
}

Stream<std::vector<DocumentEntry>> BinderDocumentQueries::watchDocumentsByProject(const std::string& projectId) {
  // A watch lives as long as the database: a reload of the same project
  // listens to the one it has (its first run then reads the rows again).
  if (listing_ && listing_->projectId() == projectId && listingUpdates_.valid()) return listingUpdates_;
  // There is room for one list: watching another project replaces it, and going back to the first
  // builds a new one.
  listing_ = std::make_shared<database::ProjectDocumentList>(*db_, projectId,
                                                             database::ProjectDocumentList::Columns::withoutContent);
  listingUpdates_ = listing_->updates();
  return listingUpdates_;
}

Stream<std::vector<DocumentEntry>> BinderDocumentQueries::watchDeletedDocuments(const std::string& projectId) {
  return database::ProjectDocumentList::watchTrash(*db_, projectId);
}

namespace {

// One trashed row and what belongs to it by document id.
DbResult<void> binderRemoveTrashedRow(database::AppDatabase& db, const std::string& id) {
  using database::Where;
  // ?1 is bound once but can be used twice, so a bookmark goes whichever end names the document.
  // The documents entry comes last, after the rows that refer to it, and its is_deleted test keeps
  // the row of a live document.
  static constexpr struct {
    const char* table;
    const char* where;
  } kOwnedRows[] = {
      {"document_snapshots", "document_id = ?1"}, {"document_tags", "document_id = ?1"},
      {"comments", "document_id = ?1"},           {"doc_field_values", "document_id = ?1"},
      {"tracked_changes", "document_id = ?1"},    {"bookmarks", "source_doc_id = ?1 OR target_doc_id = ?1"},
      {"documents", "id = ?1 AND is_deleted = 1"},
  };
  for (const auto& rows : kOwnedRows) {
    const database::TableBase* table = db.tableNamed(rows.table);
    // An unknown table name ends the removal with an error, and the caller's transaction then
    // takes back the deletes already made.
    if (!table) return fail(database::DatabaseError(database::ArgumentError{std::string("No table ") + rows.table}));
    if (auto done = table->deleteWhere(Where{rows.where, {id}}); !done) return fail(done.error());
  }
  return {};
}

// The trashed row and, depth first, the trashed rows below it; a live row
// ends its branch.
DbResult<void> binderRemoveTrashedTree(database::AppDatabase& db, const std::string& id,
                                       std::set<std::string>& visited) {
  // A row already reached counts as done, which ends the recursion when stored parents form a
  // cycle.
  if (!visited.insert(id).second) return {};
  auto children = db.connection().select("SELECT id FROM documents WHERE parent_id = ? AND is_deleted = 1", {id});
  if (!children) return fail(database::DatabaseError(children.error()));
  for (const auto& row : children.value()) {
    if (row.at(0).isNull()) continue;
    if (auto done = binderRemoveTrashedTree(db, row.at(0).asText(), visited); !done) return done;
  }
  return binderRemoveTrashedRow(db, id);
}

}  // namespace

DbResult<void> BinderDocumentQueries::permanentlyDeleteDocument(const std::string& id) {
  // The visited set is made inside the body, so it covers this one walk and starts empty.
  return transaction([&]() -> DbResult<void> {
    std::set<std::string> visited;
    return binderRemoveTrashedTree(*db_, id, visited);
  });
}

DbResult<void> BinderDocumentQueries::emptyTrash(const std::string& projectId) {
  auto trashed = DocumentOperations(*db_).getDeletedDocuments(projectId);
  if (!trashed) return fail(trashed.error());
  return transaction([&]() -> DbResult<void> {
    // Rows are removed one by one from the list, without walking to their children. An empty list
    // succeeds with nothing deleted.
    for (const auto& row : trashed.value()) {
      if (auto done = binderRemoveTrashedRow(*db_, row.id); !done) return done;
    }
    return {};
  });
}

DbResult<void> BinderDocumentQueries::purgeTrash(const std::string& projectId, const DateTime& cutoff) {
  auto trashed = DocumentOperations(*db_).getDeletedDocuments(projectId);
  if (!trashed) return fail(trashed.error());
  return transaction([&]() -> DbResult<void> {
    for (const auto& row : trashed.value()) {
      // The cutoff is inclusive to the microsecond: with a cutoff of 1000, a row deleted at 1000
      // goes and one deleted at 1001 stays. A row without a deletion time stays too, as its age is
      // unknown.
      if (!row.deletedAt || row.deletedAt->microsecondsSinceEpoch() > cutoff.microsecondsSinceEpoch()) continue;
      if (auto done = binderRemoveTrashedRow(*db_, row.id); !done) return done;
    }
    return {};
  });
}

DbResult<void> BinderDocumentQueries::transaction(const std::function<DbResult<void>()>& body) {
  // The connection's callback can fail only with an SqlError, so the body's DatabaseError is kept
  // here, and an SqlError with code 0 and the same message tells the connection to roll back.
  std::optional<database::DatabaseError> failure;
  auto done = db_->connection().transaction([&]() -> Result<void, sql::SqlError> {
    auto ran = body();
    if (ran) return {};
    failure = ran.error();
    return fail(sql::SqlError{.code = 0, .extendedCode = 0, .message = ran.error().message()});
  });
  // The kept error is tested first because done then holds just the code 0 substitute. The error
  // in done counts when the body succeeded but the connection itself failed, for example at the
  // commit.
  if (failure) return fail(*failure);
  if (!done) return fail(database::DatabaseError(done.error()));
  return {};
}

}  // namespace tellwick::binder
