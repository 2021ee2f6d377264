/*
 * The messages that drive the collections state holder. Most are requests from outside: load a
 * project, change a collection, select one, refresh its matches. The last two come from the watch
 * that a load starts, and carry that load's number so that late ones can be dropped. Each event
 * owns its data, so the sender may change or discard its own afterwards.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/collections/domain/collection_entity.h"
#include "features/collections/domain/collection_matching.h"
#include "features/documents/domain/document_entity.h"

namespace tellwick::collections {

struct CollectionsEvent {
  virtual ~CollectionsEvent() = default;
};

// Loads the project's collections and follows the table.
struct LoadCollectionsEvent : CollectionsEvent {
  explicit LoadCollectionsEvent(std::string id) : projectId(std::move(id)) {}
  std::string projectId;
  friend bool operator==(const LoadCollectionsEvent&, const LoadCollectionsEvent&) = default;
};

// Carries no project id: the collection goes to the project loaded when the event is handled.
struct CreateCollectionEvent : CollectionsEvent {
  CreateCollectionEvent(std::string n, FilterCriteria c) : name(std::move(n)), criteria(std::move(c)) {}
  std::string name;
  FilterCriteria criteria;
  friend bool operator==(const CreateCollectionEvent&, const CreateCollectionEvent&) = default;
};

// Name and criteria both replace the stored ones, so a rename must pass the current criteria
// along.
struct UpdateCollectionEvent : CollectionsEvent {
  UpdateCollectionEvent(std::string i, std::string n, FilterCriteria c)
      : id(std::move(i)), name(std::move(n)), criteria(std::move(c)) {}
  std::string id;
  std::string name;
  FilterCriteria criteria;
  friend bool operator==(const UpdateCollectionEvent&, const UpdateCollectionEvent&) = default;
};

// Deleting the selected collection also clears the selection and its matches.
struct DeleteCollectionEvent : CollectionsEvent {
  explicit DeleteCollectionEvent(std::string i) : id(std::move(i)) {}
  std::string id;
  friend bool operator==(const DeleteCollectionEvent&, const DeleteCollectionEvent&) = default;
};

// None clears the selection.
struct SelectCollectionEvent : CollectionsEvent {
  explicit SelectCollectionEvent(std::optional<std::string> i) : id(std::move(i)) {}
  std::optional<std::string> id;
  friend bool operator==(const SelectCollectionEvent&, const SelectCollectionEvent&) = default;
};

// The binder's flat list and the tags' links, matched against the selected collection.
struct RefreshMatchingDocumentsEvent : CollectionsEvent {
  RefreshMatchingDocumentsEvent(std::vector<binder::DocumentEntity> d, DocumentTagMap t)
      : documents(std::move(d)), documentTagIds(std::move(t)) {}
  // The whole pool the filter draws from: a document left out of it cannot match.
  std::vector<binder::DocumentEntity> documents;
  // A document without an entry counts as having no tags.
  DocumentTagMap documentTagIds;
  friend bool operator==(const RefreshMatchingDocumentsEvent&, const RefreshMatchingDocumentsEvent&) = default;
};

// From the watch of one load (its project and number).
struct CollectionsStreamUpdated : CollectionsEvent {
  CollectionsStreamUpdated(std::string p, std::uint64_t l, std::vector<CollectionEntity> c)
      : projectId(std::move(p)), load(l), collections(std::move(c)) {}
  std::string projectId;
  std::uint64_t load;
  // The full list, which replaces the one held; it is not a set of differences.
  std::vector<CollectionEntity> collections;
  friend bool operator==(const CollectionsStreamUpdated&, const CollectionsStreamUpdated&) = default;
};

// Sent by a load's watch when its read failed.
struct CollectionsWatchFailed : CollectionsEvent {
  CollectionsWatchFailed(std::string p, std::uint64_t l, std::string e)
      : projectId(std::move(p)), load(l), error(std::move(e)) {}
  std::string projectId;
  std::uint64_t load;
  // Goes to the debug log only; the error state shows a fixed text.
  std::string error;
};

}  // namespace tellwick::collections
