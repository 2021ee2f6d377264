#pragma once

// Antialiased lines and dots drawn straight into an opaque image, in device
// pixels, with opaque colours. The raster engine strokes a wide
// antialiased line through a general outline rasterizer at some 35 ns per
// pixel of length; the graph's edges are only straight strokes of one
// colour, whose coverage is the distance to the centre line.

#include <QImage>
#include <QPointF>
#include <QRgb>

#include <vector>

namespace tellwick::graph_view {

// The rows [top, bottom) of an RGB32 image: bands of one image can be drawn
// on different threads.
struct RasterBand {
  uchar* bits = nullptr;
  qsizetype stride = 0;
  int width = 0;
  int top = 0;
  int bottom = 0;
};
RasterBand wholeImage(QImage& image);

// A flat-capped line of `width` pixels from `a` to `b`. Lines thinner than a
// pixel are drawn one pixel wide at that share of their colour.
void rasterLine(const RasterBand& band, QPointF a, QPointF b, double width, QRgb color);
// A filled disc.
void rasterDot(const RasterBand& band, QPointF centre, double radius, QRgb color);
inline void rasterLine(QImage& image, QPointF a, QPointF b, double width, QRgb color) {
  rasterLine(wholeImage(image), a, b, width, color);
}
inline void rasterDot(QImage& image, QPointF centre, double radius, QRgb color) {
  rasterDot(wholeImage(image), centre, radius, color);
}

// Lines and dots to draw in their order.
struct RasterStrokes {
  struct Line {
    QPointF a;
    QPointF b;
    double width;
    QRgb color;
  };
  struct Dot {
    QPointF centre;
    double radius;
    QRgb color;
  };
  // Each line or dot in the order it was added: `order` holds line indices
  // as they are and dot indices as -1 - index.
  std::vector<Line> lines;
  std::vector<Dot> dots;
  std::vector<int> order;
  void line(QPointF a, QPointF b, double width, QRgb color);
  void dot(QPointF centre, double radius, QRgb color);
};

// Draws `strokes` into `image` in horizontal bands on the global thread
// pool (one band on a single core); each pixel ends as one thread would
// draw it.
void rasterize(QImage& image, const RasterStrokes& strokes);

}  // namespace tellwick::graph_view
