/*
 * Draws the canvas with QPainter: finished drawings, the stroke or shape in progress, the dotted
 * grid and the small previews of stroke and fill. Finished freehand strokes are painted from a
 * resolved curve, while rectangles, circles, lines and arrows, finished or in progress, all end in
 * paintShape(). DrawingLayerPainter culls by the bounds that drawingPaintBounds() gives, so those
 * bounds must cover whatever the painting code puts down. ActiveStrokeLayer keeps the settled part
 * of a growing stroke as an image: update() takes in the new points and returns the area to
 * repaint, and paint() then shows the image with the last piece on top.
 */
#include "features/idea_boards/presentation/widgets/drawing/drawing_painters.h"

#include <QPen>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace tellwick::idea_boards {

namespace {

// NaN passes through as it is, since std::clamp is not meant for values without an order.
// Infinities end at the limit.
double clampCoordinate(double v) {
  return std::isnan(v) ? v : std::clamp(v, -kMaxPaintCoordinate, kMaxPaintCoordinate);
}
QPointF clampPoint(QPointF p) { return QPointF(clampCoordinate(p.x()), clampCoordinate(p.y())); }

}  // namespace

// Shared by finished and live strokes so that both look alike. The round cap reaches half the
// width past an end, which the paint bounds allow for.
QPen strokePen(const QColor& color, double width) {
  QPen pen(color, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

void drawArrowhead(QPainter& painter, QPointF start, QPointF end, const QPen& pen) {
  const double dx = end.x() - start.x();
  const double dy = end.y() - start.y();
  const double length = std::hypot(dx, dy);
  // Too short to have a direction worth showing; the negated test also stops a NaN length.
  if (!(length >= 1.0)) return;
  // Three tenths of the shaft up to 16 units: a length of 20 gives 6, a length of 100 gives 16.
  const double head = std::min(length * 0.3, 16.0);
  const double angle = std::atan2(dy, dx);
  constexpr double kWing = std::numbers::pi / 6.0;
  // The wings run back from the tip at 30 degrees to either side. For an arrow from (0, 0) to
  // (100, 0) they end near (86.1, 8) and (86.1, -8).
  const QPointF wing1 = end - head * QPointF(std::cos(angle - kWing), std::sin(angle - kWing));
  const QPointF wing2 = end - head * QPointF(std::cos(angle + kWing), std::sin(angle + kWing));
  painter.setPen(pen);
  painter.drawLine(end, wing1);
  painter.drawLine(end, wing2);
}

// Rectangles and circles use the width and height, lines and arrows the end point; the other pair
// is ignored. Width and height may be negative, as the box is normalized before it is drawn.
void paintShape(QPainter& painter, CanvasDrawingType type, double x, double y, double width, double height,
                std::optional<double> endX, std::optional<double> endY, const QColor& strokeColor,
                double strokeWidth, const std::optional<QColor>& fillColor) {
  const QPen pen = strokePen(strokeColor, strokeWidth);
  x = clampCoordinate(x);
  y = clampCoordinate(y);
  const QRectF box = QRectF(QPointF(x, y), QPointF(clampCoordinate(x + width), clampCoordinate(y + height)));
  const QPointF start(x, y);
  // A missing end coordinate falls back to the start, so without both the line shrinks to a point
  // and drawArrowhead() adds nothing.
  const QPointF end = clampPoint(QPointF(endX.value_or(x), endY.value_or(y)));
  painter.save();
  switch (type) {
    case CanvasDrawingType::rectangle:
    case CanvasDrawingType::circle: {
      const QRectF normal = box.normalized();
      const bool ellipse = type == CanvasDrawingType::circle;
      // The fill goes first without a pen, then the outline over it without a brush, so the inner
      // half of the outline covers the fill's edge.
      if (fillColor) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*fillColor);
        ellipse ? painter.drawEllipse(normal) : painter.drawRect(normal);
      }
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      ellipse ? painter.drawEllipse(normal) : painter.drawRect(normal);
      break;
    }
    case CanvasDrawingType::line:
    case CanvasDrawingType::arrow:
      painter.setPen(pen);
      painter.drawLine(start, end);
      if (type == CanvasDrawingType::arrow) drawArrowhead(painter, start, end, pen);
      break;
    // Nothing to do for these here; freehand strokes go through paintFreehand() instead.
    case CanvasDrawingType::freehand:
    case CanvasDrawingType::text:
    case CanvasDrawingType::connector:
      break;
  }
  painter.restore();
}

