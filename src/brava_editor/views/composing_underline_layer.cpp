/*
 * Draws a line under the text an input method is composing. A change of the region or clause
 * repaints the old boxes and asks for a layout, computeLayout turns the region into new line
 * boxes, and paint strokes whatever boxes the last layout left.
 */
#include "brava_editor/views/composing_underline_layer.h"

#include "brava_editor/core/document_composer.h"
#include "brava_editor/presentation/highlight_fills.h"

#include <QPainter>
#include <algorithm>

namespace tellwick::editor {

ComposingUnderlineLayer::ComposingUnderlineLayer(MutableDocumentComposer& composer, QColor color)
    : composer_(composer), color_(color) {
  const auto changed = [this] {
    repaintBoxes();
    if (onNeedsLayout) onNeedsLayout();
  };
  listener_ = composer_.composingRegion().addListener(changed);
  clauseListener_ = composer_.composingClause().addListener(changed);
}

ComposingUnderlineLayer::~ComposingUnderlineLayer() {
  // The listeners capture this, so they must go while the composer, held by reference, is still
  // alive.
  composer_.composingRegion().removeListener(listener_);
  composer_.composingClause().removeListener(clauseListener_);
}

void ComposingUnderlineLayer::repaintBoxes() {
  // The extra 3 units cover the stroke: with a bottom of 20 the 3-wide line is centred on 19 and
  // reaches 20.5.
  for (const QRectF& box : boxes_) repaint(box.adjusted(0, 0, 0, 3));
}

void ComposingUnderlineLayer::computeLayout(const DocumentLayout* layout, const QSizeF&) {
  // Cleared first, so each early return below leaves nothing to draw.
  boxes_.clear();
  clauseBoxes_.clear();
  const auto& region = composer_.composingRegionValue();
  if (!layout || !region || region->start().nodeId() != region->end().nodeId()) return;
  const auto* start = region->start().nodePositionAs<TextNodePosition>();
  const auto* end = region->end().nodePositionAs<TextNodePosition>();
  if (!start || !end || start->offset() == end->offset()) return;
  const int from = std::min(start->offset(), end->offset());
  const int to = std::max(start->offset(), end->offset());
  try {
    boxes_ = selectionLineBoxes(*layout, region->start().nodeId(), from, to);
    // The clause, cut to the region: a stale one from an older composition draws nothing beyond it.
    if (const auto& clause = composer_.composingClause().value()) {
      // The clause is an offset and a length from the region's start: region 4 to 9 with clause
      // (3, 10) gives 7 to 9.
      const int clauseFrom = std::clamp(from + clause->first, from, to);
      const int clauseTo = std::clamp(clauseFrom + clause->second, clauseFrom, to);
      if (clauseTo > clauseFrom) clauseBoxes_ = selectionLineBoxes(*layout, region->start().nodeId(), clauseFrom, clauseTo);
    }
  } catch (const std::exception&) {
    boxes_.clear();
    clauseBoxes_.clear();
  }
  repaintBoxes();
}

void ComposingUnderlineLayer::paint(QPainter& painter, const QRectF& exposed) const {
  if (boxes_.empty()) return;
  painter.save();
  const auto underline = [&](const std::vector<QRectF>& boxes, double width) {
    painter.setPen(QPen(color_, width));
    for (const QRectF& box : boxes) {
      if (!box.adjusted(0, 0, 0, 3).intersects(exposed)) continue;
      const double y = box.bottom() - 1;
      painter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
    }
  };
  underline(boxes_, 1.5);
  // Drawn last and at the same height, so it lies over the thin line.
  underline(clauseBoxes_, 3);
  painter.restore();
}

}  // namespace tellwick::editor
