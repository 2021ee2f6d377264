/*
 * Turns pairs of event anchors into curves, arrowheads and labels, and strokes dashed outlines
 * with the same dash cutter. The constructor does the geometry: it flattens each curve, or cuts it
 * into dashes, and stores short runs with their bounds, so painting only tests rectangles and
 * strokes. ConnectionTiles sits in front of that painter and caches its output as pixmaps; it asks
 * drawsWithin first and then calls paint once per uncovered tile. Coordinates are canvas units
 * throughout, and the painter's transform decides how many pixels the label pictures and tiles
 * get.
 */
#include "features/timeline/presentation/widgets/event_connections_painter.h"

#include <QFont>
#include <QImage>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QTextOption>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace tellwick::timeline {
namespace {

constexpr double kDashOn = 6;
constexpr double kDashOff = 4;
constexpr double kLabelMaxWidth = 200;

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

// A stretch of a flattened contour from distance a to b.
QPolygonF stretchOf(const QPolygonF& line, const std::vector<double>& at, double a, double b) {
  // `at` holds the distance along the contour of each point. With points at 0, 10 and 20, the
  // stretch from 6 to 12 becomes the points at 6, 10 and 12: both ends are interpolated and
  // corners in between are kept.
  QPolygonF stretch;
  for (qsizetype i = 1; i < line.size(); ++i) {
    const double s0 = at[static_cast<std::size_t>(i - 1)];
    const double s1 = at[static_cast<std::size_t>(i)];
    // Segments outside the stretch are skipped, and so are those of zero length, which would
    // divide by zero in `point`.
    if (s1 < a || s0 > b || s1 == s0) continue;
    const auto point = [&](double s) {
      const double t = std::clamp((s - s0) / (s1 - s0), 0.0, 1.0);
      return line[i - 1] + (line[i] - line[i - 1]) * t;
    };
    if (stretch.isEmpty()) stretch << point(std::max(a, s0));
    stretch << point(std::min(b, s1));
  }
  return stretch;
}

constexpr int kRunPoints = 12;

// Lines cut into runs of at most kRunPoints points; neighbouring runs share an end.
std::vector<EventConnectionsPainter::Prepared::Run> strokeRuns(const std::vector<QPolygonF>& lines) {
  std::vector<EventConnectionsPainter::Prepared::Run> runs;
  for (const QPolygonF& line : lines) {
    // The step is one less than the run's size, so a run starts on the point where the last one
    // ended. A line of 25 points gives runs starting at 0, 11 and 22; a line of one point gives
    // none.
    for (qsizetype start = 0; start + 1 < line.size(); start += kRunPoints - 1) {
      QPolygonF points = line.mid(start, kRunPoints);
      // The pen is 2 wide, so a stroke reaches 1 past its points; the margin of 2 covers that and
      // the antialiased edge.
      const QRectF bounds = points.boundingRect().adjusted(-2, -2, 2, 2);
      runs.push_back({std::move(points), bounds});
    }
  }
  return runs;
}

}  // namespace

// The constant 30 keeps the curve leaving and arriving horizontally even within one row; a target
// 100 lower gets handles of 60.
double connectionHandleLength(const QPointF& source, const QPointF& target) {
  return 0.3 * std::abs(target.y() - source.y()) + 30;
}

ConnectionCurve connectionCurve(const QPointF& source, const QPointF& target) {
  const double h = connectionHandleLength(source, target);
  return {source, QPointF(source.x() + h, source.y()), QPointF(target.x() - h, target.y()), target};
}

// The back corners lie 8 from the tip, 0.4 radians to either side of the line back to `from`: for
// an arrow pointing right, about 7.4 behind the tip and 3.1 above and below.
QPolygonF arrowheadTriangle(const QPointF& tip, const QPointF& from) {
  const double a = std::atan2(tip.y() - from.y(), tip.x() - from.x());
  return QPolygonF({tip, QPointF(tip.x() - 8 * std::cos(a - 0.4), tip.y() - 8 * std::sin(a - 0.4)),
                    QPointF(tip.x() - 8 * std::cos(a + 0.4), tip.y() - 8 * std::sin(a + 0.4))});
}

