#pragma once

// A tabletop block: a rounded card in its accent colour with a title bar
// (title and subtitle), the attribute rows, the body and the footer, cut
// off where the card ends; or the "TTRPG Block" placeholder when its
// content cannot be read.

#include <QColor>
#include <memory>

#include "features/page_layout/domain/entities/layout_content.h"
#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/presentation/widgets/element_renderers/element_view.h"

namespace tellwick::page_layout {

class TtrpgBlockRenderer {
 public:
  static constexpr unsigned kDefaultAccent = 0xFF8B4513;
  static std::unique_ptr<ElementView> layout(const LayoutElement& element, const ElementViewInputs& inputs);
  // The content's accent, else its metadata's, else the style's border
  // colour, else the default.
  static QColor accentColor(const TtrpgBlockContent& content, const LayoutElement& element);
};

}  // namespace tellwick::page_layout
