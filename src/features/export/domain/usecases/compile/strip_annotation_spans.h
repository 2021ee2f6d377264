#pragma once

// Takes the writer's own marks out of a compiled manuscript: colour
// annotations, and a script's notes.

#include <vector>

#include "features/export/domain/entities/export_block.h"

namespace tellwick::exporting {

// Same length and order; only blocks that held annotation spans change (they
// lose those spans, nothing else), the rest come through as equal copies.
std::vector<ExportBlock> stripAnnotationSpans(const std::vector<ExportBlock>& blocks);

// The script without its notes: note blocks go, and every "[[…]]" inside a
// line goes with one of the blanks around it ("Rain. [[wet]] More." reads
// "Rain. More."); a line left with nothing goes too.
std::vector<ExportBlock> withoutScriptNotes(const std::vector<ExportBlock>& blocks);

}  // namespace tellwick::exporting
