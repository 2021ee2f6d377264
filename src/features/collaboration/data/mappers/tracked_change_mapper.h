#pragma once

// A tracked_changes row made into the reviewer's mark the feature handles.

#include "features/collaboration/domain/tracked_change_entity.h"

namespace tellwick::database {
struct TrackedChangeRow;
}

namespace tellwick::collaboration {

struct TrackedChangeMapper {
  static TrackedChangeEntity fromRow(const database::TrackedChangeRow& row);
};

}  // namespace tellwick::collaboration
