#include "features/graph_view/presentation/widgets/edge_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tellwick::graph_view {

namespace {

// Mixes `color` into the pixel by `a` / 256, two channels per multiply.
inline void blendPixel(QRgb* pixel, QRgb color, int a) {
  if (a <= 0) return;
  if (a >= 256) {
    *pixel = color | 0xFF000000u;
    return;
  }
  const std::uint32_t d = *pixel;
  const std::uint32_t keep = 256 - a;
  const std::uint32_t rb = (((color & 0xFF00FFu) * a + (d & 0xFF00FFu) * keep) >> 8) & 0xFF00FFu;
  const std::uint32_t g = (((color & 0x00FF00u) * a + (d & 0x00FF00u) * keep) >> 8) & 0x00FF00u;
  *pixel = 0xFF000000u | rb | g;
}

inline int coverageOf(double share) { return static_cast<int>(share * 256); }

}  // namespace

void rasterLine(QImage& image, QPointF a, QPointF b, double width, QRgb color) {
  const double dx = b.x() - a.x();
  const double dy = b.y() - a.y();
  const double length = std::hypot(dx, dy);
  if (!(length > 1e-9) || !(width > 0) || image.isNull()) return;
  const double ux = dx / length;
  const double uy = dy / length;
  const double strength = std::min(width, 1.0);
  const double half = std::max(width, 1.0) / 2;
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  // Walk the major axis; across it, only the pixels whose centre lies
  // within half + 0.5 of the centre line. Along a column the distance to
  // that line and the place along it change by fixed steps.
  const bool steep = std::abs(dy) > std::abs(dx);
  const double along0 = steep ? a.y() : a.x();
  const double along1 = steep ? b.y() : b.x();
  const double across0 = steep ? a.x() : a.y();
  const double alongUnit = steep ? uy : ux;
  const double acrossUnit = steep ? ux : uy;
  const double slope = acrossUnit / alongUnit;
  // Distance, signed, is (along offset) * acrossUnit - (across offset) * alongUnit
  // (negated when steep, which |.| ignores); the place along is the dot product.
  const double reach = (half + 0.5) / std::abs(alongUnit);
  const int limitAlong = steep ? image.height() : image.width();
  const int limitAcross = steep ? image.width() : image.height();
  const int first = std::max(0, static_cast<int>(std::floor(std::min(along0, along1) - half - 1)));
  const int last = std::min(limitAlong - 1, static_cast<int>(std::ceil(std::max(along0, along1) + half + 1)));
  for (int i = first; i <= last; ++i) {
    const double offsetAlong = i + 0.5 - along0;
    const double centreAcross = across0 + offsetAlong * slope;
    const int from = std::max(0, static_cast<int>(std::floor(centreAcross - reach - 0.5)) + 1);
    const int to = std::min(limitAcross - 1, static_cast<int>(std::ceil(centreAcross + reach - 0.5)) - 1);
    if (from > to) continue;
    const double offsetAcross = from + 0.5 - across0;
    double distance = offsetAlong * acrossUnit - offsetAcross * alongUnit;
    double place = offsetAlong * alongUnit + offsetAcross * acrossUnit;
    const double placeStep = acrossUnit;
    // Columns well inside the ends need no cap test.
    const double placeEnd = place + placeStep * (to - from);
    const bool inside = std::min(place, placeEnd) >= 0.5 && std::max(place, placeEnd) <= length - 0.5;
    uchar* pixel = steep ? bits + i * stride + from * 4 : bits + from * stride + i * 4;
    const qsizetype pixelStep = steep ? 4 : stride;
    for (int k = from; k <= to; ++k, distance -= alongUnit, place += placeStep, pixel += pixelStep) {
      double share = std::min(half + 0.5 - std::abs(distance), 1.0);
      if (share <= 0) continue;
      if (!inside) share *= std::clamp(std::min(place, length - place) + 0.5, 0.0, 1.0);
      blendPixel(reinterpret_cast<QRgb*>(pixel), color, coverageOf(share * strength));
    }
  }
}

void rasterDot(QImage& image, QPointF centre, double radius, QRgb color) {
  if (!(radius > 0) || image.isNull()) return;
  const double strength = std::min(radius * 2, 1.0);
  const double r = std::max(radius, 0.5);
  const double outer = (r + 0.5) * (r + 0.5);
  // Pixels whose centre lies within r + 0.5 of the dot's.
  const int x0 = std::max(0, static_cast<int>(std::floor(centre.x() - r - 1)) + 1);
  const int x1 = std::min(image.width() - 1, static_cast<int>(std::ceil(centre.x() + r)) - 1);
  const int y0 = std::max(0, static_cast<int>(std::floor(centre.y() - r - 1)) + 1);
  const int y1 = std::min(image.height() - 1, static_cast<int>(std::ceil(centre.y() + r)) - 1);
  uchar* bits = image.bits();
  for (int y = y0; y <= y1; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(bits + y * image.bytesPerLine());
    for (int x = x0; x <= x1; ++x) {
      const double ox = x + 0.5 - centre.x();
      const double oy = y + 0.5 - centre.y();
      const double squared = ox * ox + oy * oy;
      if (squared >= outer) continue;
      blendPixel(row + x, color, coverageOf(std::min(r + 0.5 - std::sqrt(squared), 1.0) * strength));
    }
  }
}

}  // namespace tellwick::graph_view
