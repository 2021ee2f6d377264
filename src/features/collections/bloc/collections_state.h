#pragma once

// What the collections state holder holds.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/collections/domain/collection_entity.h"
#include "features/documents/domain/document_entity.h"

namespace tellwick::collections {

struct CollectionsInitial {
  friend bool operator==(const CollectionsInitial&, const CollectionsInitial&) = default;
};

struct CollectionsLoading {
  friend bool operator==(const CollectionsLoading&, const CollectionsLoading&) = default;
};

struct CollectionsLoaded {
  std::string projectId;
  std::vector<CollectionEntity> collections;  // in sort order
  std::optional<std::string> selectedCollectionId;
  // A snapshot taken at the last refresh; edits do not change it.
  std::vector<binder::DocumentEntity> matchingDocuments;
  std::optional<std::string> errorMessage;  // the last failed change; no view shows it

  // The first collection with the selected id; none without one.
  const CollectionEntity* selectedCollection() const;

  struct Changes {
    std::optional<std::vector<CollectionEntity>> collections{};
    std::optional<std::string> selectedCollectionId{};
    std::optional<std::vector<binder::DocumentEntity>> matchingDocuments{};
    std::optional<std::string> errorMessage{};
    bool clearSelection = false;  // wins over selectedCollectionId
    bool clearError = false;      // wins over errorMessage
  };
  CollectionsLoaded copyWith(Changes changes) const;

  friend bool operator==(const CollectionsLoaded&, const CollectionsLoaded&) = default;
};

struct CollectionsError {
  std::string message;  // "Failed to load collections"
  friend bool operator==(const CollectionsError&, const CollectionsError&) = default;
};

using CollectionsState = std::variant<CollectionsInitial, CollectionsLoading, CollectionsLoaded, CollectionsError>;

}  // namespace tellwick::collections
