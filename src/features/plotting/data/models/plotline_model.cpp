/*
 * Maps plotline rows to records and back, one field at a time. The type is the one field that
 * changes form: a text in the row, an enum value in the record.
 */
#include "features/plotting/data/models/plotline_model.h"

namespace tellwick::plotting {

// A type text that matches no name reads as custom. Since toCompanion writes every column, saving
// such a record replaces the unknown text with "custom".
PlotlineEntity toEntity(const database::PlotlineEntry& row) {
  return PlotlineEntity{.id = row.id,
                        .projectId = row.projectId,
                        .name = row.name,
                        .description = row.description,
                        .color = row.color,
                        .type = plotlineTypeFromString(row.plotlineType),
                        .sortOrder = row.sortOrder,
                        .isVisible = row.isVisible,
                        .createdAt = row.createdAt,
                        .updatedAt = row.updatedAt};
}

database::PlotlinesTableCompanion toCompanion(const PlotlineEntity& plotline) {
  database::PlotlinesTableCompanion c;
  c.id = plotline.id;
  c.projectId = plotline.projectId;
  c.name = plotline.name;
  c.description = plotline.description;
  c.color = plotline.color;
  c.plotlineType = plotlineTypeName(plotline.type);
  c.sortOrder = plotline.sortOrder;
  c.isVisible = plotline.isVisible;
  c.createdAt = plotline.createdAt;
  c.updatedAt = plotline.updatedAt;
  return c;
}

}  // namespace tellwick::plotting
