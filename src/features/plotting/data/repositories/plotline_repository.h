#pragma once

// Plotline storage as the plot grid's neighbours use it (the timeline, the
// assistant's tools, the prompt context). Database failures reach the caller
// unchanged; a name of 1 to 200 characters and a colour text of 4 to 9 are
// the table's rules, and a write that breaks them fails.

#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/plotting/domain/entities/plotline_entity.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::plotting {

class PlotlineRepository {
 public:
  using DatabaseError = database::DatabaseError;

  virtual ~PlotlineRepository() = default;

  // By sort order.
  virtual Result<std::vector<PlotlineEntity>, DatabaseError> getPlotlinesForProject(const std::string& projectId) = 0;
  virtual Stream<std::vector<PlotlineEntity>> watchPlotlinesForProject(const std::string& projectId) = 0;
  virtual Result<std::optional<PlotlineEntity>, DatabaseError> getPlotlineById(const std::string& id) = 0;
  // A plain insert: an existing id fails.
  virtual Result<void, DatabaseError> createPlotline(const PlotlineEntity& plotline) = 0;
  // Every field to the row with the record's id.
  virtual Result<void, DatabaseError> updatePlotline(const PlotlineEntity& plotline) = 0;
  // The plotline only; its plot points stay.
  virtual Result<void, DatabaseError> deletePlotline(const std::string& id) = 0;
};

}  // namespace tellwick::plotting
