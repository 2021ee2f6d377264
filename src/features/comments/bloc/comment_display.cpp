/*
 * Computes what is shown of a comment from plain arguments: age text, title, highlight color and
 * paint range, plus a ready-made reply with a fresh random id. Nothing here reads or writes a
 * store, so saving a reply is up to the caller. CommentHighlightData alone keeps state, replaced
 * as a whole by update.
 */
#include "features/comments/bloc/comment_display.h"

#include <QUuid>

#include <algorithm>

namespace tellwick::comments {

QString formatRelativeTime(const DateTime& createdAt, const DateTime& now) {
  // Each division drops the remainder, so 119 minutes reads "1h ago" and 13 days "1w ago". A
  // createdAt later than now counts as less than one minute and reads "just now".
  const std::int64_t micros = (now - createdAt).count();
  const std::int64_t minutes = micros / 60'000'000;
  const std::int64_t hours = minutes / 60;
  const std::int64_t days = hours / 24;
  if (minutes < 1) return QStringLiteral("just now");
  if (minutes < 60) return QString::number(minutes) + QStringLiteral("m ago");
  if (hours < 24) return QString::number(hours) + QStringLiteral("h ago");
  if (days < 7) return QString::number(days) + QStringLiteral("d ago");
  if (days < 30) return QString::number(days / 7) + QStringLiteral("w ago");
  const DateTime local = createdAt.toLocal();
  return QStringLiteral("%1/%2/%3").arg(local.month()).arg(local.day()).arg(local.year());
}

CommentsPanelTitle commentsPanelTitle(int unresolvedCount, int totalCount) {
  CommentsPanelTitle t;
  t.title = QStringLiteral("Comments (%1)").arg(unresolvedCount);
  if (unresolvedCount < totalCount) t.mutedTotal = QStringLiteral(" / %1").arg(totalCount);
  return t;
}

std::optional<CommentEntity> buildCommentReply(const CommentEntity& parent, const QString& text,
                                               const std::string& documentId, const std::string& authorName,
                                               const DateTime& now) {
  const QString body = text.trimmed();
  if (body.isEmpty()) return std::nullopt;
  CommentEntity reply;
  reply.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  reply.documentId = documentId;
  reply.anchorNodeId = parent.anchorNodeId;
  reply.anchorStartOffset = parent.anchorStartOffset;
  reply.anchorEndOffset = parent.anchorEndOffset;
  reply.body = body.toStdString();
  reply.authorName = authorName;
  reply.createdAt = now;
  reply.isExternal = false;
  reply.parentCommentId = parent.id;
  return reply;
}

std::uint32_t commentHighlightColor(const CommentEntity& comment, const std::optional<std::string>& activeId) {
  // The order of the tests is the rule: active wins over resolved, and resolved over external.
  if (activeId && *activeId == comment.id) return 0x50FFC107;
  if (comment.isResolved()) return 0x20BDBDBD;
  return comment.isExternal ? 0x302196F3 : 0x30FFC107;
}

std::optional<CommentRange> commentPaintRange(const CommentEntity& comment, std::int64_t textLength) {
  if (comment.anchorNodeId.empty() || textLength <= 0) return std::nullopt;
  // Each end is clamped on its own. In a text of 10 characters an anchor from 8 to 20 paints 8 to
  // 10, while one from 12 to 20 collapses to 10 and 10 and paints nothing.
  const std::int64_t start = std::clamp<std::int64_t>(comment.anchorStartOffset, 0, textLength);
  const std::int64_t end = std::clamp<std::int64_t>(comment.anchorEndOffset, 0, textLength);
  if (start >= end) return std::nullopt;
  return CommentRange{start, end};
}

void CommentHighlightData::update(std::optional<std::string> activeCommentId, std::vector<CommentEntity> comments) {
  // Both members change before the signal, so a slot never sees the new id with the old list.
  activeCommentId_ = std::move(activeCommentId);
  comments_ = std::move(comments);
  emit changed();
}

}  // namespace tellwick::comments
