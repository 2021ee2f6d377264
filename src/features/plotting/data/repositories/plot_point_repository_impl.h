/*
 * Declares the database-backed plot point repository, which keeps nothing but a pointer to the
 * database.
 */
#pragma once

#include "features/plotting/data/repositories/plot_point_repository.h"

namespace tellwick::database {
// Declaring the class is enough for a pointer and a reference, so includers do not pull in the
// database header.
class AppDatabase;
}

namespace tellwick::plotting {

class PlotPointRepositoryImpl final : public PlotPointRepository {
 public:
  explicit PlotPointRepositoryImpl(database::AppDatabase& db) : db_(&db) {}

  Result<std::vector<PlotPointEntity>, DatabaseError> getPlotPointsForProject(const std::string& projectId) override;
  Result<std::optional<PlotPointEntity>, DatabaseError> getPlotPoint(const std::string& sceneId,
                                                                     const std::string& plotlineId) override;
  Result<void, DatabaseError> upsertPlotPoint(const PlotPointEntity& point) override;
  Result<void, DatabaseError> deletePlotPoint(const std::string& id) override;

 private:
  // Not owned: the database must outlive this repository.
  database::AppDatabase* db_;
};

}  // namespace tellwick::plotting
