#pragma once

// Takes the writer's colour annotations out of a compiled manuscript.

#include <vector>

#include "features/export/domain/entities/export_block.h"

namespace tellwick::exporting {

// Same length and order; only blocks that held annotation spans change (they
// lose those spans, nothing else), the rest come through as equal copies.
std::vector<ExportBlock> stripAnnotationSpans(const std::vector<ExportBlock>& blocks);

}  // namespace tellwick::exporting
