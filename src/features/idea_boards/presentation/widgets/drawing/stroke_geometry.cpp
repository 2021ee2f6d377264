/*
 * Carries a freehand stroke from stored JSON text to a paintable curve and back, with the colour
 * and rectangle helpers drawings need. On a cache miss the text is decoded, clamped to the paint
 * range and turned into a cubic path with its bounds, then stored under a key made from the
 * drawing's id, update time and points text. The cache pairs a list in order of use with a hash
 * index into it, and the two must change together. Building a curve touches no shared state;
 * resolving one goes through the process-wide cache.
 */
#include "features/idea_boards/presentation/widgets/drawing/stroke_geometry.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace tellwick::idea_boards {

std::string formatPointNumber(double value) {
  if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";
  if (!std::isfinite(value)) return "0.0";
  // The shortest round-trip digits in scientific form: d[.ddd]e[+-]x.
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  (void)error;
  // For 1500 the text is "1.5e+03", which gives digits "15", exponent 3, k = 2 and n = 4.
  std::string text(buffer, end);
  std::string sign;
  if (text.front() == '-') {
    sign = "-";
    text.erase(0, 1);
  }
  const auto e = text.find('e');
  std::string digits = text.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int exponent = std::stoi(text.substr(e + 1));
  const int k = int(digits.size());
  const int n = exponent + 1;  // value = 0.digits x 10^n
  std::string out;
  // Whole number: zeros fill up to the decimal point, so "15" with n = 4 becomes "1500.0".
  if (k <= n && n <= 21) {
    out = digits + std::string(size_t(n - k), '0') + ".0";
  } else if (0 < n && n <= 21) {
    out = digits.substr(0, size_t(n)) + "." + digits.substr(size_t(n));
  } else if (-6 < n && n <= 0) {
    out = "0." + std::string(size_t(-n), '0') + digits;
  } else {
    out = digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    out += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
  }
  return sign + out;
}

std::string encodePoints(const StrokePoints& points) {
  std::string out = "[";
  // A flag rather than the index decides on the comma, since leading points may be skipped.
  bool first = true;
  for (const QPointF& p : points) {
    if (!std::isfinite(p.x()) || !std::isfinite(p.y())) continue;
    if (!first) out += ',';
    first = false;
    out += "{\"x\":" + formatPointNumber(p.x()) + ",\"y\":" + formatPointNumber(p.y()) + "}";
  }
  out += "]";
  return out;
}

StrokePoints decodePoints(const std::optional<std::string>& text) {
  // The size is checked before parsing, so an oversized text costs no parse.
  if (!text || text->empty() || text->size() > kMaxPointsTextBytes) return {};
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(*text), &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) return {};
  const QJsonArray array = document.array();
  StrokePoints points;
  points.reserve(size_t(array.size()));
  for (const QJsonValue& element : array) {
    if (!element.isObject()) return {};
    const QJsonObject object = element.toObject();
    const QJsonValue x = object.value(QStringLiteral("x"));
    const QJsonValue y = object.value(QStringLiteral("y"));
    if (!x.isDouble() || !y.isDouble()) return {};
    points.emplace_back(x.toDouble(), y.toDouble());
  }
  return points;
}

double perpendicularDistance(QPointF p, QPointF a, QPointF b) {
  const double dx = b.x() - a.x();
  const double dy = b.y() - a.y();
  const double len2 = dx * dx + dy * dy;
  QPointF q = a;
  // When a and b coincide, as in a closed stroke, there is no direction to project on and the
  // distance is taken to a itself.
  if (len2 != 0.0) {
    double t = ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / len2;
    // t is the position along the segment; clamping it makes points beyond an end measure to that
    // end.
    t = std::clamp(t, 0.0, 1.0);
    q = QPointF(a.x() + t * dx, a.y() + t * dy);
  }
  return std::hypot(p.x() - q.x(), p.y() - q.y());
}

