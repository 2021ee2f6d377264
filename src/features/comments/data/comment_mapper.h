#pragma once

// A comments row made into the entity, and the entity into the columns a new
// comment writes.

#include "core/database/tables/comments_table.h"
#include "features/comments/domain/comment_entity.h"

namespace tellwick::comments {

struct CommentMapper {
  // Times become local values.
  static CommentEntity fromRow(const database::CommentRow& row);
  // Optional columns only when present, the project left to the table.
  static database::CommentsCompanion toCompanion(const CommentEntity& comment);
};

}  // namespace tellwick::comments
