#pragma once

// The timeline's vector decorations: the curved arrows between connected
// events on the tracks canvas (behind the cards) and the dashed outline of an
// optional event's card. The connections painter prepares every curve, its
// arrowhead and its label layout once; painting only draws what meets the
// exposed rectangle.

#include <QCache>
#include <QColor>
#include <QPixmap>
#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QStaticText>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "features/timeline/domain/entities/timeline_connection.h"

class QPainter;

namespace tellwick::timeline {

// The cubic curve from a source anchor to a target anchor: it leaves the
// source heading right and enters the target heading right.
struct ConnectionCurve {
  QPointF p0, p1, p2, p3;
};
double connectionHandleLength(const QPointF& source, const QPointF& target);
ConnectionCurve connectionCurve(const QPointF& source, const QPointF& target);
// Tip and the two back corners of the arrowhead at `tip`, coming from `from`.
QPolygonF arrowheadTriangle(const QPointF& tip, const QPointF& from);
// The spans [start, end] of a contour of `length` that a dashed stroke
// draws: `on` long, `off` apart, the first at 0, the last cut at the end.
std::vector<std::pair<double, double>> dashIntervals(double length, double on, double off);
// Each contour of `path` cut into its dashes, as polylines.
std::vector<QPolygonF> dashedPolylines(const QPainterPath& path, double on, double off);

class EventConnectionsPainter {
 public:
  using PointMap = std::unordered_map<std::string, QPointF>;
  using ConnectionList = std::vector<std::pair<std::string, std::vector<TimelineConnection>>>;

  // `connectionsBySource` in drawing order; a source or target without a
  // point is not shown and draws nothing.
  EventConnectionsPainter(PointMap eventPositions, ConnectionList connectionsBySource,
                          std::unordered_map<std::string, bool> requiredById,
                          std::unordered_map<std::string, QColor> colorById, QColor lineColor,
                          QColor labelBackgroundColor);
  ~EventConnectionsPainter();
  EventConnectionsPainter(const EventConnectionsPainter&) = delete;
  EventConnectionsPainter& operator=(const EventConnectionsPainter&) = delete;

  // Later connections over earlier ones; only those whose bounds meet `exposed`.
  void paint(QPainter& painter, const QRectF& exposed) const;

  struct Prepared {
    ConnectionCurve curve;
    QPainterPath path;
    bool dashed = false;
    // The curve flattened (or its dashes), in runs of a few points with their
    // bounds, so a long curve strokes only the runs that meet the view.
    struct Run {
      QPolygonF points;
      QRectF bounds;
    };
    std::vector<Run> runs;
    QColor color;
    QPolygonF arrow;
    QRectF bounds;
    // The label, when there is one: its layout, the middle point and the angle there.
    std::shared_ptr<QStaticText> label;
    QSizeF labelSize;
    QPointF labelCentre;
    double labelAngleDegrees = 0;
  };
  const std::vector<Prepared>& connections() const { return prepared_; }
  // Whether anything is drawn within `area`.
  bool drawsWithin(const QRectF& area) const;

 private:
  const QImage& labelImage(const Prepared& p, double scale) const;

  std::vector<Prepared> prepared_;
  QColor labelBackground_;
  mutable std::unordered_map<QString, QImage> labelImages_;
};

// The connections painted once into tiles of 512 × 512 pixels at the view's
// scale (in steps of about 19 %, rounded up), kept for the tiles seen last
// (about 64 MB): a pan paints only the tiles it uncovers, a drag over a still
// view and a zoom back and forth paint none.
class ConnectionTiles {
 public:
  void paint(QPainter& painter, const EventConnectionsPainter& connections, const QRectF& exposed);
  void clear() { tiles_.clear(); }

 private:
  QCache<QString, QPixmap> tiles_{64 * 1024};  // cost in KB
};

class DashedBorderPainter {
 public:
  DashedBorderPainter(QColor color, double strokeWidth, double dashLength, double gapLength, double radius)
      : color_(color), strokeWidth_(strokeWidth), dash_(dashLength), gap_(gapLength), radius_(radius) {}
  // The rounded rectangle from (0, 0) to `size`, dashed.
  void paint(QPainter& painter, const QSizeF& size) const;

 private:
  QColor color_;
  double strokeWidth_, dash_, gap_, radius_;
};

}  // namespace tellwick::timeline
