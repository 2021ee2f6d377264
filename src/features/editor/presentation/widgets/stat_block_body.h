#pragma once

// The widgets of a stat block's body for the cards: one per row of the
// renderer, 13 px text in the scheme's text colours, outline-variant rules.
// Each widget's accessible name is its row's plain text.

#include <vector>

#include "features/quick_insert/data/stat_blocks/stat_block_renderer.h"

class QWidget;

namespace tellwick {
struct ColorScheme;
}

namespace tellwick::editor {

// New parentless widgets; the caller adds them to its column.
std::vector<QWidget*> statBlockBodyWidgets(const std::vector<quick_insert::StatBlockRow>& rows,
                                           const ColorScheme& scheme);

}  // namespace tellwick::editor
