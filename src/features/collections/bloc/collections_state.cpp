/*
 * Finds the selected collection by id at each call and builds changed copies of the loaded state.
 */
#include "features/collections/bloc/collections_state.h"

#include <utility>

namespace tellwick::collections {

// The pointer leads into this state's own list, so it must not be kept beyond that state.
const CollectionEntity* CollectionsLoaded::selectedCollection() const {
  if (!selectedCollectionId) return nullptr;
  for (const CollectionEntity& collection : collections) {
    if (collection.id == *selectedCollectionId) return &collection;
  }
  return nullptr;
}

// An unset field means "keep", so emptying an optional one needs its clear flag.
CollectionsLoaded CollectionsLoaded::copyWith(Changes changes) const {
  CollectionsLoaded next = *this;
  if (changes.collections) next.collections = std::move(*changes.collections);
  if (changes.clearSelection) next.selectedCollectionId.reset();
  else if (changes.selectedCollectionId) next.selectedCollectionId = std::move(changes.selectedCollectionId);
  if (changes.matchingDocuments) next.matchingDocuments = std::move(*changes.matchingDocuments);
  if (changes.clearError) next.errorMessage.reset();
  else if (changes.errorMessage) next.errorMessage = std::move(changes.errorMessage);
  return next;
}

}  // namespace tellwick::collections
