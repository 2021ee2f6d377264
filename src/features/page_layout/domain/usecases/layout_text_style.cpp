#include "features/page_layout/domain/usecases/layout_text_style.h"

#include <cmath>

namespace tellwick::page_layout {

LayoutTextStyle layoutTextStyle(const LayoutElement& element, const workspace::DesignTheme& theme,
                                const ShippedFontFamily& isShipped) {
  LayoutTextStyle style;
  const std::optional<double> own = element.fontSize();
  // A size that draws nothing (0, negative, not finite) falls back to the theme's.
  style.fontSize = own && std::isfinite(*own) && *own > 0 ? *own : theme.fontSize;
  if (!isShipped) return style;
  if (auto family = element.fontFamily(); family && isShipped(*family)) {
    style.fontFamily = *family;
  } else if (isShipped(theme.bodyFontFamily)) {
    style.fontFamily = theme.bodyFontFamily;
  }
  return style;
}

}  // namespace tellwick::page_layout
