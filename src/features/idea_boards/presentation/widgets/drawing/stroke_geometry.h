#pragma once

// The geometry of a board's drawings: the stored points text of a freehand
// stroke, the colour text of drawings, stroke simplification, the smooth curve
// through a stroke, and the process-wide cache of built stroke curves (UI
// thread only, no locks).

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/idea_boards/domain/entities/canvas_drawing_entity.h"

namespace tellwick::idea_boards {

using StrokePoints = std::vector<QPointF>;

// Texts longer than this decode as no points.
inline constexpr std::size_t kMaxPointsTextBytes = 4 * 1024 * 1024;
// Painting clamps coordinates here, where the raster engine stays exact.
inline constexpr double kMaxPaintCoordinate = 8388608.0;  // 2^23

// The shortest decimal text that reads back to the same double: ".0" on whole
// values, exponent form only at >= 1e21 or < 1e-6, "-0.0" for negative zero.
std::string formatPointNumber(double value);

// [{"x":..,"y":..},...] without spaces; points with a non-finite coordinate
// are left out.
std::string encodePoints(const StrokePoints& points);
// All or nothing: any malformed text gives no points.
StrokePoints decodePoints(const std::optional<std::string>& text);

// Ramer-Douglas-Peucker with tolerance 1 canvas unit, without recursion.
StrokePoints simplifyPoints(const StrokePoints& points);
// Distance from p to the segment a-b (not the infinite line).
double perpendicularDistance(QPointF p, QPointF a, QPointF b);

// A uniform Catmull-Rom spline through every point, as cubic segments.
QPainterPath catmullRomPath(const StrokePoints& points);

// Eight upper-case ARGB digits without "#".
QString colorToHex(const QColor& color);
// Eight digits are ARGB, six are opaque RGB, anything else is opaque black.
QColor drawingColorFromHex(const std::string& text);
// What a drawing in the default ink stores in place of a colour: the look's
// on-surface colour, found when it is painted, so a stroke drawn in one look
// stays readable in the other.
inline constexpr const char* kDefaultInkRole = "onSurface";
// The stored colour, with the default ink painted as `ink`.
QColor drawingInkColor(const std::string& stored, const QColor& ink);

QRectF normalizedRect(double x, double y, double width, double height);

// The built curve of one freehand drawing: a path, or the single point of a
// one-point stroke.
struct CachedFreehandGeometry {
  std::optional<QPainterPath> path;
  std::optional<QPointF> point;
  QRectF bounds;  // control points included

  static CachedFreehandGeometry fromPath(QPainterPath path);
  static CachedFreehandGeometry singlePoint(QPointF point);
  // `bounds` grown by half the stroke width plus one on every side.
  QRectF paintBounds(double strokeWidth) const;
};

struct FreehandCacheKey {
  std::string drawingId;
  std::int64_t updatedAtMicros = 0;
  std::size_t pointsHash = 0;  // 0 without a points text

  static FreehandCacheKey fromDrawing(const CanvasDrawingEntity& drawing);
  friend bool operator==(const FreehandCacheKey&, const FreehandCacheKey&) = default;
};

struct FreehandCacheKeyHash {
  std::size_t operator()(const FreehandCacheKey& key) const noexcept;
};

// Least recently used first out. It keeps at least 512 entries and grows to
// twice the strokes of the last frame, so a frame never evicts its own strokes.
class FreehandGeometryCache {
 public:
  static constexpr std::size_t kMinEntries = 512;

  // Moves a hit to the newest place.
  std::optional<CachedFreehandGeometry> touch(const FreehandCacheKey& key);
  void insert(const FreehandCacheKey& key, CachedFreehandGeometry geometry);
  // Told after a frame how many strokes it showed.
  void noteFrameStrokes(std::size_t strokes);
  std::size_t capacity() const { return capacity_; }
  std::size_t size() const { return order_.size(); }
  // How many geometries were built from their text since the start.
  std::uint64_t builds() const { return builds_; }
  void countBuild() { ++builds_; }

 private:
  using Entry = std::pair<FreehandCacheKey, CachedFreehandGeometry>;
  std::list<Entry> order_;  // oldest first
  std::unordered_map<FreehandCacheKey, std::list<Entry>::iterator, FreehandCacheKeyHash> index_;
  std::size_t capacity_ = kMinEntries;
  std::uint64_t builds_ = 0;
};

FreehandGeometryCache& freehandGeometryCache();

// From the cache, or decoded and built (and cached); none without points.
std::optional<CachedFreehandGeometry> resolveFreehandGeometry(const CanvasDrawingEntity& drawing);
// The same without the cache, so a worker thread may build it.
std::optional<CachedFreehandGeometry> buildFreehandGeometry(const std::optional<std::string>& pointsJson);

}  // namespace tellwick::idea_boards
