#include "features/timeline/domain/entities/timeline_event_entity.h"

#include "core/database/tables/timeline_events_table.h"

namespace tellwick::timeline {

TimelineEventEntity TimelineEventEntity::fromEntry(const database::TimelineEventEntry& row) {
  return TimelineEventEntity{.id = row.id,
                             .projectId = row.projectId,
                             .title = row.title,
                             .description = row.description,
                             .storyDate = row.storyDate,
                             .sortOrder = row.sortOrder,
                             .duration = row.duration,
                             .year = row.year,
                             .month = row.month,
                             .day = row.day,
                             .hour = row.hour,
                             .createdAt = row.createdAt.toLocal(),
                             .updatedAt = row.updatedAt.toLocal()};
}

}  // namespace tellwick::timeline
