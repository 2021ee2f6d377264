/*
 * Draws a frame as one filled bar. The bar and its colour, black unless the element sets one, are
 * worked out at layout, and paint() only fills the rectangle.
 */
#include "features/page_layout/presentation/widgets/element_renderers/rule_line_renderer.h"

#include <QPainter>

#include "features/page_layout/presentation/widgets/element_renderers/frame_box.h"

namespace tellwick::page_layout {

namespace {

class RuleLineView final : public ElementView {
 public:
  RuleLineView(const LayoutElement& element, const ElementViewInputs& inputs)
      : color_(element.strokeColorHex() ? colorFromArgbHex(*element.strokeColorHex()) : QColor(Qt::black)),
        bar_(RuleLineRenderer::bar(inputs.size, paintable(element.strokeWidth()))) {}

  void paint(QPainter& painter, LayoutElementLayers layers) const override {
    // A stroke width of 0, or one that paintable() turned into 0, leaves an empty bar and nothing
    // is drawn.
    if (!(layers & LayoutElementLayer::content) || bar_.isEmpty()) return;
    painter.save();
    // Square to the screen, a bar keeps to whole pixels: a 1-point rule at
    // zoom 1 is one pixel, not two half-covered ones.
    painter.setRenderHint(QPainter::Antialiasing, painter.transform().isRotating());
    painter.fillRect(bar_, color_);
    painter.restore();
  }

 private:
  QColor color_;
  QRectF bar_;
};

}  // namespace

std::unique_ptr<ElementView> RuleLineRenderer::layout(const LayoutElement& element, const ElementViewInputs& inputs) {
  return std::make_unique<RuleLineView>(element, inputs);
}

// A 100 × 20 frame with thickness 2 gives a bar at y = 9 across the full width. The thickness is
// not limited to the frame: at 30 the bar starts at y = -5 and sticks out on both sides.
QRectF RuleLineRenderer::bar(QSizeF frame, double thickness) {
  if (frame.width() >= frame.height()) {
    return QRectF(0, (frame.height() - thickness) / 2, frame.width(), thickness);
  }
  return QRectF((frame.width() - thickness) / 2, 0, thickness, frame.height());
}

}  // namespace tellwick::page_layout
