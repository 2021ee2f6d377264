/*
 * Copies fields one to one between a stored row and the entity. Only the form of the times
 * changes, local in the entity and UTC in the store, so the moment itself survives a round trip.
 */
#include "features/comments/data/comment_mapper.h"

namespace tellwick::comments {

CommentEntity CommentMapper::fromRow(const database::CommentRow& row) {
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

database::CommentsCompanion CommentMapper::toCompanion(const CommentEntity& comment) {
  database::CommentsCompanion c;
  c.id = comment.id;
  c.documentId = comment.documentId;
  c.anchorNodeId = comment.anchorNodeId;
  c.anchorStartOffset = comment.anchorStartOffset;
  c.anchorEndOffset = comment.anchorEndOffset;
  c.body = comment.body;
  // Assigned only when present, as are resolvedAt and parentCommentId below, because an empty
  // optional must not be dereferenced.
  if (comment.authorId) c.authorId = *comment.authorId;
  c.authorName = comment.authorName;
  // Stored in UTC, so that stored times sort as texts.
  c.createdAt = comment.createdAt.toUtc();
  if (comment.resolvedAt) c.resolvedAt = comment.resolvedAt->toUtc();
  c.isExternal = comment.isExternal;
  if (comment.parentCommentId) c.parentCommentId = *comment.parentCommentId;
  return c;
}

}  // namespace tellwick::comments
