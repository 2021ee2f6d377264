/*
 * Carries out the plot point repository on top of PlotlineOperations, which is created afresh for
 * each call from the stored database pointer. Rows become records on the way out and records
 * become companions on the way in; database errors pass through unchanged.
 */
#include "features/plotting/data/repositories/plot_point_repository_impl.h"

#include "core/database/operations/plotline_operations.h"
#include "features/plotting/data/models/plot_point_model.h"

#include <utility>

namespace tellwick::plotting {

Result<std::vector<PlotPointEntity>, PlotPointRepository::DatabaseError>
PlotPointRepositoryImpl::getPlotPointsForProject(const std::string& projectId) {
  auto rows = database::PlotlineOperations(*db_).getPlotPointsForProject(projectId);
  if (!rows) return fail(rows.error());
  std::vector<PlotPointEntity> out;
  out.reserve(rows.value().size());
  // The rows belong to this call and are dropped after it, so their texts are moved rather than
  // copied.
  for (auto& row : rows.value()) out.push_back(toEntity(std::move(row)));
  return out;
}

Result<std::optional<PlotPointEntity>, PlotPointRepository::DatabaseError> PlotPointRepositoryImpl::getPlotPoint(
    const std::string& sceneId, const std::string& plotlineId) {
  auto row = database::PlotlineOperations(*db_).getPlotPoint(sceneId, plotlineId);
  if (!row) return fail(row.error());
  // Finding no plot point is a success holding an empty optional, so callers must test twice.
  if (!row.value()) return std::optional<PlotPointEntity>();
  return std::optional<PlotPointEntity>(toEntity(*row.value()));
}

Result<void, PlotPointRepository::DatabaseError> PlotPointRepositoryImpl::upsertPlotPoint(
    const PlotPointEntity& point) {
  return database::PlotlineOperations(*db_).upsertPlotPoint(toCompanion(point));
}

Result<void, PlotPointRepository::DatabaseError> PlotPointRepositoryImpl::deletePlotPoint(const std::string& id) {
  auto deleted = database::PlotlineOperations(*db_).deletePlotPoint(id);
  if (!deleted) return fail(deleted.error());
  return {};
}

}  // namespace tellwick::plotting
