/*
 * Works out a new book order by moving one entry in a copy of the list and collecting the ids, so
 * the caller's list stays as it was; a drop is first turned into a move by finding the book's
 * position.
 */
#include "features/series/bloc/series_book_moves.h"

#include <algorithm>

namespace tellwick::series {

std::optional<std::vector<std::string>> bookIdsAfterMove(const std::vector<SeriesBookEntity>& books, int from,
                                                         int to) {
  const int n = static_cast<int>(books.size());
  if (from < 0 || to < 0 || from >= n || to >= n || from == to) return std::nullopt;
  std::vector<SeriesBookEntity> moved = books;
  SeriesBookEntity book = moved[static_cast<std::size_t>(from)];
  moved.erase(moved.begin() + from);
  // `to` is the position in the finished list, as the book is already taken out. Moving 0 to 2 in
  // A, B, C, D leaves B, C, D and gives B, C, A, D; the last position, 3, appends.
  moved.insert(moved.begin() + to, std::move(book));
  std::vector<std::string> ids;
  ids.reserve(moved.size());
  for (const auto& b : moved) ids.push_back(b.id);
  return ids;
}

std::optional<std::vector<std::string>> bookIdsAfterDrop(const std::vector<SeriesBookEntity>& books,
                                                         const std::string& projectId, int target) {
  const auto it = std::find_if(books.begin(), books.end(), [&](const auto& b) { return b.projectId == projectId; });
  if (it == books.end()) return std::nullopt;
  return bookIdsAfterMove(books, static_cast<int>(it - books.begin()), target);
}

}  // namespace tellwick::series
