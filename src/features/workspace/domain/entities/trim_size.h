#pragma once

// The trim sizes and margin presets the page-setup panel offers (inches).

#include <QString>
#include <optional>
#include <vector>

namespace tellwick::workspace {

enum class TrimSize { trim5x8, trim525x8, trim55x85, trim6x9, trim7x10, trim8x10, trim85x11, trimA5, trimLetter, trimA4 };

struct TrimSizeInfo {
  TrimSize value;
  QString label;
  double width;
  double height;
};

// In declaration order.
const std::vector<TrimSizeInfo>& trimSizes();
const TrimSizeInfo& trimSizeInfo(TrimSize size);
// The first size within 0.01 in of both dimensions; none otherwise.
std::optional<TrimSize> trimSizeFromDimensions(double width, double height);

enum class MarginPreset { tight, standard, generous };

struct MarginPresetInfo {
  MarginPreset value;
  QString label;
  double inside;
  double outside;
  double top;
  double bottom;
};

const std::vector<MarginPresetInfo>& marginPresets();
const MarginPresetInfo& marginPresetInfo(MarginPreset preset);

}  // namespace tellwick::workspace