void paintShapeDrawing(QPainter& painter, const CanvasDrawingEntity& d) {
  std::optional<QColor> fill;
  if (d.fillColorHex) fill = drawingColorFromHex(*d.fillColorHex);
  paintShape(painter, d.type, d.x, d.y, d.width, d.height, d.endX, d.endY, drawingColorFromHex(d.strokeColorHex),
             d.strokeWidth, fill);
}

// The area a drawing can put paint on, in canvas units. An empty result means that no bounds are
// known, and callers then do not cull the drawing. For a freehand stroke this resolves the curve,
// so it belongs on the thread that owns the geometry cache.
std::optional<QRectF> drawingPaintBounds(const CanvasDrawingEntity& d) {
  // Half the pen lies outside the outline, and one unit more leaves room for soft edges. A width
  // of 4 grows a box from (10, 10) to (30, 30) into one from (7, 7) to (33, 33).
  const double grow = d.strokeWidth / 2.0 + 1.0;
  switch (d.type) {
    case CanvasDrawingType::freehand: {
      auto geometry = resolveFreehandGeometry(d);
      if (!geometry) return std::nullopt;
      return geometry->paintBounds(d.strokeWidth);
    }
    case CanvasDrawingType::rectangle:
    case CanvasDrawingType::circle:
      return normalizedRect(d.x, d.y, d.width, d.height).adjusted(-grow, -grow, grow, grow);
    case CanvasDrawingType::line:
    case CanvasDrawingType::arrow: {
      // The wings of an arrowhead are at most 16 units long, so 18 more around the shaft holds
      // them in whatever direction the arrow points.
      const double g = grow + (d.type == CanvasDrawingType::arrow ? 18.0 : 0.0);
      // Normalized before it is grown: a line drawn leftwards gives a negative width, which
      // adjusted() would otherwise turn the wrong way.
      const QRectF span = QRectF(QPointF(d.x, d.y), QPointF(d.endX.value_or(d.x), d.endY.value_or(d.y))).normalized();
      return span.adjusted(-g, -g, g, g);
    }
    case CanvasDrawingType::text:
    case CanvasDrawingType::connector:
      return std::nullopt;
  }
  return std::nullopt;
}

bool DrawingLayerPainter::overlaps(const QRectF& b, const QRectF& area) {
  // The area is widened by the margin first, so a drawing just outside it is still painted. Bounds
  // that only meet the widened edge count as apart.
  const QRectF a = area.adjusted(-kCullMargin, -kCullMargin, kCullMargin, kCullMargin);
  // Written as "not apart" so that a NaN on either side never skips.
  const bool apart = b.right() <= a.left() || a.right() <= b.left() || b.bottom() <= a.top() ||
                     a.bottom() <= b.top();
  return !apart;
}

void DrawingLayerPainter::paintFreehand(QPainter& painter, const CanvasDrawingEntity& drawing,
                                        const std::optional<CachedFreehandGeometry>& geometry) {
  if (!geometry) return;
  const QPen pen = strokePen(drawingColorFromHex(drawing.strokeColorHex), drawing.strokeWidth);
  painter.save();
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  if (geometry->point) {
    // The ring has radius w / 2 and a pen of width w, so it closes into a full disc of radius w: a
    // width of 4 gives a dot 8 across.
    const double r = drawing.strokeWidth / 2.0;
    painter.drawEllipse(*geometry->point, r, r);
  } else if (geometry->path) {
    painter.drawPath(*geometry->path);
  }
  painter.restore();
}

