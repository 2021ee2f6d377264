#pragma once

// The sixteen tabletop blocks as DOCX paragraph records: a heading with the
// block's name and a subtitle from its metadata, then one paragraph per
// filled-in field. Paragraphs only; no tables, borders or shading.

#include <optional>
#include <vector>

#include "features/export/domain/entities/export_block.h"
#include "features/export/domain/usecases/export_docx_paragraphs.h"

namespace tellwick::exporting::docx {

// None for every block that is not a tabletop block; never an empty list.
std::optional<std::vector<DocxParagraph>> ttrpgBlockToDocxParagraphs(const ExportBlock& block);

}  // namespace tellwick::exporting::docx