std::vector<std::pair<double, double>> dashIntervals(double length, double on, double off) {
  std::vector<std::pair<double, double>> spans;
  // The negated tests also turn away NaN. A positive `on + off` is what makes the loop below
  // advance and end.
  if (!(length > 0) || !(on > 0) || !(on + off > 0)) return spans;
  for (double s = 0; s < length; s += on + off) spans.emplace_back(s, std::min(s + on, length));
  return spans;
}

std::vector<QPolygonF> dashedPolylines(const QPainterPath& path, double on, double off) {
  std::vector<QPolygonF> dashes;
  for (const QPolygonF& contour : path.toSubpathPolygons()) {
    // Cumulative length at each point, counted anew per contour, so the dash pattern restarts at 0
    // on each one.
    std::vector<double> at(static_cast<std::size_t>(contour.size()), 0.0);
    for (qsizetype i = 1; i < contour.size(); ++i) {
      const QPointF d = contour[i] - contour[i - 1];
      at[static_cast<std::size_t>(i)] = at[static_cast<std::size_t>(i - 1)] + std::hypot(d.x(), d.y());
    }
    for (const auto& [a, b] : dashIntervals(at.empty() ? 0 : at.back(), on, off)) {
      QPolygonF stretch = stretchOf(contour, at, a, b);
      if (stretch.size() >= 2) dashes.push_back(std::move(stretch));
    }
  }
  return dashes;
}

EventConnectionsPainter::EventConnectionsPainter(PointMap eventPositions, ConnectionList connectionsBySource,
                                                 std::unordered_map<std::string, bool> requiredById,
                                                 std::unordered_map<std::string, QColor> colorById,
                                                 QColor lineColor, QColor labelBackgroundColor)
    : labelBackground_(withAlpha(labelBackgroundColor, 0.85)) {
  // Must stay the same font as in labelImage: the ellipsis and the box size are measured here and
  // the text is drawn there.
  QFont labelFont;
  labelFont.setPixelSize(10);
  const QFontMetricsF metrics(labelFont);
  // Labels repeat ("after", "leads to"): each text is cut and laid out once.
  std::unordered_map<std::string, std::pair<std::shared_ptr<QStaticText>, QSizeF>> laidOutLabels;
  for (const auto& [sourceId, connections] : connectionsBySource) {
    const auto source = eventPositions.find(sourceId);
    if (source == eventPositions.end()) continue;
    const auto own = colorById.find(sourceId);
    const QColor color = withAlpha(own != colorById.end() ? own->second : lineColor, 0.6);
    for (const TimelineConnection& connection : connections) {
      const auto target = eventPositions.find(connection.targetId);
      // A connection to the event's own place has no length: nothing to draw.
      if (target == eventPositions.end() || target->second == source->second) continue;
      Prepared p;
      p.curve = connectionCurve(source->second, target->second);
      p.path.moveTo(p.curve.p0);
      p.path.cubicTo(p.curve.p1, p.curve.p2, p.curve.p3);
      const auto required = requiredById.find(connection.targetId);
      // Only a target known to be optional gets dashes; one missing from the map is drawn solid.
      p.dashed = required != requiredById.end() && !required->second;
      if (p.dashed) {
        p.runs = strokeRuns(dashedPolylines(p.path, kDashOn, kDashOff));
      } else {
        const QList<QPolygonF> flat = p.path.toSubpathPolygons();
        p.runs = strokeRuns(std::vector<QPolygonF>(flat.begin(), flat.end()));
      }
      p.color = color;
      // The curve ends along the line from p2 to p3, so taking p2 as the origin sets the arrowhead
      // on the curve's final direction.
      p.arrow = arrowheadTriangle(p.curve.p3, p.curve.p2);
      // A cubic stays inside the rectangle of its control points, which makes this a cheap bound
      // that can be larger than the curve itself.
      p.bounds = p.path.controlPointRect().united(p.arrow.boundingRect()).adjusted(-2, -2, 2, 2);
      if (!connection.label.empty()) {
        const ConnectionCurve& c = p.curve;
        // The cubic's derivative at its midpoint, with the point there two lines below. From (0,
        // 0) to (100, 100) the handles are 60, the direction is (60, 150), about 68 degrees, and
        // the centre is (50, 50).
        const QPointF d = 0.75 * (c.p1 - c.p0) + 1.5 * (c.p2 - c.p1) + 0.75 * (c.p3 - c.p2);
        p.labelAngleDegrees = qRadiansToDegrees(std::atan2(d.y(), d.x()));
        p.labelCentre = 0.125 * c.p0 + 0.375 * c.p1 + 0.375 * c.p2 + 0.125 * c.p3;
        auto& laidOut = laidOutLabels[connection.label];
        if (!laidOut.first) {
          // One line, at most 200 wide: a longer label is cut with an ellipsis.
          const QString text =
              metrics.elidedText(QString::fromStdString(connection.label), Qt::ElideRight, kLabelMaxWidth);
          auto label = std::make_shared<QStaticText>(text);
          label->setTextFormat(Qt::PlainText);
          label->setTextOption(QTextOption(Qt::AlignLeft));
          label->prepare(QTransform(), labelFont);
          laidOut = {std::move(label), QSizeF(metrics.horizontalAdvance(text), metrics.height())};
        }
        p.label = laidOut.first;
        p.labelSize = laidOut.second;
        // Half the diagonal of the padded box, so the square around the centre holds the label at
        // whatever angle it is turned. A text of 92 × 12 has a box of 100 × 16 and a reach of
        // about 50.6.
        const double reach = std::hypot(p.labelSize.width() + 8, p.labelSize.height() + 4) / 2;
        p.bounds = p.bounds.united(QRectF(p.labelCentre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)));
      }
      prepared_.push_back(std::move(p));
    }
  }
}

