#pragma once

// The one reader and writer of the calendar table. A project sees its own
// calendars and those of every series it belongs to (through the series'
// book rows). No cache; failures reach the caller.

#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/calendar/domain/entities/calendar_system_entity.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::calendar {

class CalendarRepository {
 public:
  using DatabaseError = database::DatabaseError;

  explicit CalendarRepository(database::AppDatabase& db);
  virtual ~CalendarRepository() = default;

  // The project's own calendars, then its series' ones; a row that is both
  // is listed once, at its own place.
  virtual Result<std::vector<CalendarSystemEntity>, DatabaseError> getCalendarsForProject(const std::string& projectId);
  // The project's default, else a default of one of its series, else none.
  virtual Result<std::optional<CalendarSystemEntity>, DatabaseError> getDefaultCalendar(const std::string& projectId);
  // The calendars the project sees, in table order, at once and after every
  // write to the calendar table. The series are read again on each
  // delivery, so joining a series shows with the next calendar write.
  virtual Stream<std::vector<CalendarSystemEntity>> watchCalendars(const std::string& projectId);

  // A new default clears the project's other defaults in the same
  // transaction, so a failed insert leaves the old default in place.
  virtual Result<CalendarSystemEntity, DatabaseError> createCalendarFromEntity(const CalendarSystemEntity& calendar);
  // Every changeable column; updated_at is now. Other defaults are left alone.
  virtual Result<void, DatabaseError> updateCalendar(const CalendarSystemEntity& calendar);

 private:
  Result<std::vector<std::string>, DatabaseError> seriesIdsForProject(const std::string& projectId);
  Result<void, DatabaseError> clearDefaultForProject(const std::string& projectId);

  database::AppDatabase* db_;
};

}  // namespace tellwick::calendar
