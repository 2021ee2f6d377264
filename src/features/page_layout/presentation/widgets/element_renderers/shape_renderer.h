#pragma once

// A rectangle (rounded by its corner radius) or an ellipse filling the
// frame, with its fill (transparent unless set) and its border.

#include <memory>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/presentation/widgets/element_renderers/element_view.h"

namespace tellwick::page_layout {

class ShapeRenderer {
 public:
  static std::unique_ptr<ElementView> layout(const LayoutElement& element, const ElementViewInputs& inputs);
};

}  // namespace tellwick::page_layout
