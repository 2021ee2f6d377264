#include "features/plotting/data/models/plot_point_model.h"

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
