/*
 * Makes a changed copy of a collection and leaves the original alone.
 */
#include "features/collections/domain/collection_entity.h"

#include <utility>

namespace tellwick::collections {

// Only nullopt keeps the old value: an empty name or empty criteria count as given and replace it.
CollectionEntity CollectionEntity::copyWith(std::optional<std::string> newName,
                                            std::optional<FilterCriteria> newCriteria,
                                            std::optional<DateTime> newUpdatedAt) const {
  CollectionEntity next = *this;
  if (newName) next.name = std::move(*newName);
  if (newCriteria) next.criteria = std::move(*newCriteria);
  if (newUpdatedAt) next.updatedAt = *newUpdatedAt;
  return next;
}

}  // namespace tellwick::collections
