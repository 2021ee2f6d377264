/*
 * Turns a flat list of binder records into reading order. treeOrder groups records by parent and
 * walks them depth first, and the public orderings filter or regroup the positions it yields
 * before pick copies the records. For compiling, front matter goes first and back matter last,
 * both by rank, with the body between them in tree order. Positions and string views refer to the
 * caller's list, which must stay unchanged while they are in use.
 */
#include "features/documents/domain/manuscript_order.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tellwick {

using binder::DocumentEntity;
using binder::DocumentType;
using binder::SectionType;

namespace {

// Positions into the input, so that the walk copies each record once.
using Group = std::vector<std::size_t>;

// A parent comes right before its descendants. With A at sort order 1, B at 2 and A1 under A, the
// result is A, A1, B, whatever order the records came in.
std::vector<std::size_t> treeOrder(const std::vector<DocumentEntity>& items) {
  // Views into the items' own ids: no id is copied.
  Group topLevel;
  std::vector<std::string_view> parentOrder;  // parent ids as they first occur
  std::unordered_map<std::string_view, Group> children;
  std::unordered_set<std::string_view> ids;
  ids.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const DocumentEntity& item = items[i];
    ids.insert(item.id);
    if (!item.parentId) {
      topLevel.push_back(i);
      continue;
    }
    auto [it, inserted] = children.try_emplace(*item.parentId);
    if (inserted) parentOrder.push_back(*item.parentId);
    it->second.push_back(i);
  }
  // Compares siblings only by sortOrder; the stable sort leaves ties in input order.
  const auto bySortOrder = [&](std::size_t a, std::size_t b) { return items[a].sortOrder < items[b].sortOrder; };
  std::stable_sort(topLevel.begin(), topLevel.end(), bySortOrder);
  for (auto& [parent, group] : children) std::stable_sort(group.begin(), group.end(), bySortOrder);

  std::vector<std::size_t> order;
  order.reserve(items.size());
  // Each item is taken once, so repeated ids cannot send the walk round again.
  std::vector<bool> taken(items.size(), false);
  const auto walk = [&](const Group& start) {
    // A stack of positions in groups keeps deep trees off the call stack.
    std::vector<std::pair<const Group*, std::size_t>> stack{{&start, 0}};
    while (!stack.empty()) {
      auto& [group, next] = stack.back();
      if (next == group->size()) {
        stack.pop_back();
        continue;
      }
      // The position is advanced before a child group is pushed, because the push may reallocate
      // the stack and leave group and next dangling.
      const std::size_t index = (*group)[next++];
      if (taken[index]) continue;
      taken[index] = true;
      order.push_back(index);
      const auto found = children.find(items[index].id);
      if (found != children.end()) stack.emplace_back(&found->second, 0);
    }
  };
  walk(topLevel);
  // Groups whose parent id isn't in the list are walked after the top-level tree, in the order
  // those ids first occurred. Going through the map instead would give an unspecified order.
  for (const std::string_view parent : parentOrder) {
    if (!ids.contains(parent)) walk(children.at(parent));
  }
  return order;
}

bool isPartFolder(const DocumentEntity& item) {
  return item.isFolder && documentSectionType(item) == SectionType::part;
}

// Whether no folder above the item is one of the binder's folders of another
// kind (notes, characters, research…). The walk ends at an item seen before.
bool inManuscript(const DocumentEntity& item, const std::unordered_map<std::string_view, std::size_t>& byId,
                  const std::vector<DocumentEntity>& items) {
  std::unordered_set<std::string_view> seen;
  std::optional<std::string> parent = item.parentId;
  while (parent) {
    const auto found = byId.find(*parent);
    if (found == byId.end() || !seen.insert(*parent).second) return true;
    const DocumentEntity& above = items[found->second];
    if (above.folderType && *above.folderType != binder::FolderType::manuscript) return false;
    parent = above.parentId;
  }
  return true;
}

bool isManuscriptItem(const DocumentEntity& item) {
  // Among folders only parts qualify; other folders drop out, but their chapters and scenes are
  // judged on their own.
  if (item.isFolder) return isPartFolder(item);
  return item.documentType == DocumentType::chapter || item.documentType == DocumentType::scene ||
         item.documentType == DocumentType::beat;
}

