#pragma once

// The grid and the rulers of the layout canvas, in page points. Marks that
// must keep their size on screen divide it by the zoom.

class QPainter;

namespace tellwick::page_layout {

// The opacity of marks `pixels` apart on screen: none up to 4, full from 12.
double fadeOpacity(double pixels);

struct GridPainter {
  double pageWidth = 432;
  double pageHeight = 648;
  double spacing = 18;
  double zoom = 1;

  // Black at alpha round(32 × fade), one screen pixel wide, not smoothed;
  // lines at every multiple of the spacing strictly inside the page.
  void paint(QPainter& painter) const;
  // The alpha the lines are drawn with; 0 draws nothing.
  int alpha() const;
  bool needsRepaint(const GridPainter& previous) const { return !(*this == previous); }
  friend bool operator==(const GridPainter&, const GridPainter&) = default;
};

struct RulerPainter {
  static constexpr double kThickness = 20;
  static constexpr double kPitch = 9;  // an eighth of an inch

  double pageWidth = 432;
  double pageHeight = 648;
  double zoom = 1;

  // The top ruler, the left ruler, then the corner square over both.
  void paint(QPainter& painter) const;
  bool needsRepaint(const RulerPainter& previous) const { return !(*this == previous); }
  friend bool operator==(const RulerPainter&, const RulerPainter&) = default;

  // Tick lengths by index along the ruler (index × 9 points); 0 when the
  // tick's class is too close on screen at this zoom to be drawn.
  double tickLength(int index) const;
};

}  // namespace tellwick::page_layout