void DrawingLayerPainter::paint(QPainter& painter, const std::optional<QRectF>& clip) const {
  // An explicit clip wins over the painter's own visible rectangle; with neither, nothing is
  // culled.
  const std::optional<QRectF> area = clip ? clip : visibleRect_;
  // Culling resolves every stroke, so the cache must hold all a frame looks
  // at, not only those it paints, or each frame would rebuild them all.
  size_t strokes = 0;
  for (const CanvasDrawingEntity& drawing : drawings_) {
    if (drawing.type == CanvasDrawingType::text || drawing.type == CanvasDrawingType::connector) continue;
    if (drawing.type == CanvasDrawingType::freehand) ++strokes;
    if (area) {
      const auto bounds = drawingPaintBounds(drawing);
      if (bounds && !overlaps(*bounds, *area)) continue;
    }
    if (drawing.type == CanvasDrawingType::freehand) {
      paintFreehand(painter, drawing, resolveFreehandGeometry(drawing));
    } else {
      paintShapeDrawing(painter, drawing);
    }
  }
  // Told after the loop, with the culled strokes counted in.
  freehandGeometryCache().noteFrameStrokes(strokes);
}

void DrawingLayerPainter::paintDrawing(QPainter& painter, const CanvasDrawingEntity& drawing) {
  // For callers on the thread of the geometry cache, which have no curve at hand.
  if (drawing.type == CanvasDrawingType::freehand)
    return paintDrawing(painter, drawing, resolveFreehandGeometry(drawing));
  paintDrawing(painter, drawing, std::nullopt);
}

void DrawingLayerPainter::paintDrawing(QPainter& painter, const CanvasDrawingEntity& drawing,
                                       const std::optional<CachedFreehandGeometry>& geometry) {
  // Takes the curve ready made and does not resolve one, which is what lets a worker paint tiles
  // with it. A freehand drawing passed without a curve paints nothing.
  if (drawing.type == CanvasDrawingType::text || drawing.type == CanvasDrawingType::connector) return;
  if (drawing.type == CanvasDrawingType::freehand)
    paintFreehand(painter, drawing, geometry);
  else
    paintShapeDrawing(painter, drawing);
}

bool DrawingLayerPainter::needsRepaint(const DrawingLayerPainter& previous) const {
  return drawings_ != previous.drawings_ || visibleRect_ != previous.visibleRect_;
}

void ActiveDrawingPainter::paint(QPainter& painter) const {
  if (!points_ || points_->empty()) return;
  painter.save();
  painter.setPen(strokePen(color_, strokeWidth_));
  painter.setBrush(Qt::NoBrush);
  // One point makes no curve, so it is shown as a dot in the way paintFreehand() shows it.
  if (points_->size() == 1) {
    const double r = strokeWidth_ / 2.0;
    painter.drawEllipse(clampPoint(points_->front()), r, r);
  } else {
    // A copy, because the caller's points must keep their unclamped values.
    StrokePoints clamped(*points_);
    for (QPointF& p : clamped) p = clampPoint(p);
    painter.drawPath(catmullRomPath(clamped));
  }
  painter.restore();
}

bool ActiveDrawingPainter::needsRepaint(const ActiveDrawingPainter& previous) const {
  return points_ != previous.points_ || color_ != previous.color_ || strokeWidth_ != previous.strokeWidth_;
}

// Piece i runs from point i to i + 1 and bends towards i - 1 and i + 2, the
// same curve the finished stroke draws.
QPainterPath ActiveStrokeLayer::piecePath(size_t i) const {
  // Needs i + 1 to be a valid index. At either end of the stroke the missing neighbour is replaced
  // by the end point itself.
  const size_t n = points_.size();
  const QPointF p0 = clampPoint(points_[i == 0 ? 0 : i - 1]);
  const QPointF p1 = clampPoint(points_[i]);
  const QPointF p2 = clampPoint(points_[i + 1]);
  const QPointF p3 = clampPoint(points_[i + 2 >= n ? i + 1 : i + 2]);
  QPainterPath path(p1);
  // The Catmull-Rom tangents turned into Bezier controls, a sixth of the distance between the
  // neighbours. For points at x = 0, 6, 12 and 18, piece 1 runs from 6 to 12 with its controls at
  // 8 and 10.
  path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
  return path;
}

QRectF ActiveStrokeLayer::pieceBounds(size_t i) const {
  const double grow = strokeWidth_ / 2.0 + 1.0;
  // A Bezier curve stays within the hull of its control points, so their rectangle holds it
  // without measuring the curve.
  return piecePath(i).controlPointRect().adjusted(-grow, -grow, grow, grow);
}

