/*
 * Reads a project's event rows and hands them out as entities in timeline order, and writes
 * entities back as rows. A list read runs one query, maps each row and then sorts in memory, for a
 * single read and for a watch alike. Creation and full update share one column builder, so both
 * store a field in the same form. Deletion and reordering can touch several rows and run inside a
 * transaction. Errors are passed on as results, so a step that fails ends the method before the
 * next one starts.
 */
#include "features/timeline/data/repositories/timeline_repository.h"

#include <QUuid>
#include <algorithm>
#include <tuple>

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/stream_transform.h"
#include "core/database/tables/timeline_events_table.h"
#include "features/timeline/data/mappers/timeline_event_mapper.h"

namespace tellwick::timeline {
namespace {

using database::Query;
using database::TimelineEventEntry;
using database::TimelineEventsTableCompanion;
using database::Where;
using EventsResult = Result<std::vector<TimelineEventEntity>, database::DatabaseError>;

Query eventsOfProject(const std::string& projectId) {
  // The final sort compares only date parts and sort order, and it is stable, so created_at and id
  // decide between events that tie there.
  return Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "sort_order ASC, created_at ASC, id ASC"};
}

std::vector<TimelineEventEntity> eventsFromRows(const std::vector<TimelineEventEntry>& rows) {
  std::vector<TimelineEventEntity> events;
  events.reserve(rows.size());
  for (const TimelineEventEntry& row : rows) events.push_back(TimelineEventMapper::fromEntry(row));
  // The in-memory sort puts the dates in front of the sort order that the query used.
  return TimelineRepository::sortEvents(std::move(events));
}

// The columns a full update writes: all but id, project and creation time.
TimelineEventsTableCompanion changeableColumns(const TimelineEventEntity& event, const DateTime& now) {
  // The id, project and creation time stay unset here; createEvent fills them in for a new row.
  TimelineEventsTableCompanion c;
  c.title = event.title;
  c.description = event.description;
  c.storyDate = event.storyDate;
  c.sortOrder = event.sortOrder;
  c.duration = event.duration;
  c.plotlineId = event.plotlineId;
  c.characterIds = event.characterIdsJson();
  c.locationIds = event.locationIdsJson();
  c.linkedDocumentId = event.linkedDocumentId;
  // This id list and connectionsJson below both come from event.connections, so the two columns
  // name the same targets after a write.
  c.connectedEventIds = event.connectedEventIdsJson();
  c.isRequired = event.isRequired;
  c.metadata = event.metadataJsonString();
  c.connectionsJson = event.connectionsJsonString();
  c.color = event.color;
  c.year = event.year;
  c.month = event.month;
  c.day = event.day;
  c.hour = event.hour;
  c.calendarSystemId = event.calendarSystemId;
  c.endYear = event.endYear;
  c.endMonth = event.endMonth;
  c.endDay = event.endDay;
  // The time passed in is stored, in UTC; event.updatedAt is not read.
  c.updatedAt = now.toUtc();
  return c;
}

}  // namespace

// Only a pointer is kept, so the database must outlive the repository.
TimelineRepository::TimelineRepository(database::AppDatabase& db) : db_(&db) {}

std::vector<TimelineEventEntity> TimelineRepository::sortEvents(std::vector<TimelineEventEntity> events) {
  const auto key = [](const TimelineEventEntity& e) {
    // False sorts before true, so the negated test puts dated events first. An event with only the
    // year 1200 gives (false, 1200, 0, 0, 0, order) and comes before one on day 5 of month 0 of
    // that year, (false, 1200, 0, 5, 0, order).
    return std::make_tuple(!e.isDated(), e.year.value_or(0), e.month.value_or(0), e.day.value_or(0),
                           e.hour.value_or(0), e.sortOrder);
  };
  // Undated events have no date parts, so the tuple orders them by sort order alone.
  std::stable_sort(events.begin(), events.end(),
                   [&](const TimelineEventEntity& a, const TimelineEventEntity& b) { return key(a) < key(b); });
  return events;
}

EventsResult TimelineRepository::getEvents(const std::string& projectId) {
  auto rows = db_->timelineEventsTable().select(eventsOfProject(projectId));
  if (!rows) return fail(rows.error());
  return eventsFromRows(rows.value());
}

Stream<std::vector<TimelineEventEntity>> TimelineRepository::watchEvents(const std::string& projectId) {
  return database::mapStream<std::vector<TimelineEventEntry>, std::vector<TimelineEventEntity>>(
      db_->timelineEventsTable().watch(eventsOfProject(projectId)), &eventsFromRows);
}

Result<std::int64_t, TimelineRepository::DatabaseError> TimelineRepository::nextSortOrder(const std::string& projectId) {
  auto events = getEvents(projectId);
  if (!events) return fail(events.error());
  // Starting at 0 covers an empty project. Orders 0, 4 and 2 give 5: gaps left by deleted events
  // are not filled.
  std::int64_t next = 0;
  for (const TimelineEventEntity& event : events.value()) next = std::max(next, event.sortOrder + 1);
  return next;
}

Result<std::optional<TimelineEventEntity>, TimelineRepository::DatabaseError> TimelineRepository::getEventById(
    const std::string& eventId) {
  auto row = db_->timelineEventsTable().selectOne(Query{.where = "id = ?", .args = {eventId}, .limit = 1});
  if (!row) return fail(row.error());
  // A missing row is a success holding none, so callers can tell it from a failed query.
  if (!row.value()) return std::optional<TimelineEventEntity>();
  return std::optional<TimelineEventEntity>(TimelineEventMapper::fromEntry(*row.value()));
}

