#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "features/bookmarks/domain/entities/bookmark_entity.h"

namespace tellwick::bookmarks {

struct BookmarksEvent {
  virtual ~BookmarksEvent() = default;
};

// Reads the document's bookmarks and backlinks and follows both.
struct LoadBookmarks : BookmarksEvent {
  explicit LoadBookmarks(std::string id) : documentId(std::move(id)) {}
  std::string documentId;
};

// A pair that is already linked is left as it is. Both documents must belong to `projectId`.
struct AddBookmark : BookmarksEvent {
  AddBookmark(std::string source, std::string target, std::string l, std::string project)
      : sourceDocId(std::move(source)), targetDocId(std::move(target)), label(std::move(l)), projectId(std::move(project)) {}
  std::string sourceDocId;
  std::string targetDocId;
  std::string label;
  std::string projectId;
};

// Serves a backlink too: it deletes the other document's bookmark.
struct RemoveBookmark : BookmarksEvent {
  explicit RemoveBookmark(std::string id) : bookmarkId(std::move(id)) {}
  std::string bookmarkId;
};

// From the watches of load number `load`.
struct BookmarksStreamUpdated : BookmarksEvent {
  BookmarksStreamUpdated(std::uint64_t l, std::vector<BookmarkEntity> list) : load(l), bookmarks(std::move(list)) {}
  std::uint64_t load;
  std::vector<BookmarkEntity> bookmarks;
};

struct BacklinksStreamUpdated : BookmarksEvent {
  BacklinksStreamUpdated(std::uint64_t l, std::vector<BookmarkEntity> list) : load(l), backlinks(std::move(list)) {}
  std::uint64_t load;
  std::vector<BookmarkEntity> backlinks;
};

// Sent by either watch of a load when its read failed.
struct BookmarksWatchFailed : BookmarksEvent {
  BookmarksWatchFailed(std::uint64_t l, std::string e) : load(l), error(std::move(e)) {}
  std::uint64_t load;
  std::string error;
};

}  // namespace tellwick::bookmarks
