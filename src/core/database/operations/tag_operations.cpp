/*
 * Keeps a project's tags and their links to documents. Single-table work goes through the table
 * objects, while the joins and the project look-ups run as SQL on the connection, after
 * ensureOpen. Deleting a tag spans two tables and so runs in a transaction. The one-time and the
 * watched link maps share one statement and one row-folding function, which gives them the same
 * shape.
 */
#include "core/database/operations/tag_operations.h"

#include <utility>

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/stream_transform.h"
#include "core/database/tables/row_support.h"
#include "platform/sql/database.h"

namespace tellwick::database {

namespace {

// The aliases give the result the tags table's column names, so that its rows can be mapped as
// ordinary tag rows. The inner join leaves out links whose tag is gone, and without DISTINCT each
// link yields its own row.
constexpr const char* kTagsForDocument =
    "SELECT t.id AS id, t.project_id AS project_id, t.name AS name, t.color AS color, "
    "t.sort_order AS sort_order, t.created_at AS created_at FROM tags t "
    "INNER JOIN document_tags dt ON dt.tag_id = t.id WHERE dt.document_id = ? ORDER BY t.name ASC";

// Links whose document is gone (sync can deliver them) are skipped; the
// link order is the order they were stored in.
constexpr const char* kTagMappingsForProject =
    "SELECT dt.tag_id AS tag_id, dt.document_id AS document_id FROM document_tags dt "
    "INNER JOIN tags t ON t.id = dt.tag_id INNER JOIN documents d ON d.id = dt.document_id "
    "WHERE t.project_id = ? ORDER BY dt.rowid";

// An empty optional means either no such row or a row whose project_id is null; a caller cannot
// tell the two apart. Failing to open or to query is an error instead. The statement must select a
// column named project_id and take the id as its one parameter.
Result<std::optional<std::string>, DatabaseError> tagProjectOf(const AppDatabase& db, const char* sql,
                                                               const std::string& id) {
  if (auto open = db.ensureOpen(); !open) return fail(open.error());
  auto rows = db.connection().select(sql, {id});
  if (!rows) return fail(DatabaseError(rows.error()));
  if (rows.value().empty()) return std::optional<std::string>();
  // The parameter named sql does not hide the namespace here, because a name before :: is looked
  // up only among namespaces and types.
  const sql::Value& project = rows.value().front()["project_id"];
  return project.isNull() ? std::optional<std::string>() : std::optional<std::string>(project.asText());
}

// Rows (t1, d2), (t2, d1), (t1, d1) become t1: [d2, d1] and t2: [d1]. The map sorts the tags by
// id, while each document list keeps the row order, so the statement's ORDER BY decides it.
// Repeated links stay repeated.
TagDocumentMap tagMappingsFromRows(const sql::Rows& rows) {
  TagDocumentMap map;
  for (const sql::Row& row : rows) map[row["tag_id"].asText()].push_back(row["document_id"].asText());
  return map;
}

}  // namespace

Result<std::vector<TagRow>, DatabaseError> TagOperations::getTagsForProject(const std::string& projectId) const {
  return db_->tags().select(Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "name ASC"});
}

Stream<std::vector<TagRow>> TagOperations::watchTagsForProject(const std::string& projectId) const {
  return db_->tags().watch(Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "name ASC"});
}

Result<std::int64_t, DatabaseError> TagOperations::insertTag(const TagsCompanion& companion) const {
  return db_->tags().insert(companion);
}

Result<int, DatabaseError> TagOperations::updateTag(const std::string& tagId, const TagsCompanion& companion) const {
  // The row is chosen by tagId, not by an id the companion may carry.
  return db_->tags().update(companion, Where{"id = ?", {tagId}});
}

Result<void, DatabaseError> TagOperations::deleteTag(const std::string& tagId) const {
  return runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    // Each failure is returned out of the lambda, so that the transaction does not keep the links
    // deleted while the tag stays.
    if (auto links = db_->documentTags().deleteWhere(Where{"tag_id = ?", {tagId}}); !links) return fail(links.error());
    if (auto tag = db_->tags().deleteWhere(Where{"id = ?", {tagId}}); !tag) return fail(tag.error());
    return {};
  });
}

Result<std::int64_t, DatabaseError> TagOperations::addTagToDocument(const std::string& linkId,
                                                                     const std::string& documentId,
                                                                     const std::string& tagId) const {
  // Two checks cover two kinds of repeat. With link L1 stored for (d1, t1), adding L2 for the same
  // pair stops at this select; adding L1 for (d1, t2) passes it and is ignored by the insert
  // below.
  auto existing = db_->documentTags().select(
      Query{.where = "document_id = ? AND tag_id = ?", .args = {documentId, tagId}, .limit = 1});
  if (!existing) return fail(existing.error());
  if (!existing.value().empty()) return std::int64_t{0};
  DocumentTagsCompanion link;
  link.id = linkId;
  link.documentId = documentId;
  link.tagId = tagId;
  link.createdAt = DateTime::nowUtc();
  return db_->documentTags().insert(link, InsertMode::insertOrIgnore);
}

Result<int, DatabaseError> TagOperations::removeTagFromDocument(const std::string& documentId,
                                                                const std::string& tagId) const {
  // Matching by the pair instead of the link id removes every duplicate link between the two.
  return db_->documentTags().deleteWhere(Where{"document_id = ? AND tag_id = ?", {documentId, tagId}});
}

Result<std::vector<TagRow>, DatabaseError> TagOperations::getTagsForDocument(const std::string& documentId) const {
  if (auto open = db_->ensureOpen(); !open) return fail(open.error());
  auto rows = db_->connection().select(kTagsForDocument, {documentId});
  if (!rows) return fail(DatabaseError(rows.error()));
  return mapListRows(db_->tags(), rows.value());
}

Result<TagDocumentMap, DatabaseError> TagOperations::getDocumentTagMappingsForProject(
    const std::string& projectId) const {
  if (auto open = db_->ensureOpen(); !open) return fail(open.error());
  auto rows = db_->connection().select(kTagMappingsForProject, {projectId});
  if (!rows) return fail(DatabaseError(rows.error()));
  return tagMappingsFromRows(rows.value());
}

Stream<TagDocumentMap> TagOperations::watchDocumentTagMappingsForProject(const std::string& projectId) const {
  // A failed open shows as the query's error on the stream.
  (void)db_->ensureOpen();
  // Only the links table is named as a trigger, though the statement also joins tags and
  // documents. deleteTag still reaches this stream, since it deletes the tag's links as well.
  auto rows = db_->connection().watch(kTagMappingsForProject, {projectId},
                                      {std::string(db_->documentTags().entityName())});
  // The template arguments are spelled out because they cannot be deduced from a plain function
  // passed where a std::function is expected.
  return mapStream<sql::Rows, TagDocumentMap>(std::move(rows), tagMappingsFromRows);
}

Result<std::optional<std::string>, DatabaseError> TagOperations::projectOfTag(const std::string& tagId) const {
  return tagProjectOf(*db_, "SELECT project_id FROM tags WHERE id = ? LIMIT 1", tagId);
}

Result<std::optional<std::string>, DatabaseError> TagOperations::projectOfDocument(const std::string& documentId) const {
  return tagProjectOf(*db_, "SELECT project_id FROM documents WHERE id = ? LIMIT 1", documentId);
}

}  // namespace tellwick::database