StrokePoints simplifyPoints(const StrokePoints& points) {
  const size_t n = points.size();
  if (n < 3) return points;
  // Kept points are marked; spans are worked off a stack, left span first, so
  // the result equals the recursive form without its depth.
  std::vector<char> keep(n, 0);
  keep[0] = keep[n - 1] = 1;
  std::vector<std::pair<size_t, size_t>> spans{{0, n - 1}};
  while (!spans.empty()) {
    const auto [first, last] = spans.back();
    spans.pop_back();
    if (first + 1 >= last) continue;
    size_t kept = first;
    double greatest = 0.0;
    for (size_t i = first + 1; i < last; ++i) {
      const double d = perpendicularDistance(points[i], points[first], points[last]);
      if (d > greatest) {
        greatest = d;
        kept = i;
      }
    }
    // Strictly greater, so a point exactly 1 unit off is dropped: (5,1) between (0,0) and (10,0)
    // goes, (5,3) stays and splits the span in two.
    if (greatest > 1.0) {
      keep[kept] = 1;
      spans.emplace_back(kept, last);
      spans.emplace_back(first, kept);
    }
  }
  StrokePoints out;
  for (size_t i = 0; i < n; ++i)
    if (keep[i]) out.push_back(points[i]);
  return out;
}

QPainterPath catmullRomPath(const StrokePoints& points) {
  QPainterPath path;
  if (points.empty()) return path;
  path.moveTo(points[0]);
  const size_t n = points.size();
  if (n < 3) {
    for (size_t i = 1; i < n; ++i) path.lineTo(points[i]);
    return path;
  }
  path.reserve(int(n) * 3);
  for (size_t i = 0; i + 1 < n; ++i) {
    // The end points stand in for their missing neighbours, so the first piece has p0 = p1 and the
    // last has p3 = p2.
    const QPointF p0 = points[i == 0 ? 0 : i - 1];
    const QPointF p1 = points[i];
    const QPointF p2 = points[i + 1];
    const QPointF p3 = points[i + 2 == n ? i + 1 : i + 2];
    // Each control point lies a sixth of the neighbours' difference away from its end. For (0,0),
    // (6,0), (12,6) the first piece gets controls (1,0) and (4,-1).
    path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
  }
  return path;
}

QString colorToHex(const QColor& color) {
  return QStringLiteral("%1").arg(uint(color.rgba()), 8, 16, QLatin1Char('0')).toUpper();
}

QColor drawingColorFromHex(const std::string& text) {
  // Checking every character first keeps stoul from throwing or accepting a sign or "0x" prefix;
  // at most eight digits also fit 32 bits.
  const bool hex = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
  if (hex && (text.size() == 8 || text.size() == 6)) {
    const uint v = uint(std::stoul(text, nullptr, 16));
    return text.size() == 8 ? QColor::fromRgba(v) : QColor::fromRgb(QRgb(0xFF000000u | v));
  }
  return QColor(0, 0, 0);
}

QColor drawingInkColor(const std::string& stored, const QColor& ink) {
  // The role name must be caught before hex parsing, which would turn it into black.
  return stored == kDefaultInkRole ? ink : drawingColorFromHex(stored);
}

