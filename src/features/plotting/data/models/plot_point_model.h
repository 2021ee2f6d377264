#pragma once

// Plot point records to and from the rows of the plot_points table.

#include "core/database/tables/plot_points_table.h"
#include "features/plotting/domain/entities/plot_point_entity.h"

namespace tellwick::plotting {

// The row's beat template, sort order and metadata stay in the row.
PlotPointEntity toEntity(const database::PlotPointEntry& row);
// The same, taking the row's texts over.
PlotPointEntity toEntity(database::PlotPointEntry&& row);
// The record's fields; beat template, sort order and metadata are left
// absent, so a write keeps what other writers stored there.
database::PlotPointsTableCompanion toCompanion(const PlotPointEntity& point);

}  // namespace tellwick::plotting