EventConnectionsPainter::~EventConnectionsPainter() = default;

// A label in its box, drawn once per text, colour and scale: turned text is
// slow to draw, and most labels repeat ("after", "leads to").
const QImage& EventConnectionsPainter::labelImage(const Prepared& p, double scale) const {
  // The background colour is fixed for this painter, so it needs no place in the key.
  const QString key = p.label->text() + QLatin1Char('/') + QString::number(p.color.rgba(), 16) + QLatin1Char('/') +
                      QString::number(scale);
  auto found = labelImages_.find(key);
  if (found != labelImages_.end()) return found->second;
  // The whole map is dropped once it holds more than 256 pictures, so a returned reference must
  // not be kept past a later call.
  if (labelImages_.size() > 256) labelImages_.clear();
  const double w = p.labelSize.width();
  const double h = p.labelSize.height();
  QImage image(QSize(static_cast<int>(std::ceil((w + 8) * scale)), static_cast<int>(std::ceil((h + 4) * scale))),
               QImage::Format_ARGB32_Premultiplied);
  // With the ratio set before the painter opens, the drawing below is in label units while the
  // image has `scale` times the pixels.
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(labelBackground_);
  painter.drawRoundedRect(QRectF(0, 0, w + 8, h + 4), 4, 4);
  QFont labelFont;
  labelFont.setPixelSize(10);
  painter.setFont(labelFont);
  painter.setPen(p.color);
  painter.drawStaticText(QPointF(4, 2), *p.label);
  painter.end();
  return labelImages_.emplace(key, std::move(image)).first->second;
}

void EventConnectionsPainter::paint(QPainter& painter, const QRectF& exposed) const {
  // The length of the transformed x unit gives the zoom even under rotation. A zoom of 1.1 on a
  // screen of ratio 2 is 2.2, which rounds to 2.25, so small zoom changes share label pictures.
  const QTransform& t = painter.worldTransform();
  // The labels' pictures are made at the painter's scale, in quarter steps.
  const double scale = std::clamp(std::round(std::hypot(t.m11(), t.m12()) * painter.device()->devicePixelRatioF() * 4) / 4, 0.25, 12.0);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QFont labelFont;
  labelFont.setPixelSize(10);
  painter.setFont(labelFont);
  for (const Prepared& p : prepared_) {
    if (!p.bounds.intersects(exposed)) continue;
    QPen pen(p.color, 2);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Runs that meet the view, joined where they follow on, so a solid curve has no seams.
    QPolygonF joined;
    for (const Prepared::Run& run : p.runs) {
      if (!run.bounds.intersects(exposed)) continue;
      // Neighbouring runs hold the same shared point, so they merge into one polyline. Dashes, or
      // runs parted by a skipped one, do not meet and start a new polyline.
      if (!joined.isEmpty() && joined.last() == run.points.first()) {
        joined.append(run.points.mid(1));
        continue;
      }
      if (!joined.isEmpty()) painter.drawPolyline(joined);
      joined = run.points;
    }
    if (!joined.isEmpty()) painter.drawPolyline(joined);
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.color);
    painter.drawPolygon(p.arrow);
    if (p.label) {
      painter.save();
      painter.translate(p.labelCentre);
      painter.rotate(p.labelAngleDegrees);
      const double w = p.labelSize.width();
      const double h = p.labelSize.height();
      const QRectF box(-(w + 8) / 2, -(h + 4) / 2, w + 8, h + 4);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(box, labelImage(p, scale), QRectF(QPointF(0, 0), labelImage(p, scale).size()));
      painter.restore();
    }
  }
  painter.restore();
}