Result<TimelineEventEntity, TimelineRepository::DatabaseError> TimelineRepository::createEvent(
    const NewTimelineEvent& input) {
  // One reading of the clock serves both times, so a new event has equal creation and update
  // times.
  const DateTime now = DateTime::now();
  auto order = nextSortOrder(input.projectId);
  if (!order) return fail(order.error());
  // The returned event is this record, not a fresh read of the row, so its values must match what
  // gets stored. That is why metadata that is not an object is already replaced here, as
  // metadataJsonString would do when writing.
  TimelineEventEntity event{.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(),
                            .projectId = input.projectId,
                            .title = input.title,
                            .description = input.description,
                            .storyDate = input.storyDate,
                            .sortOrder = order.value(),
                            .duration = input.duration,
                            .plotlineId = input.plotlineId,
                            .characterIds = input.characterIds,
                            .locationIds = input.locationIds,
                            .linkedDocumentId = input.linkedDocumentId,
                            .connections = {},
                            .isRequired = input.isRequired,
                            .metadata = input.metadata.is_object() ? input.metadata : Json::object(),
                            .color = input.color,
                            .year = input.year,
                            .month = input.month,
                            .day = input.day,
                            .hour = input.hour,
                            .calendarSystemId = input.calendarSystemId,
                            .endYear = input.endYear,
                            .endMonth = input.endMonth,
                            .endDay = input.endDay,
                            .createdAt = now,
                            .updatedAt = now};
  TimelineEventsTableCompanion row = changeableColumns(event, now);
  row.id = event.id;
  row.projectId = event.projectId;
  row.createdAt = now.toUtc();
  auto inserted = db_->timelineEventsTable().insert(row);
  if (!inserted) return fail(inserted.error());
  return event;
}

Result<void, TimelineRepository::DatabaseError> TimelineRepository::updateEvent(const TimelineEventEntity& event) {
  // The row is found by id alone and gets every changeable column, so the caller must pass a
  // complete record: a field left at its default overwrites the stored value.
  auto updated =
      db_->timelineEventsTable().update(changeableColumns(event, DateTime::now()), Where{"id = ?", {event.id}});
  if (!updated) return fail(updated.error());
  return {};
}

Result<void, TimelineRepository::DatabaseError> TimelineRepository::deleteEvent(const std::string& eventId) {
  return database::runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    // The event is read first because its project limits the search for links below.
    auto found = getEventById(eventId);
    if (!found) return fail(found.error());
    if (!found.value()) return {};
    // Only rows whose link columns hold the id's text can point at it; the
    // exact test is on the records. An id that JSON would escape is looked
    // for in every row.
    std::string pattern = "%";
    const bool writtenAsIs = std::none_of(eventId.begin(), eventId.end(), [](char c) {
      return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
    for (const char c : writtenAsIs ? eventId : std::string()) {
      // LIKE reads % and _ as wildcards, so they are escaped to match themselves: the id a_b gives
      // the pattern %a\_b%. An id with a quote, a backslash or a control character skips this loop
      // and leaves the bare %.
      if (c == '%' || c == '_') pattern += '\\';
      pattern += c;
    }
    if (writtenAsIs) pattern += '%';
    // Both columns are searched because the mapper falls back to the older id list, so a link may
    // be held there alone.
    auto rows = db_->timelineEventsTable().select(
        Query{.where = "project_id = ? AND id <> ? AND (connections_json LIKE ? ESCAPE '\\' OR "
                       "connected_event_ids LIKE ? ESCAPE '\\')",
              .args = {found.value()->projectId, eventId, pattern, pattern}});
    if (!rows) return fail(rows.error());
    for (const TimelineEventEntry& row : rows.value()) {
      const TimelineEventEntity other = TimelineEventMapper::fromEntry(row);
      std::vector<TimelineConnection> kept;
      for (const TimelineConnection& connection : other.connections) {
        if (connection.targetId != eventId) kept.push_back(connection);
      }
      // The text match may be a coincidence, such as ev1 found inside ev10 or in a label. Such a
      // row lost no connection and is left unwritten, which keeps its update time.
      if (kept.size() == other.connections.size()) continue;
      // A full update rewrites both link columns, so the id also leaves the older list; otherwise
      // the fallback could bring the link back.
      if (auto written = updateEvent(other.copyWith({.connections = std::move(kept)})); !written) return written;
    }
    auto deleted = db_->timelineEventsTable().deleteWhere(Where{"id = ?", {eventId}});
    if (!deleted) return fail(deleted.error());
    return {};
  });
}

Result<void, TimelineRepository::DatabaseError> TimelineRepository::reorderEventsInOrder(
    const std::string& projectId, const std::vector<std::string>& orderedIds) {
  const DateTime now = DateTime::now();
  return database::runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    for (std::size_t i = 0; i < orderedIds.size(); ++i) {
      TimelineEventsTableCompanion c;
      // Positions count from 0, so the ids c, a, b get 0, 1, 2. An id listed twice ends with its
      // later position, and events not listed keep their old order.
      c.sortOrder = static_cast<std::int64_t>(i);
      c.updatedAt = now.toUtc();
      // The project test keeps an id from another project from being renumbered.
      auto updated = db_->timelineEventsTable().update(c, Where{"id = ? AND project_id = ?", {orderedIds[i], projectId}});
      if (!updated) return fail(updated.error());
    }
    return {};
  });
}

}  // namespace tellwick::timeline
