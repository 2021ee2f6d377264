#pragma once

// The states of one project's binder. A loaded binder compares by value over
// its fields, the tree by node identity (any rebuild gives a new state).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/binder/domain/document_tree_node.h"
#include "features/binder/domain/section_type_suggestion.h"

namespace tellwick::binder {

struct BinderInitial {
  friend bool operator==(const BinderInitial&, const BinderInitial&) = default;
};

struct BinderLoading {
  friend bool operator==(const BinderLoading&, const BinderLoading&) = default;
};

struct BinderLoaded {
  std::string projectId;
  DocumentTree tree;  // the roots of the unfiltered tree
  // Every document as loaded, by sort order, compendium entries left out.
  // Shared with the tree and with copies of this state.
  std::shared_ptr<const DocumentList> documentList = std::make_shared<const DocumentList>();
  std::int64_t totalWordCount = 0;
  std::optional<std::string> focusedDocumentId;
  std::string searchQuery;
  std::vector<std::string> selectedDocumentIds;  // a set in insertion order
  std::optional<std::string> selectionAnchorId;
  std::optional<SectionTypeSuggestion> pendingSuggestion;

  const DocumentList& documents() const { return *documentList; }

  // Absent or null values keep the field, so a copy can never set the focus,
  // the search or the selection to none; the clear flags win over a value.
  struct Changes {
    std::optional<std::string> focusedDocumentId{};
    std::optional<std::string> searchQuery{};
    std::optional<std::vector<std::string>> selectedDocumentIds{};
    std::optional<std::string> selectionAnchorId{};
    bool clearSelectionAnchor = false;
    std::optional<SectionTypeSuggestion> pendingSuggestion{};
    bool clearPendingSuggestion = false;
  };
  BinderLoaded copyWith(const Changes& changes) const;

  // Derived on every call.
  std::vector<const DocumentEntity*> flattenedVisibleDocuments() const;
  DocumentTree displayTree() const;
  // The selected documents among the visible ones, in display order.
  std::vector<const DocumentEntity*> selectedDocuments() const;
  bool isMultiSelecting() const { return selectedDocumentIds.size() > 1; }
  bool isSearching() const { return !searchQuery.empty(); }
  bool isSelected(const std::string& id) const;
  // The first document with the id, collapsed folders included; null if none.
  const DocumentEntity* findDocument(const std::string& id) const;

  friend bool operator==(const BinderLoaded& a, const BinderLoaded& b);
};

struct BinderError {
  std::string message;  // the fixed user text, "Failed to load binder"
  std::string error;    // the failure's own text
  friend bool operator==(const BinderError&, const BinderError&) = default;
};

using BinderState = std::variant<BinderInitial, BinderLoading, BinderLoaded, BinderError>;

// The loaded state's documents; null for no state and for one not loaded.
inline const DocumentList* loadedDocumentsOf(const BinderState* state) {
  const auto* loaded = state ? std::get_if<BinderLoaded>(state) : nullptr;
  return loaded ? &loaded->documents() : nullptr;
}

}  // namespace tellwick::binder
