#include "features/plotting/data/models/plot_point_model.h"

#include <utility>

namespace tellwick::plotting {

PlotPointEntity toEntity(const database::PlotPointEntry& row) {
  return PlotPointEntity{.id = row.id,
                         .projectId = row.projectId,
                         .sceneId = row.sceneId,
                         .plotlineId = row.plotlineId,
                         .synopsis = row.synopsis,
                         .notes = row.notes,
                         .colorOverride = row.colorOverride,
                         .isKeyMoment = row.isKeyMoment,
                         .createdAt = row.createdAt,
                         .updatedAt = row.updatedAt};
}

PlotPointEntity toEntity(database::PlotPointEntry&& row) {
  return PlotPointEntity{.id = std::move(row.id),
                         .projectId = std::move(row.projectId),
                         .sceneId = std::move(row.sceneId),
                         .plotlineId = std::move(row.plotlineId),
                         .synopsis = std::move(row.synopsis),
                         .notes = std::move(row.notes),
                         .colorOverride = std::move(row.colorOverride),
                         .isKeyMoment = row.isKeyMoment,
                         .createdAt = row.createdAt,
                         .updatedAt = row.updatedAt};
}

database::PlotPointsTableCompanion toCompanion(const PlotPointEntity& point) {
  database::PlotPointsTableCompanion c;
  c.id = point.id;
  c.projectId = point.projectId;
  c.sceneId = point.sceneId;
  c.plotlineId = point.plotlineId;
  c.synopsis = point.synopsis;
  c.notes = point.notes;
  c.colorOverride = point.colorOverride;
  c.isKeyMoment = point.isKeyMoment;
  c.createdAt = point.createdAt;
  c.updatedAt = point.updatedAt;
  return c;
}

}  // namespace tellwick::plotting
