/*
 * Maps a comment between its database row and the in-memory entity. Times are local in the entity
 * and UTC in the companion, so a comment that is read and written back keeps the same instants.
 */
#include "features/comments/domain/comment_entity.h"

namespace tellwick::comments {

CommentEntity CommentEntity::fromRow(const database::CommentRow& row) {
  CommentEntity c;
  c.id = row.id;
  c.documentId = row.documentId;
  c.anchorNodeId = row.anchorNodeId;
  c.anchorStartOffset = row.anchorStartOffset;
  c.anchorEndOffset = row.anchorEndOffset;
  c.body = row.body;
  c.authorId = row.authorId;
  c.authorName = row.authorName;
  c.createdAt = row.createdAt.toLocal();
  if (row.resolvedAt) c.resolvedAt = row.resolvedAt->toLocal();
  c.isExternal = row.isExternal;
  c.parentCommentId = row.parentCommentId;
  return c;
}

database::CommentsCompanion CommentEntity::toCompanion() const {
  database::CommentsCompanion c;
  c.id = id;
  c.documentId = documentId;
  c.anchorNodeId = anchorNodeId;
  c.anchorStartOffset = anchorStartOffset;
  c.anchorEndOffset = anchorEndOffset;
  c.body = body;
  // The three optional fields are assigned only when they hold a value. Otherwise the companion
  // keeps its own default for them, as with authorId here.
  if (authorId) c.authorId = *authorId;
  c.authorName = authorName;
  // Stored in UTC, so that stored times sort as texts.
  c.createdAt = createdAt.toUtc();
  if (resolvedAt) c.resolvedAt = resolvedAt->toUtc();
  c.isExternal = isExternal;
  if (parentCommentId) c.parentCommentId = *parentCommentId;
  return c;
}

}  // namespace tellwick::comments
