#pragma once

// A painted picture kept in device pixels (premultiplied, the raster
// screen's own format, so drawing it converts nothing) that knows, per
// 32-pixel tile, whether the tile is empty, wholly opaque or mixed. Drawing
// it skips empty tiles, copies opaque ones without blending and blends only
// the rest, and only inside the area asked for: a sliver of a large copy
// costs a sliver. Its opaque part lets the caller skip what it hides.
//
// Onto a raster image of 32-bit pixels with nothing but a plain source-over
// in force, the copy is written straight into the image's pixels, eight
// pixels at a time: runs that are wholly clear are never read (the gaps
// between lines and words of a text frame), wholly opaque runs are copied
// and only the rest blended, with the toolkit's own rounding. A batch of
// copies is written by bands of rows, which the painting thread and a few
// helpers take in turn (the painting thread never waits for a helper that
// has not started: it takes the bands left itself). Anything else goes
// through the painter.

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <cstdint>
#include <vector>

class QPainter;

namespace tellwick::page_layout {

class TiledCopy {
 public:
  static constexpr int kTile = 32;
  // Below this many pixels a copy is one tile: a draw call per tile would
  // cost more than the blending it saves.
  static constexpr qint64 kTiledFrom = 160 * 160;

  TiledCopy() = default;
  // Takes a premultiplied picture and sorts its tiles.
  explicit TiledCopy(QImage image);

  bool isNull() const { return image_.isNull(); }
  const QImage& image() const { return image_; }
  QSize size() const { return image_.size(); }
  qint64 bytes() const { return image_.sizeInBytes(); }
  // The tiles that are wholly opaque, in the copy's own pixels.
  const QRegion& opaque() const { return opaque_; }

  // Draws the copy with its top-left pixel at `origin` (device pixels),
  // inside `area` (device pixels) only. The painter's transform must be
  // reset; `ratio` is its device's pixels per logical unit.
  void draw(QPainter& painter, QPoint origin, const QRegion& area, double ratio) const;

  // Copies drawn bottom first, each as `draw` would draw it.
  struct Placement {
    const TiledCopy* copy = nullptr;
    QPoint origin;
    QRegion area;
  };
  static void drawAll(QPainter& painter, const std::vector<Placement>& placements, double ratio);

  // One-pixel frames along the inside edges of `boxes` (device pixels) in a
  // translucent `color`, each pixel blended once: written into the image as
  // the copies are, else filled through the painter.
  static void drawFrames(QPainter& painter, const std::vector<QRect>& boxes, QRgb color, double ratio);

 private:
  enum Kind : std::uint8_t { empty, solid, mixed };
  Kind kindAt(int column, int row) const { return kinds_[std::size_t(row) * std::size_t(columns_) + std::size_t(column)]; }
  void drawRect(QPainter& painter, QPoint origin, const QRect& rect, double ratio) const;
  void drawThroughPainter(QPainter& painter, QPoint origin, const QRegion& area, double ratio) const;
  // Writes into the painter's image itself; false when the painter's state
  // asks for more than a plain source-over of whole pixels.
  static bool drawDirect(QPainter& painter, const std::vector<Placement>& placements, double ratio);
  void blendRow(std::uint32_t* target, int y, int from, int to) const;

  QImage image_;
  std::vector<Kind> kinds_;
  int tile_ = kTile;
  int columns_ = 0;
  int rows_ = 0;
  QRegion opaque_;
  // Per row of pixels, the kind of each run of kRun pixels.
  static constexpr int kRun = 8;
  std::vector<Kind> runs_;
  int runColumns_ = 0;
};

}  // namespace tellwick::page_layout
