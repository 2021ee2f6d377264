#include "core/database/operations/comment_operations.h"

#include <vector>

#include "core/database/app_database.h"

namespace tellwick::database {

namespace {

// Two rows are asked for, so a second mirror is seen without reading them all.
Query mirrorOfDocument(const std::string& documentId) {
  return Query{.where = "document_id = ?", .args = {documentId}, .limit = 2};
}

template <class Row>
Result<std::optional<Row>, DatabaseError> commentSingleMirror(Result<std::vector<Row>, DatabaseError> rows,
                                                              const char* kind, const std::string& documentId) {
  if (!rows) return fail(rows.error());
  if (rows.value().size() > 1) {
    return fail(DatabaseError(ArgumentError{std::string("More than one ") + kind + " mirrors document " + documentId}));
  }
  if (rows.value().empty()) return std::optional<Row>();
  return std::optional<Row>(std::move(rows.value().front()));
}

}  // namespace

Result<std::optional<CharacterRow>, DatabaseError> CommentOperations::getCharacterByDocumentId(
    const std::string& documentId) const {
  return commentSingleMirror(db_->characters().select(mirrorOfDocument(documentId)), "character", documentId);
}

Result<std::optional<LocationRow>, DatabaseError> CommentOperations::getLocationByDocumentId(
    const std::string& documentId) const {
  return commentSingleMirror(db_->locations().select(mirrorOfDocument(documentId)), "location", documentId);
}

Result<std::optional<OrganizationRow>, DatabaseError> CommentOperations::getOrganizationByDocumentId(
    const std::string& documentId) const {
  return commentSingleMirror(db_->organizations().select(mirrorOfDocument(documentId)), "organization", documentId);
}

}  // namespace tellwick::database
