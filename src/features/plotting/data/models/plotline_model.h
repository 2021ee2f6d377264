#pragma once

// Plotline records to and from the rows of the plotlines table.

#include "core/database/tables/plotlines_table.h"
#include "features/plotting/domain/entities/plotline_entity.h"

namespace tellwick::plotting {

PlotlineEntity toEntity(const database::PlotlineEntry& row);
// Every column present (the same companion inserts and updates); no rowid.
database::PlotlinesTableCompanion toCompanion(const PlotlineEntity& plotline);

}  // namespace tellwick::plotting
