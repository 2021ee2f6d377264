/*
 * Reads, watches and writes links between documents in the bookmarks table. One row serves both
 * directions: looked up by its source it is a bookmark, by its target a backlink. Reads and
 * watches share the same query builder and row conversion, so a watch delivers the same kind of
 * list as the matching read. Failures come back as BookmarkError values, with the database's own
 * error wrapped inside.
 */
#include "features/bookmarks/data/repositories/bookmark_repository.h"

#include <QUuid>

#include <utility>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/stream_transform.h"
#include "core/database/tables/bookmarks_table.h"
#include "features/bookmarks/data/mappers/bookmark_mapper.h"

namespace tellwick::bookmarks {

namespace {

// The id settles the order of rows created at the same moment, so it does not vary between reads.
constexpr const char* kBookmarkOrder = "created_at ASC, id ASC";

BookmarkError bookmarkDatabaseError(database::DatabaseError error) {
  return BookmarkError{.kind = BookmarkError::Kind::database, .database = std::move(error)};
}

std::vector<BookmarkEntity> bookmarksFromRows(const std::vector<database::BookmarkEntry>& rows) {
  std::vector<BookmarkEntity> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(BookmarkMapper::fromEntry(row));
  return out;
}

// The column name becomes part of the SQL text, as a name cannot be bound, so it must be a fixed
// string from this code. The document id is bound to the placeholder.
database::Query bookmarksWhere(const char* column, const std::string& documentId) {
  return database::Query{.where = std::string(column) + " = ?", .args = {documentId}, .orderBy = kBookmarkOrder};
}

}  // namespace

std::string BookmarkError::message() const {
  switch (kind) {
    // The wrapped error is optional, hence the general text when there is none.
    case Kind::database: return database ? database->message() : std::string("database error");
    case Kind::noSuchDocument: return "the document does not exist";
    case Kind::otherProject: return "the document belongs to another project";
  }
  return {};
}

// An empty clock or id maker is replaced by the system time or a random UUID without braces;
// passing one's own makes the results predictable. The database is held by pointer and not owned,
// so it must outlive the repository.
BookmarkRepository::BookmarkRepository(database::AppDatabase& db, Clock clock, IdMaker newId)
    : db_(&db), clock_(std::move(clock)), newId_(std::move(newId)) {
  if (!clock_) clock_ = [] { return DateTime::now(); };
  if (!newId_) newId_ = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); };
}

// Checks the source, then the target, and returns the first failure without writing. It does not
// look for an existing link; a caller that wants none twice asks bookmarkExists first, as
// BookmarksBloc does.
Result<BookmarkEntity, BookmarkError> BookmarkRepository::createBookmark(const std::string& label,
                                                                         const std::string& sourceDocId,
                                                                         const std::string& targetDocId,
                                                                         const std::string& projectId) {
  const database::DocumentOperations documents(*db_);
  for (const std::string* id : {&sourceDocId, &targetDocId}) {
    auto row = documents.getDocumentById(*id);
    // Two levels: a failed read is a database error, while a read that worked but found no row
    // means the document does not exist.
    if (!row) return fail(bookmarkDatabaseError(row.error()));
    if (!row.value()) return fail(BookmarkError{.kind = BookmarkError::Kind::noSuchDocument, .database = std::nullopt});
    if (row.value()->projectId != projectId) {
      return fail(BookmarkError{.kind = BookmarkError::Kind::otherProject, .database = std::nullopt});
    }
  }
  // The returned entity keeps the clock's time as given, and only the row is converted. With a
  // local clock at UTC+2, 14:00 is returned but 12:00 is stored, and the mapper makes it 14:00
  // again when read.
  BookmarkEntity bookmark{newId_(), sourceDocId, targetDocId, label, clock_()};
  // Stored in UTC, so stored times sort as texts.
  auto row = database::BookmarksTableCompanion::insert(bookmark.id, bookmark.sourceDocId, bookmark.targetDocId,
                                                       bookmark.createdAt.toUtc(), projectId, bookmark.label);
  if (auto inserted = db_->bookmarksTable().insert(row); !inserted) return fail(bookmarkDatabaseError(inserted.error()));
  return bookmark;
}

// One row is enough to answer, hence the limit. The order of the ids matters: a link from A to B
// does not count as one from B to A.
Result<bool, BookmarkError> BookmarkRepository::bookmarkExists(const std::string& sourceDocId,
                                                               const std::string& targetDocId) {
  auto rows = db_->bookmarksTable().select(database::Query{
      .where = "source_doc_id = ? AND target_doc_id = ?", .args = {sourceDocId, targetDocId}, .limit = 1});
  if (!rows) return fail(bookmarkDatabaseError(rows.error()));
  return !rows.value().empty();
}

Result<void, BookmarkError> BookmarkRepository::deleteBookmark(const std::string& id) {
  if (auto deleted = db_->bookmarksTable().deleteWhere(database::Where{"id = ?", {id}}); !deleted) {
    return fail(bookmarkDatabaseError(deleted.error()));
  }
  return {};
}

Result<std::vector<BookmarkEntity>, BookmarkError> BookmarkRepository::getBookmarks(const std::string& documentId) {
  auto rows = db_->bookmarksTable().select(bookmarksWhere("source_doc_id", documentId));
  if (!rows) return fail(bookmarkDatabaseError(rows.error()));
  return bookmarksFromRows(rows.value());
}

Result<std::vector<BookmarkEntity>, BookmarkError> BookmarkRepository::getBacklinks(const std::string& documentId) {
  auto rows = db_->bookmarksTable().select(bookmarksWhere("target_doc_id", documentId));
  if (!rows) return fail(bookmarkDatabaseError(rows.error()));
  return bookmarksFromRows(rows.value());
}

// Uses the same filter and order as getBookmarks, so a delivery can replace that list as it
// stands.
Stream<std::vector<BookmarkEntity>> BookmarkRepository::watchBookmarks(const std::string& documentId) {
  return database::mapStream<std::vector<database::BookmarkEntry>, std::vector<BookmarkEntity>>(
      db_->bookmarksTable().watch(bookmarksWhere("source_doc_id", documentId)), bookmarksFromRows);
}

Stream<std::vector<BookmarkEntity>> BookmarkRepository::watchBacklinks(const std::string& documentId) {
  return database::mapStream<std::vector<database::BookmarkEntry>, std::vector<BookmarkEntity>>(
      db_->bookmarksTable().watch(bookmarksWhere("target_doc_id", documentId)), bookmarksFromRows);
}

// There are three outcomes: an error when the read fails, an empty optional when there is no such
// document, and otherwise the title. Unlike in createBookmark, a missing document is not an error
// here.
Result<std::optional<std::string>, BookmarkError> BookmarkRepository::getDocumentTitle(const std::string& documentId) {
  auto row = database::DocumentOperations(*db_).getDocumentById(documentId);
  if (!row) return fail(bookmarkDatabaseError(row.error()));
  if (!row.value()) return std::optional<std::string>();
  return std::optional<std::string>(row.value()->title);
}

}  // namespace tellwick::bookmarks
