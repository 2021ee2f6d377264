#pragma once

// Which page a theme means for a project: its size and its four base margins
// in points. The preview, a promoted page, the layout editor and the compile
// bridge all ask here, so they agree. The mirrored side and a gutter are the
// compile's, page by page; these are the margins before either.

#include "features/workspace/domain/entities/design_theme.h"

namespace tellwick::workspace {

// Less text block than this on either axis cannot hold a line of text.
inline constexpr double kMinimumTextBlockPoints = 72;

struct DesignPageGeometry {
  double width = 0;  // points
  double height = 0;
  double inside = 0;
  double outside = 0;
  double top = 0;
  double bottom = 0;
  friend bool operator==(const DesignPageGeometry&, const DesignPageGeometry&) = default;
};

// The theme's own page when it gives both dimensions, else 6 x 9 in for prose
// and 8.5 x 11 in for a tabletop module; an unset margin takes the standard
// preset's (inside 0.875, the others 0.75 in). The text block is kept at
// least kMinimumTextBlockPoints on each axis.
DesignPageGeometry designPageGeometry(const DesignTheme& theme, bool isTtrpg);

// The same on a given page (in points) for a theme that sets no page size:
// the compile's page.
DesignPageGeometry designPageGeometryOn(const DesignTheme& theme, double fallbackWidth, double fallbackHeight);

// Shrinks a pair of margins in proportion so that `extent` keeps at least
// kMinimumTextBlockPoints between them (all of it when it is smaller).
void keepMinimumTextBlock(double extent, double& first, double& second);

}  // namespace tellwick::workspace
