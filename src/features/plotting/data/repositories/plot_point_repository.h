#pragma once

// Plot point storage for the plot grid's neighbours. A cell is the pair of
// scene and plotline by convention only: writers look the cell up with
// getPlotPoint and reuse its id and creation time. Failures reach the caller.

#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/plotting/domain/entities/plot_point_entity.h"
#include "platform/result/result.h"

namespace tellwick::plotting {

class PlotPointRepository {
 public:
  using DatabaseError = database::DatabaseError;

  virtual ~PlotPointRepository() = default;

  // In no particular order.
  virtual Result<std::vector<PlotPointEntity>, DatabaseError> getPlotPointsForProject(const std::string& projectId) = 0;
  // Two in one cell (sync can make them): the first by (createdAt, id), logged.
  virtual Result<std::optional<PlotPointEntity>, DatabaseError> getPlotPoint(const std::string& sceneId,
                                                                             const std::string& plotlineId) = 0;
  // Updates the row with the record's id in place, or inserts it; what the
  // record does not hold (beat template, sort order, metadata) stays.
  virtual Result<void, DatabaseError> upsertPlotPoint(const PlotPointEntity& point) = 0;
  virtual Result<void, DatabaseError> deletePlotPoint(const std::string& id) = 0;
};

}  // namespace tellwick::plotting
