/*
 * Lifts the contents of top-level manuscript folders by one level and drops those folders, keeping
 * the order of the rest. It first gathers the folder ids, then walks up each document's parents to
 * see whether it lies below one.
 */
#include "features/export/data/ymra/ymra_module_documents.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "features/documents/domain/folder_type.h"

namespace tellwick::exporting::ymra {

std::vector<binder::DocumentEntity> moduleDocuments(std::vector<binder::DocumentEntity> documents) {
  std::unordered_set<std::string> roots;
  for (const auto& d : documents) {
    if (d.depth == 0 && d.isFolder && d.folderType == binder::FolderType::manuscript) roots.insert(d.id);
  }
  if (roots.empty()) return documents;

  std::unordered_map<std::string, const binder::DocumentEntity*> byId;
  // The pointers refer into the input list, which must stay unchanged while underRoot is in use.
  for (const auto& d : documents) byId.emplace(d.id, &d);
  // Walks up at most as many steps as there are documents, so a cycle of
  // parents in damaged rows ends.
  const auto underRoot = [&](const binder::DocumentEntity& d) {
    std::optional<std::string> parent = d.parentId;
    for (std::size_t steps = 0; parent && steps < documents.size(); ++steps) {
      if (roots.count(*parent)) return true;
      auto it = byId.find(*parent);
      if (it == byId.end()) return false;
      parent = it->second->parentId;
    }
    return false;
  };

  std::vector<binder::DocumentEntity> lifted;
  lifted.reserve(documents.size());
  for (const auto& d : documents) {
    if (roots.count(d.id)) continue;
    binder::DocumentEntity copy = d;
    // With Manuscript at depth 0, Act at 1 and Scene at 2, Act moves to 0 and loses its parent,
    // while Scene moves to 1 and keeps Act as its parent.
    if (underRoot(d)) {
      copy.depth = d.depth > 0 ? d.depth - 1 : 0;
      if (d.parentId && roots.count(*d.parentId)) copy.parentId.reset();
    }
    lifted.push_back(std::move(copy));
  }
  return lifted;
}

}  // namespace tellwick::exporting::ymra
