#pragma once

// Antialiased lines and dots, and pictures, drawn straight into an opaque image, in device
// pixels, with opaque colours. The raster engine strokes a wide
// antialiased line through a general outline rasterizer at some 35 ns per
// pixel of length; the graph's edges are only straight strokes of one
// colour, whose coverage is the distance to the centre line.

#include <QImage>
#include <QPointF>
#include <QRgb>

#include <cstdint>
#include <optional>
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

// Dashes of `on` pixels every `period` from the line's start, each with flat
// ends; none (a solid line) while `period` is 0. The gap must be at least a
// pixel: dashes closer than that would each mix into the pixels between.
struct LineDash {
  double on = 0;
  double period = 0;
};

// A flat-capped line of `width` pixels from `a` to `b`. Lines thinner than a
// pixel are drawn one pixel wide at that share of their colour.
void rasterLine(const RasterBand& band, QPointF a, QPointF b, double width, QRgb color, LineDash dash = {});
// A filled disc.
void rasterDot(const RasterBand& band, QPointF centre, double radius, QRgb color);
// A premultiplied ARGB picture laid over the image with its top left at `at`.
void rasterPicture(const RasterBand& band, const QImage& picture, QPoint at);
inline void rasterLine(QImage& image, QPointF a, QPointF b, double width, QRgb color, LineDash dash = {}) {
  rasterLine(wholeImage(image), a, b, width, color, dash);
}
inline void rasterDot(QImage& image, QPointF centre, double radius, QRgb color) {
  rasterDot(wholeImage(image), centre, radius, color);
}

// Lines, dots and pictures to draw in their order.
struct RasterStrokes {
  struct Line {
    QPointF a;
    QPointF b;
    double width;
    QRgb color;
    LineDash dash;
  };
  struct Dot {
    QPointF centre;
    double radius;
    QRgb color;
  };
  struct Picture {
    QImage image;
    QPoint at;
  };
  // One entry of `order`: its kind and its index in that kind's list.
  struct Mark {
    enum Kind : std::uint8_t { line, dot, picture } kind;
    int index;
  };
  std::vector<Line> lines;
  std::vector<Dot> dots;
  std::vector<Picture> pictures;
  std::vector<Mark> order;
  void line(QPointF a, QPointF b, double width, QRgb color, LineDash dash = {});
  void dot(QPointF centre, double radius, QRgb color);
  void picture(const QImage& image, QPoint at);
  // Draws the entry `mark` within `band`.
  void draw(const RasterBand& band, Mark mark) const;
};

// Draws `strokes` into `image`, first filled with `background` when given,
// in horizontal bands on the global thread pool; each pixel ends as one
// pass in order would draw it.
void rasterize(QImage& image, const RasterStrokes& strokes, std::optional<QRgb> background = std::nullopt);

}  // namespace tellwick::graph_view
