#include "brava_editor/views/composing_underline_layer.h"

#include "brava_editor/core/document_composer.h"
#include "brava_editor/presentation/highlight_fills.h"

#include <QPainter>

namespace tellwick::editor {

ComposingUnderlineLayer::ComposingUnderlineLayer(MutableDocumentComposer& composer, QColor color)
    : composer_(composer), color_(color) {
  listener_ = composer_.composingRegion().addListener([this] {
    for (const QRectF& box : boxes_) repaint(box.adjusted(0, 0, 0, 3));
    if (onNeedsLayout) onNeedsLayout();
  });
}

ComposingUnderlineLayer::~ComposingUnderlineLayer() { composer_.composingRegion().removeListener(listener_); }

void ComposingUnderlineLayer::computeLayout(const DocumentLayout* layout, const QSizeF&) {
  boxes_.clear();
  const auto& region = composer_.composingRegionValue();
  if (!layout || !region || region->start().nodeId() != region->end().nodeId()) return;
  const auto* start = region->start().nodePositionAs<TextNodePosition>();
  const auto* end = region->end().nodePositionAs<TextNodePosition>();
  if (!start || !end || start->offset() == end->offset()) return;
  try {
    boxes_ = selectionLineBoxes(*layout, region->start().nodeId(), std::min(start->offset(), end->offset()),
                                std::max(start->offset(), end->offset()));
  } catch (const std::exception&) {
    boxes_.clear();
  }
  for (const QRectF& box : boxes_) repaint(box.adjusted(0, 0, 0, 3));
}

void ComposingUnderlineLayer::paint(QPainter& painter, const QRectF& exposed) const {
  if (boxes_.empty()) return;
  painter.save();
  painter.setPen(QPen(color_, 1.5));
  for (const QRectF& box : boxes_) {
    if (!box.adjusted(0, 0, 0, 3).intersects(exposed)) continue;
    const double y = box.bottom() - 1;
    painter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
  }
  painter.restore();
}

}  // namespace tellwick::editor
