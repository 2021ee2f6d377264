#pragma once

// The bookmarks table: links between documents, read both ways and watched.
// The assistant's bookmark tools call this too, with ids taken from a
// model's output, so a link is written only between two documents of the
// project it is made in (either may be in the trash).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/bookmarks/domain/entities/bookmark_entity.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::bookmarks {

struct BookmarkError {
  enum class Kind { database, noSuchDocument, otherProject };
  Kind kind = Kind::database;
  std::optional<database::DatabaseError> database;  // for Kind::database

  // The error's own text, shown after "Failed to … bookmark: ".
  std::string message() const;
};

class BookmarkRepository {
 public:
  using Clock = std::function<DateTime()>;  // local now
  using IdMaker = std::function<std::string()>;

  explicit BookmarkRepository(database::AppDatabase& db, Clock clock = {}, IdMaker newId = {});
  virtual ~BookmarkRepository() = default;

  // A new random id and the current time; stores `projectId` with the row.
  // Refused, writing nothing, when either document is missing or is not a
  // document of `projectId`. No duplicate test here.
  virtual Result<BookmarkEntity, BookmarkError> createBookmark(const std::string& label,
                                                               const std::string& sourceDocId,
                                                               const std::string& targetDocId,
                                                               const std::string& projectId);
  // Labels are not compared.
  virtual Result<bool, BookmarkError> bookmarkExists(const std::string& sourceDocId, const std::string& targetDocId);
  // An id without a row is no error.
  virtual Result<void, BookmarkError> deleteBookmark(const std::string& id);
  // Oldest first (ties by id).
  virtual Result<std::vector<BookmarkEntity>, BookmarkError> getBookmarks(const std::string& documentId);
  virtual Result<std::vector<BookmarkEntity>, BookmarkError> getBacklinks(const std::string& documentId);
  // The same lists afresh after every change of the table, whoever wrote it.
  virtual Stream<std::vector<BookmarkEntity>> watchBookmarks(const std::string& documentId);
  virtual Stream<std::vector<BookmarkEntity>> watchBacklinks(const std::string& documentId);
  // Documents in the trash are found too; none when there is no such row.
  virtual Result<std::optional<std::string>, BookmarkError> getDocumentTitle(const std::string& documentId);

 private:
  database::AppDatabase* db_;
  Clock clock_;
  IdMaker newId_;
};

}  // namespace tellwick::bookmarks
