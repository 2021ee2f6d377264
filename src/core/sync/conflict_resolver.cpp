/*
 * A later report of the same table and id is dropped even when its times or display name differ,
 * so the first one stands.
 */
#include "core/sync/conflict_resolver.h"

#include <algorithm>

namespace tellwick {

bool ConflictResolver::report(const ConflictInfo& conflict) {
  const bool known = std::any_of(conflicts_.begin(), conflicts_.end(), [&](const ConflictInfo& c) {
    return c.table == conflict.table && c.entityId == conflict.entityId;
  });
  if (known) return false;
  conflicts_.push_back(conflict);
  controller_.add(conflict);
  return true;
}

}  // namespace tellwick
