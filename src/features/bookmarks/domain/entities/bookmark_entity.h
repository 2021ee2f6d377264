#pragma once

// A directed link from one binder document (its source) to another (its
// target), with an optional label that says how they relate.

#include <string>

#include "platform/time/date_time.h"

namespace tellwick::bookmarks {

struct BookmarkEntity {
  std::string id;
  std::string sourceDocId;
  std::string targetDocId;
  std::string label;  // empty when there is none
  DateTime createdAt;  // local time

  friend bool operator==(const BookmarkEntity&, const BookmarkEntity&) = default;
};

}  // namespace tellwick::bookmarks
