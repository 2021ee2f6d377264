#pragma once

// The eleven items of a screenplay project in the stage-play layout: numbered
// acts and scenes, stage directions, sound, light and music cues, blackout,
// curtain, aside, pause and lyrics.

#include <QString>

#include "brava_editor/core/document.h"
#include "features/quick_insert/domain/entities/quick_insert_item.h"

namespace tellwick::quick_insert {

const QuickInsertItems& stagePlayItems();

// The paragraphs of `kind` ("actBreak", "sceneHeading"), the one under the
// caret too; a script element of that type counts as well.
int countBlockType(const editor::MutableDocument& document, const QString& kind);
// "ONE" to "TEN", then the digits: there are no Roman numerals.
QString toRomanOrNumber(int n);

}  // namespace tellwick::quick_insert
