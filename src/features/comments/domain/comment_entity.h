#pragma once

// A comment on a range of one text node, or a reply to another comment
// (a reply carries its parent's anchor). Comments of outside reviewers are
// read-only copies from the shared table.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/time/date_time.h"

namespace tellwick::comments {

struct CommentEntity {
  std::string id;
  std::string documentId;
  std::string anchorNodeId;  // empty: a comment on the whole document
  std::int64_t anchorStartOffset = 0;
  std::int64_t anchorEndOffset = 0;  // exclusive
  std::string body;
  std::optional<std::string> authorId;
  std::string authorName;
  DateTime createdAt;
  std::optional<DateTime> resolvedAt;  // none: open
  bool isExternal = false;
  std::optional<std::string> parentCommentId;  // none: a thread's root

  bool isResolved() const { return resolvedAt.has_value(); }
  bool isReply() const { return parentCommentId.has_value(); }

  friend bool operator==(const CommentEntity&, const CommentEntity&) = default;
};

}  // namespace tellwick::comments
