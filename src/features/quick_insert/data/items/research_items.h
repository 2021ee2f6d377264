#pragma once

// The eight academic items of a research project: a numbered footnote with
// its definition at the end, a citation, numbered figures and tables, an
// equation, a cross-reference, the abstract and a lettered appendix.

#include <QString>

#include "brava_editor/core/document.h"
#include "features/quick_insert/domain/entities/quick_insert_item.h"

namespace tellwick::quick_insert {

const QuickInsertItems& researchItems();

// Each walks the document once as it is when the item is chosen.
// Footnote definitions plus "footnote" paragraphs.
int countFootnotes(const editor::MutableDocument& document);
// "figureBlock" paragraphs: the placeholders, not the captions.
int countFigures(const editor::MutableDocument& document);
// "tableBlock" paragraphs.
int countTables(const editor::MutableDocument& document);
// "appendixMarker" paragraphs, the ones under the appendix headings.
int countAppendices(const editor::MutableDocument& document);
// The letter of the appendix after `count` others: "A" for none, "Z" after
// 25, then on as spreadsheet columns do: "AA", "AB", ... "AZ", "BA".
QString indexToLetter(int count);

}  // namespace tellwick::quick_insert
