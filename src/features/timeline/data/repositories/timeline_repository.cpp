#include "features/timeline/data/repositories/timeline_repository.h"

#include <algorithm>
#include <tuple>

#include "core/database/app_database.h"
#include "core/database/tables/timeline_events_table.h"

namespace tellwick::timeline {

TimelineRepository::TimelineRepository(database::AppDatabase& db) : db_(&db) {}

std::vector<TimelineEventEntity> TimelineRepository::sortEvents(std::vector<TimelineEventEntity> events) {
  const auto key = [](const TimelineEventEntity& e) {
    return std::make_tuple(!e.isDated(), e.year.value_or(0), e.month.value_or(0), e.day.value_or(0),
                           e.hour.value_or(0), e.sortOrder);
  };
  // Undated events have no date parts, so the tuple orders them by sort order alone.
  std::stable_sort(events.begin(), events.end(),
                   [&](const TimelineEventEntity& a, const TimelineEventEntity& b) { return key(a) < key(b); });
  return events;
}

Result<std::vector<TimelineEventEntity>, TimelineRepository::DatabaseError> TimelineRepository::getEvents(
    const std::string& projectId) {
  auto rows = db_->timelineEventsTable().select(
      database::Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "sort_order ASC"});
  if (!rows) return fail(rows.error());
  std::vector<TimelineEventEntity> events;
  events.reserve(rows.value().size());
  for (const auto& row : rows.value()) events.push_back(TimelineEventEntity::fromEntry(row));
  return sortEvents(std::move(events));
}

}  // namespace tellwick::timeline