QRectF normalizedRect(double x, double y, double width, double height) {
  // A negative width or height means the shape extends left or up: x = 10 with width -4 spans 6 to
  // 10.
  const double left = std::min(x, x + width);
  const double right = std::max(x, x + width);
  const double top = std::min(y, y + height);
  const double bottom = std::max(y, y + height);
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

CachedFreehandGeometry CachedFreehandGeometry::fromPath(QPainterPath path) {
  CachedFreehandGeometry geometry;
  // Taken before the path is moved away. The control point rectangle encloses the curve, though it
  // may be larger than needed.
  geometry.bounds = path.controlPointRect();
  geometry.path = std::move(path);
  return geometry;
}

CachedFreehandGeometry CachedFreehandGeometry::singlePoint(QPointF point) {
  CachedFreehandGeometry geometry;
  geometry.point = point;
  geometry.bounds = QRectF(point, QSizeF(0, 0));
  return geometry;
}

QRectF CachedFreehandGeometry::paintBounds(double strokeWidth) const {
  // A width of 4 grows each side by 3, which also gives a single point's empty rectangle an area.
  const double grow = strokeWidth / 2.0 + 1.0;
  return bounds.adjusted(-grow, -grow, grow, grow);
}

FreehandCacheKey FreehandCacheKey::fromDrawing(const CanvasDrawingEntity& drawing) {
  FreehandCacheKey key;
  key.drawingId = drawing.id;
  key.updatedAtMicros = drawing.updatedAt.microsecondsSinceEpoch();
  // Hashing the text gives changed points a different key even when the update time is the same,
  // barring a hash collision.
  key.pointsHash = drawing.pointsJson ? size_t(qHash(QByteArrayView(*drawing.pointsJson))) : 0;
  return key;
}

std::size_t FreehandCacheKeyHash::operator()(const FreehandCacheKey& key) const noexcept {
  size_t h = std::hash<std::string>()(key.drawingId);
  h ^= std::hash<std::int64_t>()(key.updatedAtMicros) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h ^= key.pointsHash + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

std::optional<CachedFreehandGeometry> FreehandGeometryCache::touch(const FreehandCacheKey& key) {
  auto found = index_.find(key);
  if (found == index_.end()) return std::nullopt;
  // Splicing relinks the node without moving it, so the iterator held in the index stays valid.
  order_.splice(order_.end(), order_, found->second);
  return found->second->second;
}

void FreehandGeometryCache::insert(const FreehandCacheKey& key, CachedFreehandGeometry geometry) {
  if (auto found = index_.find(key); found != index_.end()) {
    found->second->second = std::move(geometry);
    order_.splice(order_.end(), order_, found->second);
  } else {
    order_.emplace_back(key, std::move(geometry));
    index_.emplace(key, std::prev(order_.end()));
  }
  while (order_.size() > capacity_) {
    // The index entry goes first, because its key is read from the node about to be removed.
    index_.erase(order_.front().first);
    order_.pop_front();
  }
}

void FreehandGeometryCache::noteFrameStrokes(std::size_t strokes) {
  // Only sets the limit: 300 strokes give 600, 100 give 512. Entries over a lowered limit leave at
  // the next insert.
  capacity_ = std::max(kMinEntries, strokes * 2);
}

FreehandGeometryCache& freehandGeometryCache() {
  static FreehandGeometryCache cache;
  return cache;
}

std::optional<CachedFreehandGeometry> buildFreehandGeometry(const std::optional<std::string>& pointsJson) {
  StrokePoints points = decodePoints(pointsJson);
  if (points.empty()) return std::nullopt;
  // Clamping affects only the built curve; the stored text keeps its coordinates.
  for (QPointF& p : points)
    p = QPointF(std::clamp(p.x(), -kMaxPaintCoordinate, kMaxPaintCoordinate),
                std::clamp(p.y(), -kMaxPaintCoordinate, kMaxPaintCoordinate));
  return points.size() == 1 ? CachedFreehandGeometry::singlePoint(points[0])
                            : CachedFreehandGeometry::fromPath(catmullRomPath(points));
}

std::optional<CachedFreehandGeometry> resolveFreehandGeometry(const CanvasDrawingEntity& drawing) {
  FreehandGeometryCache& cache = freehandGeometryCache();
  const FreehandCacheKey key = FreehandCacheKey::fromDrawing(drawing);
  if (auto hit = cache.touch(key)) return hit;
  auto geometry = buildFreehandGeometry(drawing.pointsJson);
  // A drawing without usable points is neither cached nor counted as a build.
  if (!geometry) return std::nullopt;
  cache.countBuild();
  cache.insert(key, *geometry);
  return geometry;
}

}  // namespace tellwick::idea_boards
