#pragma once

// The page's margin guides: four dashed lines across the whole page, in
// page points.

#include <QPointF>

class QPainter;
class QPainterPath;

namespace tellwick::page_layout {

struct LayoutPagePainter {
  static constexpr unsigned kColor = 0x4D2196F3;
  static constexpr double kWidth = 0.5;
  static constexpr double kDash = 4;
  static constexpr double kGap = 3;

  double marginTop = 72;
  double marginBottom = 72;
  double marginLeft = 72;
  double marginRight = 72;
  double pageWidth = 432;
  double pageHeight = 648;

  void paint(QPainter& painter) const;
  bool needsRepaint(const LayoutPagePainter& previous) const { return !(*this == previous); }
  friend bool operator==(const LayoutPagePainter&, const LayoutPagePainter&) = default;

  // Dashes of 4 points with 3-point gaps from `from` towards `to`, the first
  // starting at `from`, added to `path`; nothing when the points coincide
  // or are not finite.
  static void addDashedLine(QPainterPath& path, QPointF from, QPointF to);
};

}  // namespace tellwick::page_layout
