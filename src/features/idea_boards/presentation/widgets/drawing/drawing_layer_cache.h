#pragma once

// The drawing layer kept as 256-pixel tiles at the current zoom, so a pan
// blits pixels and strokes only what it newly exposes, and a changed drawing
// repaints only the tiles its paint bounds touch.

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "features/idea_boards/presentation/widgets/drawing/drawing_painters.h"

class QObject;
class QPainter;

namespace tellwick::idea_boards {

struct TileJob;

class DrawingLayerCache {
 public:
  static constexpr int kTileSize = 256;

  // The drawings in paint order; tiles under changed, added or removed ones
  // are dropped. With a context, strokes not measured yet are measured by a
  // worker: tiles leave them out until then, and `changed` runs once they are in.
  void setDrawings(const std::vector<CanvasDrawingEntity>& drawings, QObject* context = nullptr,
                   std::function<void()> changed = {});
  // The tiles of the last scale, stretched to `scale`: a zoom frame that
  // strokes nothing (the tiles are painted anew once the zoom settles).
  void paintScaled(QPainter& painter, const QRectF& visible, double scale);
  bool measuring() const { return std::find(pending_.begin(), pending_.end(), true) != pending_.end(); }
  // Paints the layer onto `painter` in view pixels for the canvas rectangle
  // `visible` at `scale`; tiles beyond one tile around the view are let go.
  // With `only`, just the tiles under that part of the view are painted.
  // With a worker context, a new scale's tiles are painted by a worker while
  // the last scale's show stretched; `ready` runs once they are in.
  void paint(QPainter& painter, const QRectF& visible, double scale, const std::optional<QRectF>& only = std::nullopt);
  void setWorkerContext(QObject* context, std::function<void()> ready);
  bool rescaling() const { return rescaleTicket_ != 0; }

  int tilesPainted() const { return tilesPainted_; }
  int tilesHeld() const { return int(tiles_.size()); }

 private:
  QRectF tileRect(QPoint tile) const;
  QImage renderTile(QPoint tile) const;
  struct TileJob tileJob(QPoint tile, double scale) const;
  void startRescale(const QRectF& visible, double scale);
  void dropTilesUnder(const QRectF& bounds);

  std::vector<CanvasDrawingEntity> drawings_;
  // Each drawing's paint bounds, worked out once per change: a tile looks
  // only at those it touches and never resolves a stroke it does not paint.
  std::vector<std::optional<QRectF>> bounds_;
  std::vector<bool> pending_;
  int generation_ = 0;
  double scale_ = 0.0;
  QHash<QPoint, QImage> tiles_;
  int tilesPainted_ = 0;
  QObject* workerContext_ = nullptr;
  std::function<void()> rescaled_;
  double rescaleScale_ = 0.0;  // the scale a worker is painting
  int rescaleTicket_ = 0;      // 0: no worker runs
  int nextTicket_ = 0;
};

}  // namespace tellwick::idea_boards
