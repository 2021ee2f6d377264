/*
 * Defines the states of the bookmarks feature, held in a variant so that exactly one applies at a
 * time. They compare by value: two loaded states are equal only when the document and both lists
 * match.
 */
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "features/bookmarks/domain/entities/bookmark_entity.h"

namespace tellwick::bookmarks {

struct BookmarksInitial {
  friend bool operator==(const BookmarksInitial&, const BookmarksInitial&) = default;
};

// Carries no lists, so the earlier ones are gone while a load reads.
struct BookmarksLoading {
  friend bool operator==(const BookmarksLoading&, const BookmarksLoading&) = default;
};

struct BookmarksLoaded {
  std::string documentId;
  std::vector<BookmarkEntity> bookmarks;  // from the document, oldest first
  std::vector<BookmarkEntity> backlinks;  // to the document, oldest first
  friend bool operator==(const BookmarksLoaded&, const BookmarksLoaded&) = default;
};

// The message already says which action failed, as in "Failed to add bookmark: " and the cause.
struct BookmarksError {
  std::string message;
  friend bool operator==(const BookmarksError&, const BookmarksError&) = default;
};

using BookmarksState = std::variant<BookmarksInitial, BookmarksLoading, BookmarksLoaded, BookmarksError>;

}  // namespace tellwick::bookmarks
