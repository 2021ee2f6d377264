/*
 * Reads, watches and changes a document's comments, and finds the character, location or
 * organization row tied to a document. The read and the watch share one select and one mapping, so
 * a change to either reaches both. Writes go through the typed comments table, while the three
 * look-ups differ only in the table they give to firstSyncedRow.
 */
#include "core/database/operations/comment_operations.h"

#include <utility>

#include "core/database/app_database.h"
#include "core/database/operations/first_synced_row.h"
#include "core/database/operations/stream_transform.h"
#include "core/database/tables/row_support.h"
#include "platform/sql/database.h"

namespace tellwick::database {

namespace {

// A comment without a start offset sorts as 0, before one at 12; comments with equal offsets have
// no fixed order among themselves. resolved_at stays NULL when unset, since that is what marks a
// comment as unresolved. The aliases must match the column names the table's reader looks for.
constexpr const char* kCommentsForDocument =
    "SELECT id, document_id, COALESCE(anchor_node_id, '') AS anchor_node_id, "
    "COALESCE(anchor_start_offset, 0) AS anchor_start_offset, COALESCE(anchor_end_offset, 0) AS anchor_end_offset, "
    "COALESCE(body, '') AS body, author_id, COALESCE(author_name, 'Unknown') AS author_name, "
    "COALESCE(created_at, datetime('now')) AS created_at, resolved_at, COALESCE(is_external, 0) AS is_external, "
    "parent_comment_id FROM comments WHERE document_id = ? AND id IS NOT NULL AND TRIM(id) != '' "
    "AND document_id IS NOT NULL AND TRIM(document_id) != '' ORDER BY COALESCE(anchor_start_offset, 0) ASC";

Result<std::vector<CommentRow>, DatabaseError> commentRowsFromQuery(const CommentsTable& table,
                                                                    const sql::Rows& rows) {
  return mapListRows(table, rows);
}

}  // namespace

const char* CommentOperations::commentsForDocumentQuery() { return kCommentsForDocument; }

Result<std::vector<CommentRow>, DatabaseError> CommentOperations::getCommentsForDocument(
    const std::string& documentId) const {
  // The select below goes to the raw connection, so the database has to be open first.
  if (auto open = db_->ensureOpen(); !open) return fail(open.error());
  auto rows = db_->connection().select(kCommentsForDocument, {documentId});
  if (!rows) return fail(DatabaseError(rows.error()));
  return commentRowsFromQuery(db_->comments(), rows.value());
}

Stream<std::vector<CommentRow>> CommentOperations::watchCommentsForDocument(const std::string& documentId) const {
  const CommentsTable& table = db_->comments();
  // The select is plain text, so the table whose changes should run it again is named here.
  auto rows = db_->connection().watch(kCommentsForDocument, {documentId}, {std::string(table.entityName())});
  // The callback keeps a reference to the table, not a copy, so the table must outlive the stream.
  return transformStream<sql::Rows, std::vector<CommentRow>>(
      std::move(rows), [&table](const sql::Rows& result, StreamController<std::vector<CommentRow>>& out) {
        auto mapped = commentRowsFromQuery(table, result);
        // Rows that cannot be mapped go out as an error event with the message text alone, in
        // place of a list.
        if (mapped) out.add(mapped.value());
        else out.addError(mapped.error().message());
      });
}

Result<std::int64_t, DatabaseError> CommentOperations::insertComment(const CommentsCompanion& companion) const {
  return db_->comments().insert(companion);
}

Result<int, DatabaseError> CommentOperations::deleteCommentById(const std::string& id) const {
  return db_->comments().deleteWhere(Where{"id = ?", {id}});
}

Result<int, DatabaseError> CommentOperations::resolveComment(const std::string& id) const {
  // Only resolvedAt is set, so the comment's other columns stay as they are. Resolving a comment a
  // second time replaces the earlier stamp.
  CommentsCompanion c;
  // Stamps are UTC, so that stored times sort as texts.
  c.resolvedAt = DateTime::nowUtc();
  return db_->comments().update(c, Where{"id = ?", {id}});
}

Result<int, DatabaseError> CommentOperations::unresolveComment(const std::string& id) const {
  CommentsCompanion c;
  // An explicit null clears the stored time; a field left unset would not be written at all.
  c.resolvedAt = Value<DateTime>::null();
  return db_->comments().update(c, Where{"id = ?", {id}});
}

Result<std::optional<CharacterRow>, DatabaseError> CommentOperations::getCharacterByDocumentId(
    const std::string& documentId) const {
  return firstSyncedRow(db_->characters(), "document_id", documentId);
}

Result<std::optional<LocationRow>, DatabaseError> CommentOperations::getLocationByDocumentId(
    const std::string& documentId) const {
  return firstSyncedRow(db_->locations(), "document_id", documentId);
}

Result<std::optional<OrganizationRow>, DatabaseError> CommentOperations::getOrganizationByDocumentId(
    const std::string& documentId) const {
  return firstSyncedRow(db_->organizations(), "document_id", documentId);
}

}  // namespace tellwick::database
