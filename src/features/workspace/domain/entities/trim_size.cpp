/*
 * Holds the fixed tables of page sizes and margins, built on first use, and finds entries by enum
 * value or by measured dimensions.
 */
#include "features/workspace/domain/entities/trim_size.h"

#include <cmath>

namespace tellwick::workspace {

const std::vector<TrimSizeInfo>& trimSizes() {
  // Row order must equal the enum order, because trimSizeInfo uses the enum value as the index.
  static const std::vector<TrimSizeInfo> sizes{
      {TrimSize::trim5x8, "5\" x 8\"", 5.0, 8.0},
      {TrimSize::trim525x8, "5.25\" x 8\"", 5.25, 8.0},
      {TrimSize::trim55x85, "5.5\" x 8.5\"", 5.5, 8.5},
      {TrimSize::trim6x9, "6\" x 9\"", 6.0, 9.0},
      {TrimSize::trim7x10, "7\" x 10\"", 7.0, 10.0},
      {TrimSize::trim8x10, "8\" x 10\"", 8.0, 10.0},
      {TrimSize::trim85x11, "8.5\" x 11\"", 8.5, 11.0},
      {TrimSize::trimA5, "A5 (148 x 210 mm)", 5.83, 8.27},
      {TrimSize::trimLetter, "US Letter (8.5\" x 11\")", 8.5, 11.0},
      {TrimSize::trimA4, "A4 (210 x 297 mm)", 8.27, 11.69},
  };
  return sizes;
}

const TrimSizeInfo& trimSizeInfo(TrimSize size) { return trimSizes()[static_cast<std::size_t>(size)]; }

std::optional<TrimSize> trimSizeFromDimensions(double width, double height) {
  for (const TrimSizeInfo& info : trimSizes()) {
    // A4 computed from millimetres, about 8.268 x 11.693, still matches 8.27 x 11.69. For 8.5 x 11
    // the earlier row wins, so the result is trim85x11, never trimLetter. Swapped width and height
    // do not match.
    if (std::abs(info.width - width) < 0.01 && std::abs(info.height - height) < 0.01) return info.value;
  }
  return std::nullopt;
}

const std::vector<MarginPresetInfo>& marginPresets() {
  // After the label come inside, outside, top and bottom; inside is 0.125 wider than outside in
  // each row.
  static const std::vector<MarginPresetInfo> presets{
      {MarginPreset::tight, "Tight", 0.625, 0.5, 0.5, 0.5},
      {MarginPreset::standard, "Standard", 0.875, 0.75, 0.75, 0.75},
      {MarginPreset::generous, "Generous", 1.125, 1.0, 1.0, 1.0},
  };
  return presets;
}

const MarginPresetInfo& marginPresetInfo(MarginPreset preset) {
  return marginPresets()[static_cast<std::size_t>(preset)];
}

}  // namespace tellwick::workspace
