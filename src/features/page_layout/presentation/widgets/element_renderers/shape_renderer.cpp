/*
 * Paints a frame as a rectangle or an ellipse from one FrameBox. Rectangles leave the drawing to
 * the box; ellipses take its fill and border but draw their own outline. A shape with neither
 * still gets a dashed outline, on the adornments layer only.
 */
#include "features/page_layout/presentation/widgets/element_renderers/shape_renderer.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "features/page_layout/presentation/widgets/element_renderers/frame_box.h"

namespace tellwick::page_layout {

namespace {

class LayoutShapeView final : public ElementView {
 public:
  LayoutShapeView(const LayoutElement& element, const ElementViewInputs& inputs)
      : size_(inputs.size), ellipse_(element.type == LayoutElementType::shapeEllipse) {
    // The corner radius is read for rectangles only.
    box_ = FrameBox::of(element, std::nullopt, !ellipse_);
  }

  void paint(QPainter& painter, LayoutElementLayers layers) const override {
    if (layers & LayoutElementLayer::content) {
      if (ellipse_) {
        paintEllipse(painter);
      } else {
        box_.paint(painter, size_);
      }
    }
    if ((layers & LayoutElementLayer::adornments) && box_.bare()) paintBareOutline(painter, size_, ellipse_);
  }

 private:
  void paintEllipse(QPainter& painter) const {
    if (box_.bare()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(QPointF(0, 0), size_);
    QPainterPath shape;
    shape.addEllipse(r);
    // The border runs inside the outline: its stroke, half its width in from
    // the edge, ends on the edge itself (no clip, which costs the painter a
    // mask of the whole ellipse).
    if (box_.fill) painter.fillPath(shape, *box_.fill);
    if (box_.border) {
      // Held to half the shorter side so that the inset ellipse keeps a positive size: 10 wide
      // with a border of 8, the stroke becomes 5 and its centre line runs 5 wide.
      const double w = std::min({box_.borderWidth, r.width() / 2, r.height() / 2});
      painter.setPen(QPen(*box_.border, w));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(r.adjusted(w / 2, w / 2, -w / 2, -w / 2));
    }
    painter.restore();
  }

  QSizeF size_;
  bool ellipse_;
  FrameBox box_;
};

}  // namespace

std::unique_ptr<ElementView> ShapeRenderer::layout(const LayoutElement& element, const ElementViewInputs& inputs) {
  return std::make_unique<LayoutShapeView>(element, inputs);
}

}  // namespace tellwick::page_layout
