/*
 * Fills coloured boxes, and splits a text range into such boxes, one per line, by asking the
 * layout for the top of single characters and halving towards each line's end.
 */
#include "brava_editor/presentation/highlight_fills.h"

#include <QPainter>

#include <cmath>
#include <optional>

#include "brava_editor/core/document_layout.h"

namespace tellwick::editor {

void paintHighlightFills(QPainter& painter, const QRectF& exposed, const std::vector<HighlightFill>& fills) {
  constexpr double radius = 2;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (const HighlightFill& fill : fills) {
    if (!fill.box.intersects(exposed)) continue;
    painter.setBrush(fill.color);
    painter.drawRoundedRect(fill.box, radius, radius);
  }
  painter.restore();
}

std::vector<QRectF> selectionLineBoxes(const DocumentLayout& layout, const QString& nodeId, int start, int end) {
  // Line tops only grow along the text, so each line's end is found by halving.
  const auto charTop = [&](int offset) -> std::optional<double> {
    const auto box = layout.getRectForSelection(DocumentPosition::text(nodeId, offset),
                                                DocumentPosition::text(nodeId, offset + 1));
    return box ? std::optional(box->top()) : std::nullopt;
  };
  std::vector<QRectF> boxes;
  int from = start;
  while (from < end) {
    const std::optional<double> top = charTop(from);
    if (!top) break;
    // The characters from `from` up to `low` are known to share the line, and starting one past
    // `from` makes the outer loop advance even on a one-character line. With start 0, end 10 and a
    // first line of 4 characters, mid goes 6, 3, 4, 5 and low ends at 4.
    int low = from + 1;
    int high = end;
    while (low < high) {
      const int mid = (low + high + 1) / 2;
      const std::optional<double> at = charTop(mid - 1);
      if (at && std::abs(*at - *top) < 0.5) {
        low = mid;
      } else {
        high = mid - 1;
      }
    }
    const auto box = layout.getRectForSelection(DocumentPosition::text(nodeId, from), DocumentPosition::text(nodeId, low));
    if (box && box->width() > 0 && box->height() > 0) boxes.push_back(*box);
    from = low;
  }
  return boxes;
}

}  // namespace tellwick::editor
