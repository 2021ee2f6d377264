/*
 * Converts plot point rows into records and back. Reading has two entry points over one shared
 * template: a row the caller keeps is copied, a row the caller gives up is emptied of its texts.
 * Writing goes field by field into a companion. A field added to the record has to be added to
 * both directions, or it is lost between a read and the next write.
 */
#include "features/plotting/data/models/plot_point_model.h"

#include <utility>

namespace tellwick::plotting {

namespace {

// The row's fields, copied from a row that stays and moved out of one that goes.
template <class Row>
PlotPointEntity entityFrom(Row&& row) {
  // Each forward gives up only the member named after it, so the later members are still intact
  // when their turn comes.
  return PlotPointEntity{.id = std::forward<Row>(row).id,
                         .projectId = std::forward<Row>(row).projectId,
                         .sceneId = std::forward<Row>(row).sceneId,
                         .plotlineId = std::forward<Row>(row).plotlineId,
                         .synopsis = std::forward<Row>(row).synopsis,
                         .notes = std::forward<Row>(row).notes,
                         .colorOverride = std::forward<Row>(row).colorOverride,
                         .isKeyMoment = row.isKeyMoment,
                         .createdAt = row.createdAt,
                         .updatedAt = row.updatedAt};
}

}  // namespace

PlotPointEntity toEntity(const database::PlotPointEntry& row) { return entityFrom(row); }

// A named rvalue reference is itself an lvalue, so without std::move the texts would be copied.
PlotPointEntity toEntity(database::PlotPointEntry&& row) { return entityFrom(std::move(row)); }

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
