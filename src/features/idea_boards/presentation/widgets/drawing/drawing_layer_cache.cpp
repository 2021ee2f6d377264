/*
 * Keeps the drawings as painted square tiles at one scale and copies them to the view, stroking
 * again only where a tile is lacking. setDrawings() works out what a new list changes and drops
 * the tiles under it. paint() fills in absent tiles on the spot or, when a worker context is set
 * and the scale has moved on, stretches the old ones while a worker paints the new. Workers get
 * value copies, and their results come back through watchers, where the generation and the rescale
 * ticket decide whether they still count.
 */
#include "features/idea_boards/presentation/widgets/drawing/drawing_layer_cache.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <QPainter>
#include <cmath>
#include <unordered_map>

namespace tellwick::idea_boards {

// The side in canvas units shrinks as the scale grows: at scale 2 it is 128, so tile (1, 0) covers
// x from 128 to 256. The scale must be above zero, which the callers see to.
QRectF DrawingLayerCache::tileRect(QPoint tile) const {
  const double side = kTileSize / scale_;
  return QRectF(tile.x() * side, tile.y() * side, side, side);
}

// What a worker paints one tile from: value copies of the drawings over it,
// each stroke with its resolved curve (the geometry cache stays here).
struct TileJob {
  QPoint tile;
  // In canvas units at the scale the job was made for, which need not be that of the tiles now
  // held.
  QRectF area;
  std::vector<std::pair<CanvasDrawingEntity, std::optional<CachedFreehandGeometry>>> drawings;
};

namespace {

QImage paintTileJob(const TileJob& job, double scale) {
  QImage image(DrawingLayerCache::kTileSize, DrawingLayerCache::kTileSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Scale first, then shift: the shift then counts in canvas units and brings the tile's top left
  // corner to pixel (0, 0).
  painter.scale(scale, scale);
  painter.translate(-job.area.topLeft());
  for (const auto& [drawing, geometry] : job.drawings) DrawingLayerPainter::paintDrawing(painter, drawing, geometry);
  return image;
}

// The tiles covering `visible` at a tile side of `side` canvas units.
struct TileSpan {
  // All four ends are inclusive.
  int left, top, right, bottom;
};
TileSpan tileSpan(const QRectF& visible, double side) {
  // Floor rather than a plain cast, which rounds towards zero: -0.5 has to give tile -1, or the
  // strip left of the origin would go uncovered.
  return {int(std::floor(visible.left() / side)), int(std::floor(visible.top() / side)),
          int(std::floor(visible.right() / side)), int(std::floor(visible.bottom() / side))};
}

}  // namespace

// The drawings over `tile` at `scale`, each stroke with its curve resolved
// here, on the thread that owns the geometry cache.
TileJob DrawingLayerCache::tileJob(QPoint tile, double scale) const {
  const double side = kTileSize / scale;
  TileJob job{tile, QRectF(tile.x() * side, tile.y() * side, side, side), {}};
  for (std::size_t i = 0; i < drawings_.size(); ++i) {
    // A stroke still being measured is left out; a drawing without bounds is kept, as there is
    // nothing to cull it by.
    if (pending_[i] || (bounds_[i] && !DrawingLayerPainter::overlaps(*bounds_[i], job.area))) continue;
    const CanvasDrawingEntity& d = drawings_[i];
    std::optional<CachedFreehandGeometry> geometry;
    if (d.type == CanvasDrawingType::freehand) {
      geometry = resolveFreehandGeometry(d);
      if (!geometry) continue;
    }
    job.drawings.emplace_back(d, std::move(geometry));
  }
  return job;
}

// On the spot, without the worker's copies.
QImage DrawingLayerCache::renderTile(QPoint tile) const {
  QImage image(kTileSize, kTileSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = tileRect(tile);
  painter.scale(scale_, scale_);
  painter.translate(-area.topLeft());
  for (std::size_t i = 0; i < drawings_.size(); ++i) {
    if (pending_[i] || (bounds_[i] && !DrawingLayerPainter::overlaps(*bounds_[i], area))) continue;
    DrawingLayerPainter::paintDrawing(painter, drawings_[i]);
  }
  return image;
}

// Needs scale_ above zero, since tileRect() divides by it. A tile that merely shares an edge with
// the bounds stays.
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

void DrawingLayerCache::setDrawings(const std::vector<CanvasDrawingEntity>& drawings, QObject* context,
                                    std::function<void()> changed) {
  // An equal list leaves the tiles, the generation and a running worker alone, and the `changed`
  // passed with it is not called.
  if (drawings == drawings_) return;
  const std::vector<CanvasDrawingEntity> previous = std::move(drawings_);
  const std::vector<std::optional<QRectF>> previousBounds = std::move(bounds_);
  drawings_ = drawings;
  // Voids the results of workers started for the earlier list, whose indices would now point at
  // other drawings.
  ++generation_;
  std::unordered_map<std::string, std::size_t> before;
  for (std::size_t i = 0; i < previous.size(); ++i) before.emplace(previous[i].id, i);
  bounds_.assign(drawings_.size(), std::nullopt);
  pending_.assign(drawings_.size(), false);
  std::vector<QRectF> touched;
  std::vector<std::pair<std::size_t, std::optional<std::string>>> toMeasure;
  for (std::size_t i = 0; i < drawings_.size(); ++i) {
    const CanvasDrawingEntity& d = drawings_[i];
    auto found = before.find(d.id);
    if (found != before.end() && previous[found->second] == d) {
      bounds_[i] = previousBounds[found->second];
    } else if (context && d.type == CanvasDrawingType::freehand && !freehandGeometryCache().touch(FreehandCacheKey::fromDrawing(d))) {
      // Keeps the stroke out of the tiles, without bounds, until the worker's curve arrives.
      pending_[i] = true;
      toMeasure.emplace_back(i, d.pointsJson);
    } else {
      bounds_[i] = drawingPaintBounds(d);
    }
    // A changed drawing touches two places: the old bounds, to be cleared, and the new ones, to be
    // painted.
    if (found != before.end() && !(previous[found->second] == d) && previousBounds[found->second])
      touched.push_back(*previousBounds[found->second]);
    if ((found == before.end() || !(previous[found->second] == d)) && bounds_[i]) touched.push_back(*bounds_[i]);
    // What is left in the map after the loop are the removed drawings, whose old bounds are
    // touched next.
    if (found != before.end()) before.erase(found);
  }
  for (const auto& [id, index] : before)
    if (previousBounds[index]) touched.push_back(*previousBounds[index]);
  // A change of stacking order alone repaints what the drawings cover.
  const bool sameOrder = drawings_.size() == previous.size() &&
                         std::equal(drawings_.begin(), drawings_.end(), previous.begin(),
                                    [](const auto& a, const auto& b) { return a.id == b.id; });
  // A drawing added or removed also counts as a new order, as the sizes then differ.
  if (!sameOrder)
    for (const auto& b : bounds_)
      if (b) touched.push_back(*b);
  // Before the first paint the scale is 0 and there are no tiles to drop.
  if (scale_ > 0)
    for (const QRectF& bounds : touched) dropTilesUnder(bounds);
  if (toMeasure.empty()) return;

  // The worker gets value copies of the texts; the geometry cache stays here.
  using Measured = std::vector<std::pair<std::size_t, std::optional<CachedFreehandGeometry>>>;
  const int generation = generation_;
  // A watcher owned by the context: it goes with the canvas, and a worker
  // still running then finishes unheard.
  auto* watcher = new QFutureWatcher<Measured>(context);
  // The connection lasts as long as `context`, not the cache, so the cache must live at least as
  // long.
  QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                   [this, watcher, generation, changed = std::move(changed)] {
                     watcher->deleteLater();
                     if (generation != generation_) return;
                     for (const auto& [index, geometry] : watcher->result()) {
                       // Cleared even when no curve could be built, or measuring() would stay
                       // true.
                       pending_[index] = false;
                       if (!geometry) continue;
                       const CanvasDrawingEntity& d = drawings_[index];
                       // Stored before any tile is dropped, so that renderTile() can find the
                       // curve instead of building it again.
                       freehandGeometryCache().insert(FreehandCacheKey::fromDrawing(d), *geometry);
                       bounds_[index] = geometry->paintBounds(d.strokeWidth);
                       if (scale_ > 0) dropTilesUnder(*bounds_[index]);
                     }
                     if (changed) changed();
                   });
  // Started after connecting, so that a quick worker's finished signal is not missed.
  watcher->setFuture(QtConcurrent::run([items = std::move(toMeasure)] {
    Measured out;
    out.reserve(items.size());
    for (const auto& [index, text] : items) out.emplace_back(index, buildFreehandGeometry(text));
    return out;
  }));
}

// With nothing to stretch this falls back to paint(), which comes here only when it holds tiles,
// so the two cannot call each other endlessly.
void DrawingLayerCache::paintScaled(QPainter& painter, const QRectF& visible, double scale) {
  if (tiles_.isEmpty() || !(scale_ > 0)) return paint(painter, visible, scale);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (auto it = tiles_.cbegin(); it != tiles_.cend(); ++it) {
    const QRectF area = tileRect(it.key());
    // A tile painted at scale 1 is 256 units wide and so becomes 512 pixels wide at scale 2.
    const QRectF target((area.topLeft() - visible.topLeft()) * scale, area.size() * scale);
    if (target.intersects(QRectF(QPointF(0, 0), visible.size() * scale))) painter.drawImage(target, it.value());
  }
  painter.restore();
}

void DrawingLayerCache::setWorkerContext(QObject* context, std::function<void()> ready) {
  workerContext_ = context;
  rescaled_ = std::move(ready);
}


void DrawingLayerCache::startRescale(const QRectF& visible, double scale) {
  const TileSpan span = tileSpan(visible, kTileSize / scale);
  std::vector<TileJob> jobs;
  for (int y = span.top; y <= span.bottom; ++y)
    for (int x = span.left; x <= span.right; ++x) jobs.push_back(tileJob(QPoint(x, y), scale));
  // Counts from 1, leaving 0 free to mean that no worker's result is awaited.
  const int ticket = ++nextTicket_;
  const int generation = generation_;
  rescaleTicket_ = ticket;
  rescaleScale_ = scale;
  using Painted = std::vector<std::pair<QPoint, QImage>>;
  auto* watcher = new QFutureWatcher<Painted>(workerContext_);
  QObject::connect(watcher, &QFutureWatcherBase::finished, workerContext_, [this, watcher, ticket, generation, scale] {
    watcher->deleteLater();
    if (ticket != rescaleTicket_) return;  // a later zoom took over
    // Cleared before the generation check, so that after a discarded result the next paint() can
    // start a new worker for this scale.
    rescaleTicket_ = 0;
    if (generation != generation_) return;  // the drawings changed meanwhile: paint them afresh
    // Tiles and scale change together, as tileRect() places every held tile by scale_.
    tiles_.clear();
    scale_ = scale;
    for (auto& [tile, image] : watcher->result()) tiles_.insert(tile, std::move(image));
    tilesPainted_ += int(tiles_.size());
    if (rescaled_) rescaled_();
  });
  watcher->setFuture(QtConcurrent::run([jobs = std::move(jobs), scale] {
    Painted out;
    out.reserve(jobs.size());
    for (const TileJob& job : jobs) out.emplace_back(job.tile, paintTileJob(job, scale));
    return out;
  }));
}

void DrawingLayerCache::paint(QPainter& painter, const QRectF& visible, double scale,
                              const std::optional<QRectF>& only) {
  // Written as a negation so that a NaN scale is turned away too.
  if (!(scale > 0) || !std::isfinite(scale) || !visible.isValid()) return;
  if (scale != scale_ && workerContext_ && !tiles_.isEmpty() && scale_ > 0) {
    // The last scale's tiles stretched until the worker's are in.
    if (!(rescaleTicket_ != 0 && rescaleScale_ == scale)) startRescale(visible, scale);
    return paintScaled(painter, visible, scale);
  }
  // Reached with a new scale on the first paint, without a worker context or with no tiles to
  // stretch: the tiles are then painted right here.
  if (scale != scale_) {
    tiles_.clear();
    scale_ = scale;
  }
  if (rescaleTicket_ != 0 && rescaleScale_ != scale_) rescaleTicket_ = 0;  // back at the tiles' own scale
  const auto [left, top, right, bottom] = tileSpan(visible, kTileSize / scale_);
  // A view over columns 0 to 3 keeps columns -1 to 4, so a small pan back finds its tiles still
  // there.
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
      // `only` is compared in canvas units, like `visible`; the letting go above still follows the
      // whole view.
      if (only && !tileRect(tile).intersects(*only)) continue;
      auto found = tiles_.find(tile);
      if (found == tiles_.end()) {
        found = tiles_.insert(tile, renderTile(tile));
        ++tilesPainted_;
      }
      const QPointF at((tileRect(tile).topLeft() - visible.topLeft()) * scale_);
      // Whole positions keep a tile's pixels from being blended across two view pixels.
      painter.drawImage(QPointF(std::round(at.x()), std::round(at.y())), *found);
    }
  }
}

}  // namespace tellwick::idea_boards
