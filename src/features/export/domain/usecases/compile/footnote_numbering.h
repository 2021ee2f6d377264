#pragma once

// Numbers the notes of a manuscript once across all its documents, so that
// the markers in the text and the notes agree in every writer and no two
// documents' notes share a number. A document's references ("[^key]" to a
// note of the older stored shape, "[n]" to a note stored with its number) and
// its note blocks take the next numbers in the order the references appear;
// a note nothing refers to follows them. References become "[N]" and each
// note block carries its number as the integer "id".

#include <vector>

#include "features/export/domain/entities/export_block.h"

namespace tellwick::exporting {

class FootnoteNumbering {
 public:
  // Rewrites the blocks of one document in place; documents in manuscript order.
  void numberDocument(std::vector<ExportBlock>& blocks);
  int notesNumbered() const { return next_ - 1; }

 private:
  int next_ = 1;
};

}  // namespace tellwick::exporting
