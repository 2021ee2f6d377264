#pragma once

// The translucent boxes the highlight layers (comments, annotations, find
// matches) paint over text.

#include <QColor>
#include <QRectF>
#include <QString>
#include <vector>

class QPainter;

namespace tellwick::editor {

class DocumentLayout;

// One fill as painted: its box in layout coordinates and its colour.
struct HighlightFill {
  QRectF box;
  QColor color;
  friend bool operator==(const HighlightFill&, const HighlightFill&) = default;
};

// Fills the boxes that meet `exposed`, with softened corners, in order:
// overlapping fills add up.
void paintHighlightFills(QPainter& painter, const QRectF& exposed, const std::vector<HighlightFill>& fills);

// The layout's selection box of [start, end) in one text node, one box per
// line the range covers, so a range over a wrapped line lights only its own
// words. None where the node has no component.
std::vector<QRectF> selectionLineBoxes(const DocumentLayout& layout, const QString& nodeId, int start, int end);

}  // namespace tellwick::editor
