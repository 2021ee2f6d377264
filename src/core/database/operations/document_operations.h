#pragma once

// The queries over the documents table, where every binder item (document
// or folder) of every project is one row. A small class over AppDatabase
// rather than members of it, so the database class stays the table holder.
// All calls are synchronous on the database's thread.
//
// Cascades over parent links remember the ids they visited and stop at a
// repeated one: synced rows can form parent cycles.
//
// Each write that can change a project's manuscript word count (a content
// write with its count, a new, moved, excluded, trashed, restored or deleted
// row) brings the project's stored count up to date right after it.
// A failure of that recount is logged and leaves the write itself as it is.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/documents_table.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {

class AppDatabase;

// SELECT of `query`'s rows with every column of the table and the rowid in
// front (rows map as usual); without content, the large texts read as '', for
// lists that never show them.
std::string listingSelect(const DocumentsTableTable& table, const Query& query, bool withContent);
// The two SELECTs a list of a project's rows is read with (each bound to the
// project id and the trash state, 0 or 1): the rowid and the columns of the
// listing index in sort order, and the rowid and the other columns but the
// text from the details index (document_listing_indexes.h).
std::array<std::string, 2> listingIndexSelects(const DocumentsTableTable& table);

// A binder row as lists of names show it: no text, no metadata.
struct DocumentOutlineEntry {
  std::string id;
  std::string title;
  std::string documentType;
  std::int64_t sortOrder = 0;
  bool isFolder = false;

  friend bool operator==(const DocumentOutlineEntry&, const DocumentOutlineEntry&) = default;
};

// Whether a write counts its project's manuscript words again at once; a
// caller writing many rows in one transaction counts once at its end.
enum class WordCountRefresh { now, byCaller };

class DocumentOperations {
 public:
  explicit DocumentOperations(AppDatabase& db) : db_(&db) {}

  // Fills every absent column (trimmed title or "Untitled", type and compile
  // flag from the folder flag) and stamps both times with one now.
  Result<void, DatabaseError> insertDocument(const DocumentsTableCompanion& companion,
                                             WordCountRefresh refresh = WordCountRefresh::now) const;
  // The project's word count as the sum of its manuscript; a failure is
  // logged and left to the next write.
  void refreshProjectWordCount(const std::string& projectId) const;
  // The same normalisation; replaces a row with the same id whole.
  Result<void, DatabaseError> upsertDocument(const DocumentsTableCompanion& companion) const;
  // Writes exactly the given columns; the number of rows changed.
  Result<int, DatabaseError> updateDocument(const std::string& id, const DocumentsTableCompanion& companion) const;
  // Content and now as updatedAt; each count only when given.
  Result<int, DatabaseError> updateDocumentContent(const std::string& id, const std::string& content,
                                                   std::optional<std::int64_t> contentVersion = std::nullopt,
                                                   std::optional<std::int64_t> wordCount = std::nullopt,
                                                   std::optional<std::int64_t> characterCount = std::nullopt) const;
  // The whole map as one JSON text, and now as updatedAt.
  Result<int, DatabaseError> updateDocumentMetadata(const std::string& id, const Json& metadata) const;
  // Sort order = position in the list; updatedAt stays.
  Result<void, DatabaseError> reorderDocuments(const std::vector<std::string>& ids) const;

  // The row and its live descendants into the trash, all with one time.
  Result<void, DatabaseError> softDeleteDocument(const std::string& id) const;
  // The row out of the trash with the descendants that its own soft delete
  // stamped (same deletedAt). A row whose parent is missing or trashed
  // comes back at the root, at depth 0 with its restored descendants shifted alike.
  Result<void, DatabaseError> restoreDocument(const std::string& id) const;
  // The row, every descendant (trashed or not) and their bookmarks, for good.
  Result<void, DatabaseError> deleteDocument(const std::string& id) const;
  Result<void, DatabaseError> permanentlyDeleteDocument(const std::string& id) const { return deleteDocument(id); }
  Result<void, DatabaseError> emptyTrash(const std::string& projectId) const;

  // Reads repair the table once and read again when a row lacks a value.
  // At most one row is expected; duplicates from sync give the first.
  Result<std::optional<DocumentEntry>, DatabaseError> getDocumentById(const std::string& id) const;
  // Live rows of the project by sort order.
  Result<std::vector<DocumentEntry>, DatabaseError> getDocumentsByProject(const std::string& projectId) const;
  // The same rows, in the same order, as outlines: read from an index of
  // their own, so no row's text is decrypted to reach the columns after it.
  Result<std::vector<DocumentOutlineEntry>, DatabaseError> getDocumentOutline(const std::string& projectId) const;
  Result<std::vector<DocumentEntry>, DatabaseError> getRootDocuments(const std::string& projectId) const;
  Result<std::vector<DocumentEntry>, DatabaseError> getChildDocuments(const std::string& parentId) const;
  // Trashed rows of the project, newest deletion first.
  Result<std::vector<DocumentEntry>, DatabaseError> getDeletedDocuments(const std::string& projectId) const;

  // Emit at once and after every change of the table. A row lacking a value
  // starts one repair and is not reported; the repaired rows follow.
  Stream<std::optional<DocumentEntry>> watchDocument(const std::string& id) const;
  // The same, for a holder that writes the row over a connection of its own:
  // after the first read, `unchangedButForOwnWrites` is asked before each
  // read whether nothing but the holder's own writes can have changed the row
  // since the last one (then the read, the whole text, is left out), and
  // `reading` is told just before each read.
  struct OwnWrites {
    std::function<bool()> unchangedButForOwnWrites;
    std::function<void()> reading;
  };
  Stream<std::optional<DocumentEntry>> watchDocument(const std::string& id, OwnWrites ownWrites) const;
  Stream<std::vector<DocumentEntry>> watchDocumentsByProject(const std::string& projectId) const;
  Stream<std::vector<DocumentEntry>> watchDeletedDocuments(const std::string& projectId) const;

  // The companion an insert or upsert writes (exposed for tests of the rules).
  static DocumentsTableCompanion normalizedDocumentCompanion(const DocumentsTableCompanion& companion);

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database
