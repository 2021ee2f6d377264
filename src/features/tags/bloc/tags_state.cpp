/*
 * Answers lookups on a loaded state and compares two such states by content.
 */
#include "features/tags/bloc/tags_state.h"

#include <algorithm>

namespace tellwick::tags {

// The pointer leads into the shared map, so it is valid only while some state still holds that
// map.
const std::vector<std::string>* TagsLoaded::tagIdsOf(const std::string& documentId) const {
  const auto it = documentTagIds->find(documentId);
  return it == documentTagIds->end() ? nullptr : &it->second;
}

std::vector<TagEntity> TagsLoaded::tagsForDocument(const std::string& documentId) const {
  std::vector<TagEntity> out;
  const auto* ids = tagIdsOf(documentId);
  if (!ids) return out;
  for (const TagEntity& tag : tags) {
    if (std::find(ids->begin(), ids->end(), tag.id) != ids->end()) out.push_back(tag);
  }
  return out;
}

bool operator==(const TagsLoaded& a, const TagsLoaded& b) {
  // The same object is equal without a look inside; otherwise both pointers are followed, so
  // neither may be null.
  const auto same = [](const auto& x, const auto& y) { return x == y || *x == *y; };
  return a.projectId == b.projectId && a.tags == b.tags && same(a.activeFilterTagIds, b.activeFilterTagIds) &&
         same(a.documentTagIds, b.documentTagIds) && a.errorMessage == b.errorMessage;
}

}  // namespace tellwick::tags
