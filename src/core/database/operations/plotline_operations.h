#pragma once

// The queries over plotlines (the columns of the plot grid) and plot points
// (one scene on one plotline). A small class over AppDatabase, like
// DocumentOperations; every call is synchronous on the database's thread.
//
// Nothing forbids two plot points in one cell (sync can make them): the
// cell read takes the first by (createdAt, id) and logs the duplicate, and
// nothing is merged or deleted.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/plot_points_table.h"
#include "core/database/tables/plotlines_table.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {

class AppDatabase;

class PlotlineOperations {
 public:
  explicit PlotlineOperations(AppDatabase& db) : db_(&db) {}

  // By sort order; equal orders by (createdAt, id).
  Result<std::vector<PlotlineEntry>, DatabaseError> getPlotlinesForProject(const std::string& projectId) const;
  // Emits at once and after every committed change of the table.
  Stream<std::vector<PlotlineEntry>> watchPlotlinesForProject(const std::string& projectId) const;
  Result<std::optional<PlotlineEntry>, DatabaseError> getPlotlineById(const std::string& id) const;
  // A plain insert; the new rowid.
  Result<std::int64_t, DatabaseError> insertPlotline(const PlotlinesTableCompanion& companion) const;
  // The present columns to the row with the companion's id (which it must carry).
  Result<int, DatabaseError> updatePlotline(const PlotlinesTableCompanion& companion) const;
  // One transaction: sort order = position in the list, nothing else changes.
  Result<void, DatabaseError> reorderPlotlines(const std::vector<std::string>& ids) const;
  // The plotline row only; its plot points stay (deletePlotPointsForPlotline).
  Result<int, DatabaseError> deletePlotline(const std::string& id) const;

  // In no particular order.
  Result<std::vector<PlotPointEntry>, DatabaseError> getPlotPointsForProject(const std::string& projectId) const;
  Stream<std::vector<PlotPointEntry>> watchPlotPointsForProject(const std::string& projectId) const;
  Result<std::optional<PlotPointEntry>, DatabaseError> getPlotPoint(const std::string& sceneId,
                                                                    const std::string& plotlineId) const;
  // Updates the row with the companion's id in place (its rowid stays, and
  // columns the companion leaves out keep their values), or inserts it with
  // the table's defaults for what it leaves out. Never a replace: sync would
  // see a delete and an insert.
  Result<void, DatabaseError> upsertPlotPoint(const PlotPointsTableCompanion& companion) const;
  Result<int, DatabaseError> deletePlotPoint(const std::string& id) const;
  Result<int, DatabaseError> deletePlotPointsForPlotline(const std::string& plotlineId) const;

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database
