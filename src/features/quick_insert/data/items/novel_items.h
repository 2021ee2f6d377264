#pragma once

// The seven prose-fiction items: scene break, numbered chapter heading,
// epigraph, time jump, POV marker, letter and flashback.

#include <QFuture>

#include "brava_editor/core/document.h"
#include "features/quick_insert/domain/entities/quick_insert_context.h"
#include "features/quick_insert/domain/entities/quick_insert_item.h"

namespace tellwick::quick_insert {

const QuickInsertItems& novelItems();

// The "header1" paragraphs beginning "Chapter " (case-sensitive), the one
// under the caret too, plus one.
int countChapterHeadings(const editor::MutableDocument& document);
// Asks for the point-of-view character among the loaded ones first.
QFuture<void> insertPovMarker(const QuickInsertContext& context);

}  // namespace tellwick::quick_insert
