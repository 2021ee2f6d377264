#pragma once

// A bookmarks row made into the entity the rest of the feature handles.

#include "features/bookmarks/domain/entities/bookmark_entity.h"

namespace tellwick::database {
struct BookmarkEntry;
}

namespace tellwick::bookmarks {

struct BookmarkMapper {
  // The row's project id is not carried.
  static BookmarkEntity fromEntry(const database::BookmarkEntry& row);
};

}  // namespace tellwick::bookmarks