// Takes the whole stroke so far and returns the part of the view to repaint, in view pixels.
// Points already taken in are not compared again, so a caller may only append to them. A shorter
// list starts over, but a new stroke at least as long as the last would be read as its
// continuation, hence reset() between strokes.
QRect ActiveStrokeLayer::update(const StrokePoints& points, const QTransform& view, QSize size,
                                qreal devicePixelRatio, QColor color, double strokeWidth) {
  const QSize pixels = size * devicePixelRatio;
  const bool fresh = image_.size() != pixels || view_ != view || color_ != color || strokeWidth_ != strokeWidth ||
                     points.size() < points_.size() || image_.devicePixelRatio() != devicePixelRatio;
  QRectF changed;
  if (fresh) {
    // A new size, view, colour or width makes the settled pixels useless, so the image is emptied
    // and the points below are all taken in again.
    image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(devicePixelRatio);
    image_.fill(Qt::transparent);
    view_ = view;
    color_ = color;
    strokeWidth_ = strokeWidth;
    points_.clear();
    settled_ = 0;
    changed = QRectF(QPointF(0, 0), QSizeF(size));
  }
  // Measured before the new points go in: with a further neighbour this piece bends differently,
  // and its old place has to be repainted as well.
  if (!fresh && points_.size() >= 2) changed = pieceBounds(points_.size() - 2);  // the live piece moves on
  points_.insert(points_.end(), points.begin() + std::ptrdiff_t(points_.size()), points.end());
  const size_t n = points_.size();
  // Every piece but the last has both its neighbours now.
  const size_t settle = n >= 2 ? n - 2 : 0;
  // A settled piece no longer changes when points are added, so it is drawn into the image once.
  // With 5 points there are pieces 0 to 3; 0 to 2 settle here and 3 stays live.
  if (settled_ < settle) {
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(view_);
    QColor solid = color_;
    solid.setAlpha(255);  // the alpha is the blit's, so overlapping caps do not darken
    painter.setPen(strokePen(solid, strokeWidth_));
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    for (size_t i = settled_; i < settle; ++i) {
      path.addPath(piecePath(i));
      if (!fresh) changed |= pieceBounds(i);
    }
    painter.drawPath(path);
    settled_ = settle;
  }
  if (n >= 2 && !fresh) changed |= pieceBounds(n - 2);
  if (n == 1 && !fresh) {
    // The dot reaches a full stroke width from its centre, plus one unit for soft edges: a width
    // of 4 gives a box of 10 by 10.
    const double r = strokeWidth_ + 1.0;
    changed = QRectF(clampPoint(points_[0]) - QPointF(r, r), QSizeF(2 * r, 2 * r));
  }
  // A fresh image reports the whole view, already in view pixels; the other changes are in canvas
  // units and still have to be mapped.
  if (fresh) return changed.toAlignedRect();
  return view_.mapRect(changed).toAlignedRect().adjusted(-1, -1, 1, 1);
}

void ActiveStrokeLayer::paint(QPainter& painter, const QRect& area) const {
  if (points_.empty() || image_.isNull()) return;
  painter.save();
  // The image and `area` are in view pixels, so the painter's own transform must not apply to
  // them.
  painter.resetTransform();
  // The strokes are drawn solid, and the colour's alpha comes in here through the opacity.
  painter.setOpacity(painter.opacity() * color_.alphaF());
  const qreal dpr = image_.devicePixelRatio();
  // The source is counted in image pixels: at a device pixel ratio of 2, an area at (10, 10) of 20
  // by 20 reads from (20, 20), 40 by 40.
  const QRect source(QRectF(area.topLeft() * dpr, area.size() * dpr).toAlignedRect());
  painter.drawImage(QRectF(area), image_, source);
  // The live piece is drawn straight onto the view, because the next point will still change its
  // curve.
  painter.setTransform(view_);
  QColor solid = color_;
  solid.setAlpha(255);
  painter.setPen(strokePen(solid, strokeWidth_));
  painter.setBrush(Qt::NoBrush);
  if (points_.size() == 1) {
    const double r = strokeWidth_ / 2.0;
    painter.drawEllipse(clampPoint(points_.front()), r, r);
  } else {
    painter.drawPath(piecePath(points_.size() - 2));
  }
  painter.restore();
}

