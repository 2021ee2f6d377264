#pragma once

// A timeline_events row made into the event the feature handles.

#include "features/timeline/domain/entities/timeline_event_entity.h"

namespace tellwick::database {
struct TimelineEventEntry;
}

namespace tellwick::timeline {

struct TimelineEventMapper {
  // Never fails: damaged JSON columns read as empty values, and connections
  // fall back to the older id list.
  static TimelineEventEntity fromEntry(const database::TimelineEventEntry& row);
};

}  // namespace tellwick::timeline
