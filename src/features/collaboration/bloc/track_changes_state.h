/*
 * The review state of one editor screen as a plain value that is copied, changed and emitted
 * whole. The pending marks are worked out from the list on each call, so they can't drift from it.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/collaboration/domain/tracked_change_entity.h"

namespace tellwick::collaboration {

struct TrackChangesState {
  bool isEnabled = false;
  std::int64_t revisionPass = 1;  // 1 to 5
  std::vector<TrackedChangeEntity> changes{};  // the current document's, oldest first
  // Empty until a document has loaded; a refresh does nothing while it is.
  std::optional<std::string> currentDocumentId{};

  std::vector<TrackedChangeEntity> pendingChanges() const {
    std::vector<TrackedChangeEntity> pending;
    for (const auto& change : changes) {
      if (change.status == ChangeStatus::pending) pending.push_back(change);
    }
    return pending;
  }
  // Counts without copying the marks, unlike taking the size of pendingChanges().
  std::size_t pendingCount() const {
    std::size_t count = 0;
    for (const auto& change : changes) count += change.status == ChangeStatus::pending ? 1 : 0;
    return count;
  }

  friend bool operator==(const TrackChangesState&, const TrackChangesState&) = default;
};

}  // namespace tellwick::collaboration
