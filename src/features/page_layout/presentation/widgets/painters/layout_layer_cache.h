#pragma once

// The canvas's still layers (margin guides with the grid under the
// elements, the rulers over them) kept as 256-pixel tiles in device pixels.
// Tiles are painted once for their inputs (page size, margins, spacing,
// zoom, device pixel ratio, where the page falls between pixels) and copied
// on every later paint, so dragging an element repaints only elements and
// overlays; panning paints only the tiles it newly shows. Past a budget of
// tiles, those far from the paint are let go.

#include <QHash>
#include <QPixmap>
#include <QPoint>
#include <QRectF>
#include <functional>
#include <optional>
#include <vector>

#include "features/page_layout/presentation/widgets/painters/grid_ruler_painter.h"
#include "features/page_layout/presentation/widgets/painters/layout_page_painter.h"

class QPainter;

namespace tellwick::page_layout {

class LayoutLayerCache {
 public:
  static constexpr int kTileSize = 256;
  // Tiles one layer keeps (a quarter of a megabyte each).
  static constexpr qsizetype kMaxTiles = 160;

  // `painter` is in page points (zoom and pan set); `exposed` the part of
  // the page to paint, in page points. Both layers are clipped to the page.
  void paintGuides(QPainter& painter, const LayoutPagePainter& margins, const std::optional<GridPainter>& grid,
                   const QRectF& exposed);
  void paintRulers(QPainter& painter, const RulerPainter& rulers, const QRectF& exposed);

  // Tiles painted since this object was made.
  int tilesPainted() const { return tilesPainted_; }

 private:
  struct Layer {
    std::vector<double> key;
    QHash<QPoint, QPixmap> tiles;
  };
  void paintLayer(Layer& layer, QPainter& painter, std::vector<double> key, const QSizeF& page,
                  const std::vector<QRectF>& areas, const QRectF& exposed,
                  const std::function<void(QPainter&)>& draw);

  Layer guides_;
  Layer rulers_;
  int tilesPainted_ = 0;
};

}  // namespace tellwick::page_layout
