#pragma once

// The comments of one document, and the look-ups of the character, location
// or organization a binder document mirrors. Comments synced in from other
// devices may lack values; the read fills them instead of failing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/characters_table.h"
#include "core/database/tables/comments_table.h"
#include "core/database/tables/database_error.h"
#include "core/database/tables/locations_table.h"
#include "core/database/tables/organizations_table.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {

class AppDatabase;

class CommentOperations {
 public:
  explicit CommentOperations(AppDatabase& db) : db_(&db) {}
  virtual ~CommentOperations() = default;

  // In anchor order (start offset ascending); rows without an id or document
  // id are left out, and the project id is never read.
  virtual Result<std::vector<CommentRow>, DatabaseError> getCommentsForDocument(const std::string& documentId) const;
  // The same list at once and after every change of the comments table.
  virtual Stream<std::vector<CommentRow>> watchCommentsForDocument(const std::string& documentId) const;
  // The new row's rowid; an id already present fails.
  virtual Result<std::int64_t, DatabaseError> insertComment(const CommentsCompanion& companion) const;
  // Replies stay, still naming the deleted parent.
  virtual Result<int, DatabaseError> deleteCommentById(const std::string& id) const;
  virtual Result<int, DatabaseError> resolveComment(const std::string& id) const;
  virtual Result<int, DatabaseError> unresolveComment(const std::string& id) const;

  // Sync can leave two mirrors of one document: the first by (createdAt, id)
  // is taken and the duplicate logged.
  Result<std::optional<CharacterRow>, DatabaseError> getCharacterByDocumentId(const std::string& documentId) const;
  Result<std::optional<LocationRow>, DatabaseError> getLocationByDocumentId(const std::string& documentId) const;
  Result<std::optional<OrganizationRow>, DatabaseError> getOrganizationByDocumentId(
      const std::string& documentId) const;

  // The query text, shared by the read and the watch.
  static const char* commentsForDocumentQuery();

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database
