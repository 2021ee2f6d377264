#pragma once

// The selected element's border: a blue rectangle over its unturned box,
// `strokeWidth` wide and centred on the box's edge (the overlay passes
// 2 / zoom, two screen pixels).

#include <QSizeF>

class QPainter;

namespace tellwick::page_layout {

struct SelectionBorderPainter {
  static constexpr unsigned kColor = 0xFF2196F3;
  double strokeWidth = 2;

  // `painter` in the element's own points, origin at its top-left corner.
  void paint(QPainter& painter, QSizeF size) const;
  bool needsRepaint(const SelectionBorderPainter& previous) const { return strokeWidth != previous.strokeWidth; }
};

}  // namespace tellwick::page_layout
