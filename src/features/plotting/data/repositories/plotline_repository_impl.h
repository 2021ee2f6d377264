/*
 * Declares the plotline repository that works on the application database. It holds no plotlines
 * itself, so each read goes back to the database.
 */
#pragma once

#include "features/plotting/data/repositories/plotline_repository.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::plotting {

class PlotlineRepositoryImpl final : public PlotlineRepository {
 public:
  explicit PlotlineRepositoryImpl(database::AppDatabase& db) : db_(&db) {}

  Result<std::vector<PlotlineEntity>, DatabaseError> getPlotlinesForProject(const std::string& projectId) override;
  Stream<std::vector<PlotlineEntity>> watchPlotlinesForProject(const std::string& projectId) override;
  Result<std::optional<PlotlineEntity>, DatabaseError> getPlotlineById(const std::string& id) override;
  Result<void, DatabaseError> createPlotline(const PlotlineEntity& plotline) override;
  Result<void, DatabaseError> updatePlotline(const PlotlineEntity& plotline) override;
  Result<void, DatabaseError> deletePlotline(const std::string& id) override;

 private:
  // Set from a reference, hence not null after construction. The repository does not own the
  // database and must not be used after it is destroyed.
  database::AppDatabase* db_;
};

}  // namespace tellwick::plotting
