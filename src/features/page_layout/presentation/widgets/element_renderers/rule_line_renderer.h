#pragma once

// A rule: a solid bar `strokeWidth` thick through the middle of the frame,
// along its longer side (horizontal when the frame is at least as wide as
// it is high).

#include <QRectF>
#include <QSizeF>
#include <memory>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/presentation/widgets/element_renderers/element_view.h"

namespace tellwick::page_layout {

class RuleLineRenderer {
 public:
  static std::unique_ptr<ElementView> layout(const LayoutElement& element, const ElementViewInputs& inputs);
  static QRectF bar(QSizeF frame, double thickness);
};

}  // namespace tellwick::page_layout
