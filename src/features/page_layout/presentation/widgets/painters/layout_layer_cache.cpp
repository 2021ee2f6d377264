#include "features/page_layout/presentation/widgets/painters/layout_layer_cache.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace tellwick::page_layout {

namespace {

// Where the page falls between device pixels, to an eighth of a pixel: a
// tile is only reused where its pixels line up with the elements' again.
double tilePhase(double v) { return std::round((v - std::floor(v)) * 8) / 8; }

bool finitePageRect(const QRectF& r) {
  return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

}  // namespace

void LayoutLayerCache::paintGuides(QPainter& painter, const LayoutPagePainter& margins,
                                   const std::optional<GridPainter>& grid, const QRectF& exposed) {
  std::vector<double> key = {margins.marginTop,  margins.marginBottom, margins.marginLeft, margins.marginRight,
                             margins.pageWidth,  margins.pageHeight,   grid ? 1.0 : 0.0};
  if (grid) key.insert(key.end(), {grid->pageWidth, grid->pageHeight, grid->spacing, grid->zoom});
  const QSizeF page(margins.pageWidth, margins.pageHeight);
  paintLayer(guides_, painter, std::move(key), page, {QRectF(QPointF(0, 0), page)}, exposed,
             [&margins, &grid](QPainter& p) {
               margins.paint(p);
               if (grid) grid->paint(p);
             });
}

void LayoutLayerCache::paintRulers(QPainter& painter, const RulerPainter& rulers, const QRectF& exposed) {
  const QSizeF page(rulers.pageWidth, rulers.pageHeight);
  // Only the two strips carry marks; the lines along their inner edges
  // reach half a stroke past them.
  const double strip = RulerPainter::kThickness + 1;
  paintLayer(rulers_, painter, {rulers.pageWidth, rulers.pageHeight, rulers.zoom}, page,
             {QRectF(0, 0, page.width(), strip), QRectF(0, 0, strip, page.height())}, exposed,
             [&rulers](QPainter& p) { rulers.paint(p); });
}

void LayoutLayerCache::paintLayer(Layer& layer, QPainter& painter, std::vector<double> key, const QSizeF& page,
                                  const std::vector<QRectF>& areas, const QRectF& exposed,
                                  const std::function<void(QPainter&)>& draw) {
  const QRectF pageRect(QPointF(0, 0), page);
  if (!finitePageRect(pageRect) || pageRect.isEmpty()) return;
  // Page points to device pixels, and (with no transform of the painter's
  // own) logical coordinates to device pixels: the screen's ratio and any
  // offset of the device.
  const QTransform device = painter.deviceTransform();
  painter.save();
  painter.resetTransform();
  const QTransform logical = painter.deviceTransform();
  painter.restore();
  const double ratio = logical.m11();
  // A turned or sheared view cannot reuse square tiles: paint directly.
  if (device.type() > QTransform::TxScale || logical.type() > QTransform::TxScale || !(ratio > 0) ||
      logical.m22() != ratio) {
    painter.save();
    painter.setClipRect(pageRect, Qt::IntersectClip);
    draw(painter);
    painter.restore();
    return;
  }
  const QTransform toLogical = logical.inverted();
  const double sx = device.m11();
  const double sy = device.m22();
  const QPointF origin = device.map(QPointF(0, 0));
  if (!(sx > 0) || !(sy > 0) || !std::isfinite(origin.x()) || !std::isfinite(origin.y())) return;
  const QPointF phase(tilePhase(origin.x()), tilePhase(origin.y()));
  const QPointF base(std::floor(origin.x()), std::floor(origin.y()));
  key.insert(key.end(), {ratio, sx, sy, phase.x(), phase.y()});
  if (key != layer.key) {
    layer.tiles.clear();
    layer.key = std::move(key);
  }

  const QRectF wanted = exposed.intersected(pageRect);
  if (wanted.isEmpty()) return;
  const QRectF wantedDevice = device.mapRect(wanted);
  const auto tileOf = [&](double v, double b) { return int(std::floor((v - b) / kTileSize)); };
  const int i0 = tileOf(wantedDevice.left(), base.x());
  const int i1 = tileOf(std::nextafter(wantedDevice.right(), -1e300), base.x());
  const int j0 = tileOf(wantedDevice.top(), base.y());
  const int j1 = tileOf(std::nextafter(wantedDevice.bottom(), -1e300), base.y());
  // More tiles than any screen holds: a damaged size or zoom.
  if (double(i1 - i0 + 1) * double(j1 - j0 + 1) > 4096) return;

  std::vector<QRectF> areaDevice;
  for (const QRectF& a : areas) areaDevice.push_back(device.mapRect(a.intersected(pageRect)));

  painter.save();
  painter.resetTransform();
  for (int j = j0; j <= j1; ++j) {
    for (int i = i0; i <= i1; ++i) {
      const QRectF tileDevice(base.x() + i * kTileSize, base.y() + j * kTileSize, kTileSize, kTileSize);
      if (std::none_of(areaDevice.begin(), areaDevice.end(),
                       [&](const QRectF& a) { return a.intersects(tileDevice); })) {
        continue;
      }
      const QPoint index(i, j);
      auto found = layer.tiles.find(index);
      if (found == layer.tiles.end()) {
        QPixmap tile(kTileSize, kTileSize);
        tile.fill(Qt::transparent);
        {
          QPainter p(&tile);
          p.translate(phase.x() - i * kTileSize, phase.y() - j * kTileSize);
          p.scale(sx, sy);
          p.setClipRect(pageRect);
          draw(p);
        }
        tile.setDevicePixelRatio(ratio);
        ++tilesPainted_;
        found = layer.tiles.insert(index, tile);
      }
      painter.drawPixmap(toLogical.map(tileDevice.topLeft()), *found);
    }
  }
  painter.restore();

  // A partial repaint (the area a dragged element left) must not cost the
  // rest of the view its tiles: only past the budget are tiles let go,
  // those more than one tile away from this paint first.
  if (layer.tiles.size() <= kMaxTiles) return;
  for (auto it = layer.tiles.begin(); it != layer.tiles.end();) {
    const QPoint t = it.key();
    if (t.x() < i0 - 1 || t.x() > i1 + 1 || t.y() < j0 - 1 || t.y() > j1 + 1) {
      it = layer.tiles.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace tellwick::page_layout
