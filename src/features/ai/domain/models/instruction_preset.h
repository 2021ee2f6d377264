#pragma once

// Ready-made default instructions the settings screen's "Load preset" menu
// offers; choosing one fills the instructions field, nothing more.

#include <QString>
#include <vector>

namespace tellwick::ai {

struct InstructionPreset {
  QString name;          // shown in the menu
  QString instructions;  // placed into the instructions field
};

// The eight presets, in menu order.
const std::vector<InstructionPreset>& instructionPresets();

}  // namespace tellwick::ai
