#pragma once

// The drawing layer kept as 256-pixel tiles at the current zoom, so a pan
// blits pixels and strokes only what it newly exposes, and a changed drawing
// repaints only the tiles its paint bounds touch.

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <optional>
#include <vector>

#include "features/idea_boards/presentation/widgets/drawing/drawing_painters.h"

class QPainter;

namespace tellwick::idea_boards {

class DrawingLayerCache {
 public:
  static constexpr int kTileSize = 256;

  // The drawings in paint order; tiles under changed, added or removed ones are dropped.
  void setDrawings(const std::vector<CanvasDrawingEntity>& drawings);
  // Paints the layer onto `painter` in view pixels for the canvas rectangle
  // `visible` at `scale`; tiles beyond one tile around the view are let go.
  void paint(QPainter& painter, const QRectF& visible, double scale);

  int tilesPainted() const { return tilesPainted_; }
  int tilesHeld() const { return int(tiles_.size()); }

 private:
  QRectF tileRect(QPoint tile) const;
  QImage renderTile(QPoint tile) const;
  void dropTilesUnder(const QRectF& bounds);

  std::vector<CanvasDrawingEntity> drawings_;
  double scale_ = 0.0;
  QHash<QPoint, QImage> tiles_;
  int tilesPainted_ = 0;
};

}  // namespace tellwick::idea_boards