void ActiveStrokeLayer::reset() {
  // Without an image the next update() finds the size changed and starts afresh.
  image_ = QImage();
  points_.clear();
  settled_ = 0;
}

void ActiveShapePainter::paint(QPainter& painter) const {
  const double left = std::min(start_.x(), end_.x());
  const double top = std::min(start_.y(), end_.y());
  const double width = std::abs(end_.x() - start_.x());
  const double height = std::abs(end_.y() - start_.y());
  // A line or arrow keeps its start and end, since the direction matters. The other shapes take
  // the box between the two corners, so a drag from (30, 40) to (10, 20) gives a box at (10, 20)
  // of 20 by 20.
  if (type_ == CanvasDrawingType::line || type_ == CanvasDrawingType::arrow) {
    paintShape(painter, type_, start_.x(), start_.y(), width, height, end_.x(), end_.y(), strokeColor_,
               strokeWidth_, fillColor_);
  } else {
    paintShape(painter, type_, left, top, width, height, std::nullopt, std::nullopt, strokeColor_, strokeWidth_,
               fillColor_);
  }
}

bool ActiveShapePainter::needsRepaint(const ActiveShapePainter& previous) const {
  return start_ != previous.start_ || end_ != previous.end_ || type_ != previous.type_ ||
         strokeColor_ != previous.strokeColor_ || strokeWidth_ != previous.strokeWidth_ ||
         fillColor_ != previous.fillColor_;
}

double CanvasGridPainter::spacing() const {
  // In canvas units, widened as the view zooms out so the dots do not crowd: 40 at scale 0.6 and
  // 80 at scale 0.3 both put them 24 pixels apart.
  if (scale_ < 0.3) return 160.0;
  if (scale_ < 0.6) return 80.0;
  return 40.0;
}

// Also in canvas units. Up to scale 1.5 the dot keeps a radius of 1.5 pixels; beyond that it stays
// at 1 unit and grows with the zoom.
double CanvasGridPainter::dotRadius() const { return std::max(1.5 / scale_, 1.0); }

std::optional<CanvasGridPainter::Range> CanvasGridPainter::rangeIn(const QRectF& visible) const {
  const double s = spacing();
  if (!visible.isValid() || !std::isfinite(visible.left()) || !std::isfinite(visible.right()) ||
      !std::isfinite(visible.top()) || !std::isfinite(visible.bottom()))
    return std::nullopt;
  // The first and last grid lines inside the view, both inclusive. With a spacing of 40, a view
  // from 50 to 170 holds columns 2 to 4, at 80, 120 and 160.
  const Range range{std::ceil(visible.left() / s), std::floor(visible.right() / s), std::ceil(visible.top() / s),
                    std::floor(visible.bottom() / s)};
  const double columns = range.lastColumn - range.firstColumn + 1;
  const double rows = range.lastRow - range.firstRow + 1;
  // No range when no dot falls inside the view or when there would be more than the limit, which
  // also bounds what dotsIn() reserves.
  if (columns <= 0 || rows <= 0 || columns * rows > kMaxDots) return std::nullopt;
  return range;
}

std::vector<QPointF> CanvasGridPainter::dotsIn(const QRectF& visible) const {
  const auto range = rangeIn(visible);
  if (!range) return {};
  const double s = spacing();
  std::vector<QPointF> dots;
  dots.reserve(size_t((range->lastColumn - range->firstColumn + 1) * (range->lastRow - range->firstRow + 1)));
  for (double i = range->firstRow; i <= range->lastRow; ++i)
    for (double j = range->firstColumn; j <= range->lastColumn; ++j) dots.emplace_back(j * s, i * s);
  return dots;
}

