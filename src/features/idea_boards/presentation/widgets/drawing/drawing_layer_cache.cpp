#include "features/idea_boards/presentation/widgets/drawing/drawing_layer_cache.h"

#include <QPainter>
#include <cmath>
#include <unordered_map>

namespace tellwick::idea_boards {

QRectF DrawingLayerCache::tileRect(QPoint tile) const {
  const double side = kTileSize / scale_;
  return QRectF(tile.x() * side, tile.y() * side, side, side);
}

QImage DrawingLayerCache::renderTile(QPoint tile) const {
  QImage image(kTileSize, kTileSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = tileRect(tile);
  painter.scale(scale_, scale_);
  painter.translate(-area.topLeft());
  DrawingLayerPainter(drawings_, std::nullopt).paint(painter, area);
  return image;
}

void DrawingLayerCache::dropTilesUnder(const QRectF& bounds) {
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    const QRectF t = tileRect(it.key());
    // Strict overlap without the painting margin; a NaN drops the tile.
    const bool apart = bounds.right() <= t.left() || t.right() <= bounds.left() || bounds.bottom() <= t.top() ||
                       t.bottom() <= bounds.top();
    if (!apart)
      it = tiles_.erase(it);
    else
      ++it;
  }
}

void DrawingLayerCache::setDrawings(const std::vector<CanvasDrawingEntity>& drawings) {
  if (drawings == drawings_) return;
  if (scale_ > 0) {
    std::unordered_map<std::string, const CanvasDrawingEntity*> before;
    for (const CanvasDrawingEntity& d : drawings_) before.emplace(d.id, &d);
    std::vector<QRectF> touched;
    auto touch = [&](const CanvasDrawingEntity& d) {
      if (auto bounds = drawingPaintBounds(d)) touched.push_back(*bounds);
    };
    for (const CanvasDrawingEntity& d : drawings) {
      auto found = before.find(d.id);
      if (found == before.end()) {
        touch(d);
        continue;
      }
      if (!(*found->second == d)) {
        touch(*found->second);
        touch(d);
      }
      before.erase(found);
    }
    for (const auto& [id, gone] : before) touch(*gone);
    // A change of stacking order alone repaints what the drawings cover.
    const bool sameOrder = drawings.size() == drawings_.size() &&
                           std::equal(drawings.begin(), drawings.end(), drawings_.begin(),
                                      [](const auto& a, const auto& b) { return a.id == b.id; });
    if (!sameOrder) {
      for (const CanvasDrawingEntity& d : drawings) touch(d);
    }
    drawings_ = drawings;
    for (const QRectF& bounds : touched) dropTilesUnder(bounds);
    return;
  }
  drawings_ = drawings;
}

void DrawingLayerCache::paint(QPainter& painter, const QRectF& visible, double scale) {
  if (!(scale > 0) || !std::isfinite(scale) || !visible.isValid()) return;
  if (scale != scale_) {
    tiles_.clear();
    scale_ = scale;
  }
  const double side = kTileSize / scale_;
  const int left = int(std::floor(visible.left() / side));
  const int top = int(std::floor(visible.top() / side));
  const int right = int(std::floor(visible.right() / side));
  const int bottom = int(std::floor(visible.bottom() / side));
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    const QPoint t = it.key();
    if (t.x() < left - 1 || t.x() > right + 1 || t.y() < top - 1 || t.y() > bottom + 1)
      it = tiles_.erase(it);
    else
      ++it;
  }
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const QPoint tile(x, y);
      auto found = tiles_.find(tile);
      if (found == tiles_.end()) {
        found = tiles_.insert(tile, renderTile(tile));
        ++tilesPainted_;
      }
      const QPointF at((tileRect(tile).topLeft() - visible.topLeft()) * scale_);
      painter.drawImage(QPointF(std::round(at.x()), std::round(at.y())), *found);
    }
  }
}

}  // namespace tellwick::idea_boards
