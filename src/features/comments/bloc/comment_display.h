#pragma once

// What the comments panel and the comment highlights show of a comment,
// kept apart from the widgets so that it is tested without them.

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/comments/domain/comment_entity.h"
#include "platform/time/date_time.h"

namespace tellwick::comments {

// "just now", "5m ago", "3h ago", "2d ago", "2w ago", then "4/15/2024".
QString formatRelativeTime(const DateTime& createdAt, const DateTime& now);

// "Comments (3)"; the muted " / 5" only when some comments are not open threads.
struct CommentsPanelTitle {
  QString title;
  std::optional<QString> mutedTotal;
};
CommentsPanelTitle commentsPanelTitle(int unresolvedCount, int totalCount);

// A reply to `parent`, on the parent's anchor; none for a blank text.
std::optional<CommentEntity> buildCommentReply(const CommentEntity& parent, const QString& text,
                                               const std::string& documentId, const std::string& authorName,
                                               const DateTime& now);

// The fill of a comment's anchored range, 0xAARRGGBB.
std::uint32_t commentHighlightColor(const CommentEntity& comment, const std::optional<std::string>& activeId);

// The range to paint within a node's text of `textLength` characters:
// clamped to the text, none when empty.
struct CommentRange {
  std::int64_t start = 0;
  std::int64_t end = 0;
};
std::optional<CommentRange> commentPaintRange(const CommentEntity& comment, std::int64_t textLength);

// The comments the highlight layer paints and the active one; the editor
// screen updates it on every comments state.
class CommentHighlightData : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  const std::vector<CommentEntity>& comments() const { return comments_; }
  const std::optional<std::string>& activeCommentId() const { return activeCommentId_; }
  void update(std::optional<std::string> activeCommentId, std::vector<CommentEntity> comments);

 signals:
  void changed();

 private:
  std::vector<CommentEntity> comments_;
  std::optional<std::string> activeCommentId_;
};

}  // namespace tellwick::comments
