#pragma once

// What the tags state holder holds. The filter set and the link map are
// shared and never changed in place: a change that alters one makes a new
// object, so readers (the binder) redraw on identity alone.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "features/tags/domain/tag_entity.h"

namespace tellwick::tags {

using TagIdSet = std::set<std::string>;
// Document id to its tag ids; no entry holds an empty list.
using DocumentTagIds = std::map<std::string, std::vector<std::string>>;

struct TagsInitial {
  friend bool operator==(const TagsInitial&, const TagsInitial&) = default;
};

struct TagsLoading {
  friend bool operator==(const TagsLoading&, const TagsLoading&) = default;
};

struct TagsLoaded {
  std::string projectId;
  // In name order as delivered; a tag created here is appended until the next delivery.
  std::vector<TagEntity> tags;
  std::shared_ptr<const TagIdSet> activeFilterTagIds = std::make_shared<const TagIdSet>();
  std::shared_ptr<const DocumentTagIds> documentTagIds = std::make_shared<const DocumentTagIds>();
  std::optional<std::string> errorMessage;  // the last failed change; no view shows it

  bool isFiltering() const { return !activeFilterTagIds->empty(); }
  // The entries of `tags` the document carries, in the order of `tags`.
  std::vector<TagEntity> tagsForDocument(const std::string& documentId) const;
  // The document's tag ids; null when it has none.
  const std::vector<std::string>* tagIdsOf(const std::string& documentId) const;

  // By value: the set and the map by content.
  friend bool operator==(const TagsLoaded& a, const TagsLoaded& b);
};

struct TagsError {
  std::string message;  // "Failed to load tags"
  friend bool operator==(const TagsError&, const TagsError&) = default;
};

using TagsState = std::variant<TagsInitial, TagsLoading, TagsLoaded, TagsError>;

}  // namespace tellwick::tags
