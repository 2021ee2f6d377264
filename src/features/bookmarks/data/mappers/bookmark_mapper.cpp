/*
 * Copies a stored bookmark row into an entity and turns its creation time into local time.
 */
#include "features/bookmarks/data/mappers/bookmark_mapper.h"

#include "core/database/tables/bookmarks_table.h"

namespace tellwick::bookmarks {

BookmarkEntity BookmarkMapper::fromEntry(const database::BookmarkEntry& row) {
  return BookmarkEntity{row.id, row.sourceDocId, row.targetDocId, row.label, row.createdAt.toLocal()};
}

}  // namespace tellwick::bookmarks
