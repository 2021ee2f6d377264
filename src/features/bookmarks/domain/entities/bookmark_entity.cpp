/*
 * Turns a stored bookmark row into the entity, copying its ids and label and converting the
 * creation time to local.
 */
#include "features/bookmarks/domain/entities/bookmark_entity.h"

#include "core/database/tables/bookmarks_table.h"

namespace tellwick::bookmarks {

BookmarkEntity BookmarkEntity::fromEntry(const database::BookmarkEntry& row) {
  return BookmarkEntity{row.id, row.sourceDocId, row.targetDocId, row.label, row.createdAt.toLocal()};
}

}  // namespace tellwick::bookmarks
