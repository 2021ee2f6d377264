#pragma once

// The translucent boxes the comment and annotation layers paint over text.

#include <QColor>
#include <QRectF>
#include <vector>

class QPainter;

namespace tellwick::editor {

// One fill as painted: its box in layout coordinates and its colour.
struct HighlightFill {
  QRectF box;
  QColor color;
  friend bool operator==(const HighlightFill&, const HighlightFill&) = default;
};

// Fills the boxes that meet `exposed`, with softened corners, in order:
// overlapping fills add up.
void paintHighlightFills(QPainter& painter, const QRectF& exposed, const std::vector<HighlightFill>& fills);

}  // namespace tellwick::editor
