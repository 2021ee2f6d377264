#pragma once

// The book orders the books tab sends: a book moved from one position of
// the shown list to another, or dropped onto another book's place. Both
// give the link ids of the shown books in their new order, so the stored
// orders become 0 to n-1 whatever gaps or duplicates they had.

#include <optional>
#include <string>
#include <vector>

#include "features/series/domain/entities/series_book_entity.h"

namespace tellwick::series {

// None when either position is outside the list or they are equal.
std::optional<std::vector<std::string>> bookIdsAfterMove(const std::vector<SeriesBookEntity>& books, int from, int to);
// The book whose project is `projectId` takes position `target`; the books
// between shift by one. None when no shown book has that project or it is
// already there.
std::optional<std::vector<std::string>> bookIdsAfterDrop(const std::vector<SeriesBookEntity>& books,
                                                         const std::string& projectId, int target);

}  // namespace tellwick::series