namespace {

// One grid cell in device pixels with its dot in the middle, kept while the
// zoom, the colour and the pixel size stay: a frame fills the grid with it
// instead of drawing thousands of dots.
const QImage& gridPatternTile(int side, double radius, QColor color) {
  struct Tile {
    int side = 0;
    double radius = 0;
    QRgb color = 0;
    QImage image;
  };
  // Only the latest combination is held, and the returned reference points to it, so it must be
  // used before a call with other values. The static is not locked: call this from one thread.
  static Tile tile;
  if (tile.side != side || tile.radius != radius || tile.color != color.rgba() || tile.image.isNull()) {
    tile = Tile{side, radius, color.rgba(), QImage(side, side, QImage::Format_ARGB32_Premultiplied)};
    tile.image.fill(Qt::transparent);
    QPainter painter(&tile.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(side / 2.0, side / 2.0), radius, radius);
  }
  return tile.image;
}

}  // namespace

void CanvasGridPainter::paint(QPainter& painter, const QRectF& visible) const {
  const auto range = rangeIn(visible);
  if (!range) return;
  const double s = spacing();
  // Device pixels per canvas unit; the cell is rounded to whole pixels and
  // stretched back by the brush, so the dots keep their places.
  const double pixels = std::hypot(painter.deviceTransform().m11(), painter.deviceTransform().m12());
  if (!(pixels > 0) || !std::isfinite(pixels)) return;
  // At 1.26 pixels per unit a cell of 40 measures 50.4 pixels and becomes 50. At least 2 keeps the
  // image from vanishing when zoomed far out.
  const int side = std::max(2, int(std::lround(s * pixels)));
  // The radius goes from canvas units to the cell's pixels: 1.2 units at 50 pixels per 40 units is
  // 1.5.
  QBrush brush(gridPatternTile(side, dotRadius() * side / s, dotColor_));
  // The dot sits in the middle of its cell, so the pattern moves back by half a cell to bring the
  // dots onto the multiples of the spacing.
  brush.setTransform(QTransform(s / side, 0, 0, s / side, -s / 2, -s / 2));
  // Half a cell is added on each side, so the outermost dots get their whole cells.
  painter.fillRect(QRectF(range->firstColumn * s - s / 2, range->firstRow * s - s / 2,
                          (range->lastColumn - range->firstColumn + 1) * s, (range->lastRow - range->firstRow + 1) * s),
                   brush);
}

bool CanvasGridPainter::needsRepaint(const CanvasGridPainter& previous) const {
  return scale_ != previous.scale_ || dotColor_ != previous.dotColor_;
}

// Half the stroke width, kept between 2 and 10 so that thin strokes stay visible and thick ones
// fit: a width of 1 gives 2, a width of 30 gives 10.
double StrokePreviewPainter::dotRadius() const { return std::clamp(strokeWidth_ / 2.0, 2.0, 10.0); }

void StrokePreviewPainter::paint(QPainter& painter, QSizeF size) const {
  const double r = dotRadius();
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_);
  painter.drawEllipse(QPointF(size.width() / 2.0, size.height() / 2.0), r, r);
  painter.restore();
}

bool StrokePreviewPainter::needsRepaint(const StrokePreviewPainter& previous) const {
  return strokeWidth_ != previous.strokeWidth_ || color_ != previous.color_;
}

void StrokeLinePreviewPainter::paint(QPainter& painter, QSizeF size) const {
  painter.save();
  painter.setPen(strokePen(color_, strokeWidth_));
  // Runs edge to edge at mid height; the round caps reach half a stroke width beyond both ends.
  painter.drawLine(QPointF(0, size.height() / 2.0), QPointF(size.width(), size.height() / 2.0));
  painter.restore();
}

bool StrokeLinePreviewPainter::needsRepaint(const StrokeLinePreviewPainter& previous) const {
  return strokeWidth_ != previous.strokeWidth_ || color_ != previous.color_;
}

void NoFillPainter::paint(QPainter& painter, QSizeF size) const {
  painter.save();
  painter.setPen(QPen(QColor::fromRgba(0xFFF44336u), 1.5));
  // A slash from lower left to upper right, a fifth in from the edges: in a 20 by 20 area from (4,
  // 16) to (16, 4).
  painter.drawLine(QPointF(0.2 * size.width(), 0.8 * size.height()), QPointF(0.8 * size.width(), 0.2 * size.height()));
  painter.restore();
}

}  // namespace tellwick::idea_boards
