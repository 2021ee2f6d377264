#include "features/export/domain/entities/design_theme_bridge.h"

#include "features/export/domain/entities/compile_settings.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "features/workspace/domain/entities/trim_size.h"

namespace tellwick::workspace {

exporting::CompileSettings DesignThemeBridge::applyToCompileSettings(const DesignTheme& theme,
                                                                     const exporting::CompileSettings& settings) {
  exporting::CompileSettings out = settings;
  out.fontFamily = theme.bodyFontFamily;
  out.fontSize = theme.fontSize;
  out.lineHeight = theme.lineHeight;
  out.sceneBreakMarker = sceneBreakMarker(theme.sceneBreakOrnament);
  // A blank line is a break the writer may have switched off; every other
  // ornament marks its breaks.
  if (theme.sceneBreakOrnament != SceneBreakOrnament::blankLine) out.sceneBreaks = true;
  if (!theme.marginInside && !theme.marginOutside && !theme.marginTop && !theme.marginBottom) return out;
  const MarginPresetInfo& standard = marginPresetInfo(MarginPreset::standard);
  constexpr double kPointsPerInch = 72;
  out.margins.left = theme.marginInside.value_or(standard.inside) * kPointsPerInch;
  out.margins.top = theme.marginTop.value_or(standard.top) * kPointsPerInch;
  out.margins.right = theme.marginOutside.value_or(standard.outside) * kPointsPerInch;
  out.margins.bottom = theme.marginBottom.value_or(standard.bottom) * kPointsPerInch;
  return out;
}

}  // namespace tellwick::workspace
