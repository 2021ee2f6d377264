#pragma once

// Reads a project's story timeline events in timeline order. Failures reach
// the caller.

#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::timeline {

class TimelineRepository {
 public:
  using DatabaseError = database::DatabaseError;

  explicit TimelineRepository(database::AppDatabase& db);

  // Dated events by year, month, day, hour (a missing part counts as 0) and
  // sort order, then the undated ones by sort order.
  Result<std::vector<TimelineEventEntity>, DatabaseError> getEvents(const std::string& projectId);

  // Timeline order; equal events keep their incoming order.
  static std::vector<TimelineEventEntity> sortEvents(std::vector<TimelineEventEntity> events);

 private:
  database::AppDatabase* db_;
};

}  // namespace tellwick::timeline
