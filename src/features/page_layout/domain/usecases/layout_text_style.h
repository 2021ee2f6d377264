#pragma once

// The one text style of a text frame, for the canvas and the PDF alike: the
// element's size, else the theme's body size; the element's family when the
// application ships it, else the theme's body family when shipped, else
// none (the PDF builder's basic face).

#include <QString>
#include <functional>
#include <optional>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/workspace/domain/entities/design_theme.h"

namespace tellwick::page_layout {

struct LayoutTextStyle {
  double fontSize = 11;
  std::optional<QString> fontFamily;
  friend bool operator==(const LayoutTextStyle&, const LayoutTextStyle&) = default;
};

using ShippedFontFamily = std::function<bool(const QString& family)>;

LayoutTextStyle layoutTextStyle(const LayoutElement& element, const workspace::DesignTheme& theme,
                                const ShippedFontFamily& isShipped);

}  // namespace tellwick::page_layout