// Rank within front matter (halfTitle 0 … foreword 5) or back matter
// (appendix 0 … colophon 5): the declaration order does both.
int matterRank(SectionType type) {
  // Works only for front or back matter types; for any other the difference would be no rank at
  // all.
  const int position = static_cast<int>(type);
  return binder::isFrontMatter(type) ? position - static_cast<int>(SectionType::halfTitle)
                                     : position - static_cast<int>(SectionType::appendix);
}

std::vector<DocumentEntity> pick(const std::vector<DocumentEntity>& items, const std::vector<std::size_t>& order) {
  std::vector<DocumentEntity> out;
  out.reserve(order.size());
  for (std::size_t index : order) out.push_back(items[index]);
  return out;
}

}  // namespace

std::optional<SectionType> documentSectionType(const DocumentEntity& item) {
  // Kept in a local so that the view passed below has a string to point to.
  const std::optional<std::string> name = item.sectionType();
  if (!name) return std::nullopt;
  return binder::sectionTypeFromString(std::string_view(*name));
}

std::vector<DocumentEntity> canonicalOrder(const std::vector<DocumentEntity>& items, bool manuscriptOnly) {
  // The filter runs after the walk, so a scene in a dropped folder keeps the place the tree gave
  // it.
  std::vector<std::size_t> order = treeOrder(items);
  if (manuscriptOnly) {
    std::erase_if(order, [&](std::size_t index) { return !isManuscriptItem(items[index]); });
  }
  return pick(items, order);
}

// The views returned point into the ids of items and are valid only as long as that list is.
std::unordered_set<std::string_view> sectionFolderIds(const std::vector<DocumentEntity>& items) {
  std::unordered_map<std::string_view, std::size_t> byId;
  std::unordered_set<std::string_view> holdingDocuments;
  byId.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    byId.emplace(items[i].id, i);
    if (!items[i].isFolder && items[i].parentId) holdingDocuments.insert(*items[i].parentId);
  }
  std::unordered_set<std::string_view> out;
  for (const DocumentEntity& item : items) {
    if (!item.isFolder) continue;
    const std::optional<SectionType> type = documentSectionType(item);
    // A folder marked as part or chapter counts even when it holds no document.
    if (type == SectionType::part || type == SectionType::chapter) {
      out.insert(item.id);
      continue;
    }
    // The binder's own kinds of folder (the manuscript's root among them)
    // hold a book; they are none of its chapters.
    if (item.sectionType() || item.folderType) continue;
    // Only direct parents of documents were collected, so a folder with nothing but subfolders
    // isn't added here.
    if (holdingDocuments.contains(item.id) && inManuscript(item, byId, items)) out.insert(item.id);
  }
  return out;
}

std::vector<DocumentEntity> canonicalCompileOrder(const std::vector<DocumentEntity>& items) {
  const std::unordered_set<std::string_view> sectionFolders = sectionFolderIds(items);
  struct Kept {
    std::size_t index;
    std::optional<SectionType> section;
  };
  std::vector<Kept> front;
  std::vector<Kept> body;
  std::vector<Kept> back;
  for (std::size_t index : treeOrder(items)) {
    const DocumentEntity& item = items[index];
    // A skipped folder doesn't take its contents with it: each record is judged by its own flag.
    if (!item.includeInCompile || (item.isFolder && !sectionFolders.contains(item.id))) continue;
    const std::optional<SectionType> section = documentSectionType(item);
    if (section && binder::isFrontMatter(*section)) {
      front.push_back({index, section});
    } else if (section && binder::isBackMatter(*section)) {
      back.push_back({index, section});
    } else {
      body.push_back({index, section});
    }
  }
  // The dereference needs a section, which records in front and back have by the tests above; body
  // is never sorted.
  const auto byRank = [](const Kept& a, const Kept& b) { return matterRank(*a.section) < matterRank(*b.section); };
  std::stable_sort(front.begin(), front.end(), byRank);
  std::stable_sort(back.begin(), back.end(), byRank);

  std::vector<std::size_t> order;
  order.reserve(front.size() + body.size() + back.size());
  for (const auto* list : {&front, &body, &back}) {
    for (const Kept& kept : *list) order.push_back(kept.index);
  }
  return pick(items, order);
}

}  // namespace tellwick
