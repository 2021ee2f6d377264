#pragma once

// The timeline feature's one writer of a project's story events: reads in
// timeline order (and a watch of them), creation, full updates, deletion with
// the clean-up of links to the deleted event, and a new manual order. It keeps
// no cache; failures reach the caller.

#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::timeline {

// What a new event is made of; the repository gives it its id, order and times.
struct NewTimelineEvent {
  std::string projectId{};
  std::string title{};
  std::string description{};
  std::string storyDate{};
  std::optional<std::string> plotlineId{};
  std::vector<std::string> characterIds{};
  std::vector<std::string> locationIds{};
  std::optional<std::string> linkedDocumentId{};
  std::optional<std::int64_t> year{};
  std::optional<std::int64_t> month{};
  std::optional<std::int64_t> day{};
  std::optional<std::string> duration{};
  bool isRequired = true;
  Json metadata = Json::object();
  std::optional<std::int64_t> color{};
  std::optional<std::int64_t> hour{};
  std::optional<std::string> calendarSystemId{};
  std::optional<std::int64_t> endYear{};
  std::optional<std::int64_t> endMonth{};
  std::optional<std::int64_t> endDay{};
};

class TimelineRepository {
 public:
  using DatabaseError = database::DatabaseError;

  explicit TimelineRepository(database::AppDatabase& db);
  virtual ~TimelineRepository() = default;

  // Dated events by year, month, day, hour (a missing part counts as 0) and
  // sort order, then the undated ones by sort order.
  virtual Result<std::vector<TimelineEventEntity>, DatabaseError> getEvents(const std::string& projectId);
  // The same list at once and after every write to the events table; a
  // failed query reaches the listener as a stream error.
  virtual Stream<std::vector<TimelineEventEntity>> watchEvents(const std::string& projectId);

  // Sort order after the project's largest; no connections yet.
  virtual Result<TimelineEventEntity, DatabaseError> createEvent(const NewTimelineEvent& event);
  // Every column but id, project and creation time; updated_at is now. No row, no change.
  virtual Result<void, DatabaseError> updateEvent(const TimelineEventEntity& event);
  // The event and every link that leads to it, in one transaction; an unknown id changes nothing.
  virtual Result<void, DatabaseError> deleteEvent(const std::string& eventId);
  // Each listed event of the project takes its position as sort order, all
  // with one updated_at, in one transaction.
  virtual Result<void, DatabaseError> reorderEventsInOrder(const std::string& projectId,
                                                           const std::vector<std::string>& orderedIds);

  // Timeline order; equal events keep their incoming order.
  static std::vector<TimelineEventEntity> sortEvents(std::vector<TimelineEventEntity> events);

 private:
  Result<std::int64_t, DatabaseError> nextSortOrder(const std::string& projectId);
  Result<std::optional<TimelineEventEntity>, DatabaseError> getEventById(const std::string& eventId);

  database::AppDatabase* db_;
};

}  // namespace tellwick::timeline
