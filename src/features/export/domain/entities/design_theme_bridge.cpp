#include "features/export/domain/entities/design_theme_bridge.h"

#include <algorithm>
#include <cmath>

#include "features/export/domain/entities/compile_settings.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "features/workspace/domain/usecases/design_page_geometry.h"

namespace tellwick::workspace {

namespace {

// The PDF compile's page for the settings' page size, in points.
std::pair<double, double> compilePagePoints(exporting::PdfPageSize size) {
  switch (size) {
    case exporting::PdfPageSize::a4: return {8.27 * 72, 11.69 * 72};
    case exporting::PdfPageSize::a5: return {5.83 * 72, 8.27 * 72};
    case exporting::PdfPageSize::legal: return {8.5 * 72, 14 * 72};
    case exporting::PdfPageSize::letter: break;
  }
  return {8.5 * 72, 11 * 72};
}

// A size a compile can lay out; a stored theme may hold anything.
double usableOr(double value, double fallback) { return std::isfinite(value) && value > 0 ? value : fallback; }

}  // namespace

bool DesignThemeBridge::setsTypography(const exporting::CompileSettings& settings) {
  const exporting::WritingLayoutType layout = settings.resolvedPreset().type;
  return layout != exporting::WritingLayoutType::screenplay && layout != exporting::WritingLayoutType::stagePlay;
}

exporting::CompileSettings DesignThemeBridge::applyToCompileSettings(const DesignTheme& theme,
                                                                     const exporting::CompileSettings& settings) {
  exporting::CompileSettings out = settings;
  // A book's design is no script's: a screenplay or stage play keeps its own
  // typewriter face, pitch and margins.
  if (!setsTypography(settings)) return out;
  out.fontFamily = theme.bodyFontFamily;
  out.fontSize = usableOr(theme.fontSize, settings.fontSize);
  out.lineHeight = usableOr(theme.lineHeight, settings.lineHeight);
  out.sceneBreakMarker = sceneBreakMarker(theme.sceneBreakOrnament);
  // A blank line is a break the writer may have switched off; every other
  // ornament marks its breaks.
  if (theme.sceneBreakOrnament != SceneBreakOrnament::blankLine) out.sceneBreaks = true;
  if (!theme.marginInside && !theme.marginOutside && !theme.marginTop && !theme.marginBottom) return out;
  const auto [pageWidth, pageHeight] = compilePagePoints(settings.pageSize);
  DesignPageGeometry page = designPageGeometryOn(theme, pageWidth, pageHeight);
  // The theme's page may be larger than the one this compile prints on.
  keepMinimumTextBlock(std::min(page.width, pageWidth), page.inside, page.outside);
  keepMinimumTextBlock(std::min(page.height, pageHeight), page.top, page.bottom);
  out.margins.left = page.inside;
  out.margins.top = page.top;
  out.margins.right = page.outside;
  out.margins.bottom = page.bottom;
  return out;
}

}  // namespace tellwick::workspace
