/*
 * Copies, queries and compares the loaded binder state. The selection is kept as ids and resolved
 * against the visible tree on each call, while the focus and a look-up by id work on the full
 * document list. The document queries return pointers, not copies, so a caller should keep the
 * state alive while using them.
 */
#include "features/binder/bloc/binder_state.h"

#include <algorithm>

namespace tellwick::binder {

BinderLoaded BinderLoaded::copyWith(const Changes& changes) const {
  BinderLoaded copy = *this;
  if (changes.focusedDocumentId) copy.focusedDocumentId = changes.focusedDocumentId;
  if (changes.searchQuery) copy.searchQuery = *changes.searchQuery;
  // A given but empty vector does empty the selection; only an absent one keeps it.
  if (changes.selectedDocumentIds) copy.selectedDocumentIds = *changes.selectedDocumentIds;
  if (changes.clearSelectionAnchor) copy.selectionAnchorId.reset();
  else if (changes.selectionAnchorId) copy.selectionAnchorId = changes.selectionAnchorId;
  if (changes.clearPendingSuggestion) copy.pendingSuggestion.reset();
  else if (changes.pendingSuggestion) copy.pendingSuggestion = changes.pendingSuggestion;
  return copy;
}

std::vector<const DocumentEntity*> BinderLoaded::flattenedVisibleDocuments() const {
  // Walks the unfiltered tree, so a search narrows neither this list nor the selection derived
  // from it.
  return flattenVisibleDocuments(tree);
}

DocumentTree BinderLoaded::displayTree() const { return filterDocumentTree(tree, searchQuery); }

bool BinderLoaded::isSelected(const std::string& id) const {
  return std::find(selectedDocumentIds.begin(), selectedDocumentIds.end(), id) != selectedDocumentIds.end();
}

std::vector<const DocumentEntity*> BinderLoaded::selectedDocuments() const {
  std::vector<const DocumentEntity*> out;
  if (selectedDocumentIds.empty()) return out;
  // Walking the visible list gives display order: ids c, a over visible a, b, c yield a, c. A
  // selected id that is not visible is left out.
  for (const DocumentEntity* d : flattenedVisibleDocuments()) {
    if (isSelected(d->id)) out.push_back(d);
  }
  return out;
}

const DocumentEntity* BinderLoaded::findDocument(const std::string& id) const {
  for (const auto& d : documents()) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

bool operator==(const BinderLoaded& a, const BinderLoaded& b) {
  // Copies share one document list, so equal pointers spare comparing it by value. Selected ids
  // must also match in order.
  return a.projectId == b.projectId && a.tree == b.tree &&
         (a.documentList == b.documentList || *a.documentList == *b.documentList) &&
         a.totalWordCount == b.totalWordCount && a.focusedDocumentId == b.focusedDocumentId &&
         a.searchQuery == b.searchQuery && a.selectedDocumentIds == b.selectedDocumentIds &&
         a.selectionAnchorId == b.selectionAnchorId && a.pendingSuggestion == b.pendingSuggestion;
}

}  // namespace tellwick::binder