// Tests the same bounds as paint, so a false answer means paint would draw nothing there.
bool EventConnectionsPainter::drawsWithin(const QRectF& area) const {
  return std::any_of(prepared_.begin(), prepared_.end(), [&](const Prepared& p) { return p.bounds.intersects(area); });
}

void ConnectionTiles::paint(QPainter& painter, const EventConnectionsPainter& connections, const QRectF& exposed) {
  constexpr int kTilePixels = 512;
  const QTransform& t = painter.worldTransform();
  // The lower limit keeps the logarithm below finite.
  const double shown = std::max(0.05, std::hypot(t.m11(), t.m12()) * painter.device()->devicePixelRatioF());
  // Rounded up to a quarter power of two, so tiles are shrunk rather than enlarged: 1.1 becomes
  // about 1.19, and a tile then spans about 430 canvas units.
  const double scale = std::pow(2.0, std::ceil(std::log2(shown) * 4) / 4);
  const double tile = kTilePixels / scale;  // canvas units
  // Floor rather than truncation, so a coordinate of -10 falls in tile -1 and not in tile 0.
  const auto first = [&](double v) { return static_cast<long long>(std::floor(v / tile)); };
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (long long j = first(exposed.top()); j <= first(exposed.bottom()); ++j) {
    for (long long i = first(exposed.left()); i <= first(exposed.right()); ++i) {
      const QRectF area(static_cast<double>(i) * tile, static_cast<double>(j) * tile, tile, tile);
      // The key names the scale and place but not the connections, so the cache must be cleared
      // when these change.
      const QString key = QString::number(scale) + QLatin1Char('/') + QString::number(i) + QLatin1Char('/') + QString::number(j);
      QPixmap* picture = tiles_.object(key);
      if (!picture) {
        auto made = std::make_unique<QPixmap>();
        // Empty tiles are cached too, at a token cost, so the search through the connections is
        // not repeated for them.
        int cost = 1;
        // A tile without curves stays empty and costs nothing to draw.
        if (connections.drawsWithin(area)) {
          *made = QPixmap(kTilePixels, kTilePixels);
          made->fill(Qt::transparent);
          QPainter p(made.get());
          // Scale first, then shift, so the tile's top-left canvas corner lands on pixel (0, 0).
          p.scale(scale, scale);
          p.translate(-area.topLeft());
          connections.paint(p, area);
          p.end();
          // 1024 KB per painted tile, so the cache's limit holds at most 64 of them.
          cost = kTilePixels * kTilePixels * 4 / 1024;
        }
        picture = made.get();
        // The cache takes ownership here. `picture` stays usable below because one tile costs far
        // less than the limit; QCache deletes at once an object that exceeds it.
        tiles_.insert(key, made.release(), cost);
      }
      if (!picture->isNull()) painter.drawPixmap(area, *picture, QRectF(0, 0, kTilePixels, kTilePixels));
    }
  }
  painter.restore();
}

// The stroke is centred on the outline, so half its width falls outside `size`.
void DashedBorderPainter::paint(QPainter& painter, const QSizeF& size) const {
  QPainterPath outline;
  outline.addRoundedRect(QRectF(QPointF(0, 0), size), radius_, radius_);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(color_, strokeWidth_);
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  for (const QPolygonF& dash : dashedPolylines(outline, dash_, gap_)) painter.drawPolyline(dash);
  painter.restore();
}

}  // namespace tellwick::timeline
