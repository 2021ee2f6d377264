/*
 * Reads, watches and writes plotlines and the plot points placed on them. Most methods are one
 * call on one of the two tables, and each table's project read and watch share a query, so both
 * select the same rows. Reordering and the plot point upsert run several statements and so use a
 * transaction. Deleting a plotline and deleting its plot points are separate calls that the caller
 * combines.
 */
#include "core/database/operations/plotline_operations.h"

#include <utility>

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/first_synced_row.h"
#include "platform/sql/database.h"

namespace tellwick::database {

namespace {

// Synced plotlines may share a sort_order; created_at and id then settle the order.
constexpr const char* kPlotlineOrder = "sort_order ASC, created_at ASC, id ASC";

Query plotlinesOf(const std::string& projectId) {
  return Query{.where = "project_id = ?", .args = {projectId}, .orderBy = kPlotlineOrder};
}
Query plotPointsOf(const std::string& projectId) { return Query{.where = "project_id = ?", .args = {projectId}}; }

// Fills only a field the companion leaves absent. A field explicitly set to null counts as present
// and stays null.
template <class T>
void plotPointDefault(Value<T>& v, T fallback) {
  if (!v.present()) v = Value<T>(std::move(fallback));
}

// The synced table has no defaults of its own, so a new row gets them here.
PlotPointsTableCompanion withPlotPointDefaults(PlotPointsTableCompanion c) {
  // c is a by-value copy, so the caller's companion is unchanged. Fields not listed here, such as
  // the id, get no default and must come from the caller.
  plotPointDefault(c.synopsis, std::string());
  plotPointDefault(c.notes, std::string());
  plotPointDefault(c.sortOrder, std::int64_t{0});
  plotPointDefault(c.isKeyMoment, false);
  plotPointDefault(c.metadataJson, std::string("{}"));
  return c;
}

}  // namespace

Result<std::vector<PlotlineEntry>, DatabaseError> PlotlineOperations::getPlotlinesForProject(
    const std::string& projectId) const {
  return db_->plotlinesTable().select(plotlinesOf(projectId));
}

Stream<std::vector<PlotlineEntry>> PlotlineOperations::watchPlotlinesForProject(const std::string& projectId) const {
  return db_->plotlinesTable().watch(plotlinesOf(projectId));
}

Result<std::optional<PlotlineEntry>, DatabaseError> PlotlineOperations::getPlotlineById(const std::string& id) const {
  return firstSyncedRow(db_->plotlinesTable(), "id", id);
}

Result<std::int64_t, DatabaseError> PlotlineOperations::insertPlotline(const PlotlinesTableCompanion& companion) const {
  return db_->plotlinesTable().insert(companion, InsertMode::insert);
}

Result<int, DatabaseError> PlotlineOperations::updatePlotline(const PlotlinesTableCompanion& companion) const {
  // The id picks the row to update, so a companion without one is refused before the table is
  // touched.
  if (!companion.id.present() || companion.id.isNull()) {
    return fail(DatabaseError(ArgumentError{"updatePlotline needs the plotline's id"}));
  }
  return db_->plotlinesTable().updateByKey(companion);
}

Result<void, DatabaseError> PlotlineOperations::reorderPlotlines(const std::vector<std::string>& ids) const {
  return runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    // The ids b, a, c get sort orders 0, 1, 2. The update's row count is not checked, so an id
    // matching no row still uses up its position. The first failed update ends the loop and is
    // returned.
    for (std::size_t i = 0; i < ids.size(); ++i) {
      PlotlinesTableCompanion c;
      c.sortOrder = static_cast<std::int64_t>(i);
      if (auto done = db_->plotlinesTable().update(c, Where{"id = ?", {ids[i]}}); !done) return fail(done.error());
    }
    return {};
  });
}

Result<int, DatabaseError> PlotlineOperations::deletePlotline(const std::string& id) const {
  return db_->plotlinesTable().deleteWhere(Where{"id = ?", {id}});
}

Result<std::vector<PlotPointEntry>, DatabaseError> PlotlineOperations::getPlotPointsForProject(
    const std::string& projectId) const {
  return db_->plotPointsTable().select(plotPointsOf(projectId));
}

Stream<std::vector<PlotPointEntry>> PlotlineOperations::watchPlotPointsForProject(const std::string& projectId) const {
  return db_->plotPointsTable().watch(plotPointsOf(projectId));
}

Result<std::optional<PlotPointEntry>, DatabaseError> PlotlineOperations::getPlotPoint(
    const std::string& sceneId, const std::string& plotlineId) const {
  // A scene is stored as a document, so its id is matched against document_id. The limit of 2 is
  // enough to tell a single plot point from a duplicate without reading them all.
  auto rows = db_->plotPointsTable().select(Query{.where = "document_id = ? AND plotline_id = ?",
                                                  .args = {sceneId, plotlineId},
                                                  .orderBy = "created_at ASC, id ASC",
                                                  .limit = 2});
  if (!rows) return fail(rows.error());
  if (rows.value().empty()) return std::optional<PlotPointEntry>();
  if (rows.value().size() > 1) {
    logDuplicateSyncedRows(db_->plotPointsTable().entityName(), "document_id and plotline_id",
                           sceneId + " / " + plotlineId, rows.value().front().id);
  }
  return std::optional<PlotPointEntry>(std::move(rows.value().front()));
}

Result<void, DatabaseError> PlotlineOperations::upsertPlotPoint(const PlotPointsTableCompanion& companion) const {
  if (!companion.id.present() || companion.id.isNull()) {
    return fail(DatabaseError(ArgumentError{"upsertPlotPoint needs the plot point's id"}));
  }
  return runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    // The lookup below uses the connection directly instead of a table object, so the open is
    // checked here first.
    if (auto open = db_->ensureOpen(); !open) return fail(open.error());
    // Runs in the same transaction as the write, so the answer still holds when the row is
    // written.
    auto existing =
        db_->connection().selectOne("SELECT 1 FROM plot_points WHERE id = ? LIMIT 1", {companion.id.value()});
    if (!existing) return fail(DatabaseError(existing.error()));
    const auto& table = db_->plotPointsTable();
    // Defaults go only to a new row. For an existing plot point with sort order 4, a companion
    // carrying just the id and notes leaves the 4 alone; filling defaults there would reset it to
    // 0.
    auto written = table.upsert(existing.value() ? companion : withPlotPointDefaults(companion));
    if (!written) return fail(written.error());
    return {};
  });
}

Result<int, DatabaseError> PlotlineOperations::deletePlotPoint(const std::string& id) const {
  return db_->plotPointsTable().deleteWhere(Where{"id = ?", {id}});
}

Result<int, DatabaseError> PlotlineOperations::deletePlotPointsForPlotline(const std::string& plotlineId) const {
  return db_->plotPointsTable().deleteWhere(Where{"plotline_id = ?", {plotlineId}});
}

}  // namespace tellwick::database
