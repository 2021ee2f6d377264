/*
 * Reads, watches and stores calendars in the database. A project sees its own calendars and those
 * of the series it belongs to, so reads first find the project's series ids and then combine both
 * groups. Rows become entities through CalendarSystemMapper, and writes go the other way through a
 * companion row with times in UTC. Database errors are handed back as failed results, or as stream
 * errors in the watch.
 */
#include "features/calendar/data/repositories/calendar_repository.h"

#include <algorithm>
#include <unordered_map>

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/stream_transform.h"
#include "core/database/tables/calendar_systems_table.h"
#include "core/database/tables/series_books_table.h"
#include "features/calendar/data/mappers/calendar_system_mapper.h"

namespace tellwick::calendar {
namespace {

using database::CalendarSystemEntry;
using database::CalendarSystemsTableCompanion;
using database::Query;
using database::Where;
using CalendarRows = std::vector<CalendarSystemEntry>;

// "series_id IN (?, ?, ...)" with one bound value per id.
Query inSeries(const std::vector<std::string>& seriesIds, const std::string& extra = {}) {
  // Placeholders and bound values are added together, so their counts match: two ids with the
  // default condition give "series_id IN (?, ?) AND is_default = 1". Callers handle an empty id
  // list beforehand. extra becomes part of the SQL as written, so values belong in args instead.
  Query query;
  query.where = "series_id IN (";
  for (std::size_t i = 0; i < seriesIds.size(); ++i) {
    query.where += i == 0 ? "?" : ", ?";
    query.args.emplace_back(seriesIds[i]);
  }
  query.where += ")" + extra;
  return query;
}

std::vector<CalendarSystemEntity> calendarsOf(const CalendarRows& rows) {
  std::vector<CalendarSystemEntity> calendars;
  calendars.reserve(rows.size());
  for (const CalendarSystemEntry& row : rows) calendars.push_back(CalendarSystemMapper::fromEntry(row));
  return calendars;
}

// The columns an update writes: all but id, owner, project, series and creation time.
CalendarSystemsTableCompanion changeableCalendarColumns(const CalendarSystemEntity& c) {
  // Used for inserts and updates alike. The update time is left to the caller, because a create
  // takes it from the entity while an update uses the current time.
  CalendarSystemsTableCompanion row;
  row.name = c.name;
  row.description = c.description;
  row.monthsJson = c.monthsJsonString();
  row.weekdaysJson = c.weekdaysJsonString();
  row.erasJson = c.erasJsonString();
  row.hoursPerDay = c.hoursPerDay;
  row.leapRulesJson = c.leapRulesJsonString();
  row.moonsJson = c.moonsJsonString();
  row.isDefault = c.isDefault;
  return row;
}

// A free function over the database, so that the watch can use it without holding the repository.
// Repeated ids are kept; in an IN list they do not repeat the rows.
Result<std::vector<std::string>, database::DatabaseError> seriesIdsOf(database::AppDatabase& db,
                                                                      const std::string& projectId) {
  auto rows = db.seriesBooksTable().select(Query{.where = "project_id = ?", .args = {projectId}});
  if (!rows) return fail(rows.error());
  std::vector<std::string> ids;
  ids.reserve(rows.value().size());
  for (const auto& row : rows.value()) ids.push_back(row.seriesId);
  return ids;
}

}  // namespace

// Keeps a pointer without owning it: the database must outlive the repository and the streams it
// hands out.
CalendarRepository::CalendarRepository(database::AppDatabase& db) : db_(&db) {}

Result<std::vector<std::string>, CalendarRepository::DatabaseError> CalendarRepository::seriesIdsForProject(
    const std::string& projectId) {
  return seriesIdsOf(*db_, projectId);
}

// The project's own calendars come first, then those of its series. If either lookup fails the
// whole call fails, so a partial list is not passed off as complete.
Result<std::vector<CalendarSystemEntity>, CalendarRepository::DatabaseError> CalendarRepository::getCalendarsForProject(
    const std::string& projectId) {
  auto own = db_->calendarSystemsTable().select(Query{.where = "project_id = ?", .args = {projectId}});
  if (!own) return fail(own.error());
  auto series = seriesIdsForProject(projectId);
  if (!series) return fail(series.error());
  CalendarRows merged = std::move(own).value();
  if (!series.value().empty()) {
    auto shared = db_->calendarSystemsTable().select(inSeries(series.value()));
    if (!shared) return fail(shared.error());
    // Maps a calendar id to its index in merged, because a row with both a project and a series
    // can match both queries. Own rows A, B and series rows B, C give A, B, C, with B taken from
    // the second read.
    std::unordered_map<std::string, std::size_t> placeOf;
    for (std::size_t i = 0; i < merged.size(); ++i) placeOf.emplace(merged[i].id, i);
    // A row seen again replaces the earlier one but keeps its place.
    for (CalendarSystemEntry& row : shared.value()) {
      if (const auto found = placeOf.find(row.id); found != placeOf.end()) {
        merged[found->second] = std::move(row);
      } else {
        // Must come before the push: the current size is the index the row is about to get, and
        // moving the row first could empty its id.
        placeOf.emplace(row.id, merged.size());
        merged.push_back(std::move(row));
      }
    }
  }
  return calendarsOf(merged);
}

// A default of the project itself wins, and the series are consulted just when there is none. A
// success holding an empty optional means that no default exists.
Result<std::optional<CalendarSystemEntity>, CalendarRepository::DatabaseError> CalendarRepository::getDefaultCalendar(
    const std::string& projectId) {
  auto own = db_->calendarSystemsTable().select(
      Query{.where = "project_id = ? AND is_default = 1", .args = {projectId}, .limit = 1});
  if (!own) return fail(own.error());
  if (!own.value().empty()) return std::optional(CalendarSystemMapper::fromEntry(own.value().front()));
  auto series = seriesIdsForProject(projectId);
  if (!series) return fail(series.error());
  // Leaves early so that inSeries() is not given an empty list.
  if (series.value().empty()) return std::optional<CalendarSystemEntity>();
  Query query = inSeries(series.value(), " AND is_default = 1");
  query.limit = 1;
  auto shared = db_->calendarSystemsTable().select(query);
  if (!shared) return fail(shared.error());
  if (shared.value().empty()) return std::optional<CalendarSystemEntity>();
  return std::optional(CalendarSystemMapper::fromEntry(shared.value().front()));
}

Stream<std::vector<CalendarSystemEntity>> CalendarRepository::watchCalendars(const std::string& projectId) {
  using Out = std::vector<CalendarSystemEntity>;
  return database::transformStream<CalendarRows, Out>(
      db_->calendarSystemsTable().watch(),
      [db = db_, projectId](const CalendarRows& rows, StreamController<Out>& out) {
        // Looked up again on each delivery, so a change in the project's series counts from the
        // next delivery on.
        auto series = seriesIdsOf(*db, projectId);
        if (!series) {
          // A failed lookup sends an error in place of a list; an empty list would look as if the
          // calendars were gone.
          out.addError(series.error().message());
          return;
        }
        const std::vector<std::string>& ids = series.value();
        Out seen;
        for (const CalendarSystemEntry& row : rows) {
          const bool own = row.projectId && *row.projectId == projectId;
          const bool shared = row.seriesId && std::find(ids.begin(), ids.end(), *row.seriesId) != ids.end();
          // One pass with "or" adds a row that is both own and shared just once, so no merging by
          // id is needed here. The calendars keep the order of the delivered rows.
          if (own || shared) seen.push_back(CalendarSystemMapper::fromEntry(row));
        }
        out.add(std::move(seen));
      });
}

// Touches just the project's flagged rows, so its other calendars keep their update time.
// Calendars that belong to it through a series alone are not matched.
Result<void, CalendarRepository::DatabaseError> CalendarRepository::clearDefaultForProject(const std::string& projectId) {
  CalendarSystemsTableCompanion cleared;
  cleared.isDefault = false;
  cleared.updatedAt = DateTime::now().toUtc();
  auto updated =
      db_->calendarSystemsTable().update(cleared, Where{"project_id = ? AND is_default = 1", {projectId}});
  if (!updated) return fail(updated.error());
  return {};
}

Result<CalendarSystemEntity, CalendarRepository::DatabaseError> CalendarRepository::createCalendarFromEntity(
    const CalendarSystemEntity& calendar) {
  CalendarSystemsTableCompanion row = changeableCalendarColumns(calendar);
  row.id = calendar.id;
  row.userId = calendar.userId;
  row.projectId = calendar.projectId;
  row.seriesId = calendar.seriesId;
  row.createdAt = calendar.createdAt.toUtc();
  row.updatedAt = calendar.updatedAt.toUtc();
  auto stored = database::runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    // The old default is cleared before the insert; the other way round, the new row would match
    // too and lose its own flag. A calendar without a project skips this step.
    if (calendar.isDefault && calendar.projectId) {
      if (auto cleared = clearDefaultForProject(*calendar.projectId); !cleared) return cleared;
    }
    auto inserted = db_->calendarSystemsTable().insert(row);
    if (!inserted) return fail(inserted.error());
    return {};
  });
  if (!stored) return fail(stored.error());
  // Returns the entity as it was passed in, not a row read back from the table.
  return calendar;
}

Result<void, CalendarRepository::DatabaseError> CalendarRepository::updateCalendar(const CalendarSystemEntity& calendar) {
  CalendarSystemsTableCompanion row = changeableCalendarColumns(calendar);
  // The current time replaces whatever updatedAt the passed entity carries.
  row.updatedAt = DateTime::now().toUtc();
  auto updated = db_->calendarSystemsTable().update(row, Where{"id = ?", {calendar.id}});
  if (!updated) return fail(updated.error());
  return {};
}

}  // namespace tellwick::calendar
