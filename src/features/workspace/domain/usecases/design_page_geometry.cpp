/*
 * Turns a theme's page and margins from inches into points. The page size is settled first, then
 * each margin with its default, and last each opposing pair is shrunk, because that step needs the
 * final width or height.
 */
#include "features/workspace/domain/usecases/design_page_geometry.h"

#include <algorithm>
#include <cmath>

#include "features/workspace/domain/entities/trim_size.h"

namespace tellwick::workspace {

namespace {

constexpr double kPointsPerInch = 72;

bool usableLength(const std::optional<double>& inches) { return inches && std::isfinite(*inches) && *inches > 0; }

// A margin the compile can lay out: unset or not finite takes the default,
// below zero is none.
double marginPoints(const std::optional<double>& inches, double fallbackInches) {
  // An unset inside margin of the standard preset gives 0.875 * 72 = 63 points.
  const double value = inches && std::isfinite(*inches) ? *inches : fallbackInches;
  return std::max(0.0, value) * kPointsPerInch;
}

}  // namespace

void keepMinimumTextBlock(double extent, double& first, double& second) {
  // For an extent of 200 with margins 100 and 60, the room is 128 and the scale 128 / 160 = 0.8,
  // so they become 80 and 48 and leave 72. An extent of 72 or less takes both margins to zero.
  const double room = std::max(0.0, extent - kMinimumTextBlockPoints);
  const double sum = first + second;
  // Margins that are both zero return here too, so the division below has a sum above zero.
  if (sum <= room) return;
  const double scale = room / sum;
  first *= scale;
  second *= scale;
}

DesignPageGeometry designPageGeometryOn(const DesignTheme& theme, double fallbackWidth, double fallbackHeight) {
  DesignPageGeometry g;
  // Both dimensions or neither: a width without a usable height is ignored, not paired with the
  // fallback height.
  if (usableLength(theme.pageWidth) && usableLength(theme.pageHeight)) {
    g.width = *theme.pageWidth * kPointsPerInch;
    g.height = *theme.pageHeight * kPointsPerInch;
  } else {
    g.width = fallbackWidth;
    g.height = fallbackHeight;
  }
  const MarginPresetInfo& standard = marginPresetInfo(MarginPreset::standard);
  g.inside = marginPoints(theme.marginInside, standard.inside);
  g.outside = marginPoints(theme.marginOutside, standard.outside);
  g.top = marginPoints(theme.marginTop, standard.top);
  g.bottom = marginPoints(theme.marginBottom, standard.bottom);
  keepMinimumTextBlock(g.width, g.inside, g.outside);
  keepMinimumTextBlock(g.height, g.top, g.bottom);
  return g;
}

DesignPageGeometry designPageGeometry(const DesignTheme& theme, bool isTtrpg) {
  return isTtrpg ? designPageGeometryOn(theme, 8.5 * kPointsPerInch, 11 * kPointsPerInch)
                 : designPageGeometryOn(theme, 6 * kPointsPerInch, 9 * kPointsPerInch);
}

}  // namespace tellwick::workspace
