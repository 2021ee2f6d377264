#pragma once

// One smart collection: a named filter over a project's documents. It keeps
// no document list; its members are worked out whenever it is opened.

#include <cstdint>
#include <optional>
#include <string>

#include "features/collections/domain/filter_criteria.h"
#include "platform/time/date_time.h"

namespace tellwick::collections {

struct CollectionEntity {
  std::string id;
  std::string projectId;
  std::string name;
  std::optional<std::string> icon;  // stored, never set here
  FilterCriteria criteria;
  std::int64_t sortOrder = 0;
  DateTime createdAt;
  DateTime updatedAt;

  // Name, criteria and change time; the rest stays.
  CollectionEntity copyWith(std::optional<std::string> newName, std::optional<FilterCriteria> newCriteria,
                            std::optional<DateTime> newUpdatedAt) const;

  friend bool operator==(const CollectionEntity&, const CollectionEntity&) = default;
};

}  // namespace tellwick::collections
