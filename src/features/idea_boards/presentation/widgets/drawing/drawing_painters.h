#pragma once

// The painters of a board's canvas: stored shapes and strokes, the stroke and
// the shape still being drawn, the dot grid, and the toolbar's previews. Each
// holds its inputs by value, paints in canvas units onto a QPainter already
// set to the canvas transform, and says whether it differs from the painter
// it replaces (`needsRepaint`).

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QTransform>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <memory>
#include <optional>
#include <vector>

#include "features/idea_boards/domain/entities/canvas_drawing_entity.h"
#include "features/idea_boards/presentation/widgets/drawing/stroke_geometry.h"

namespace tellwick::idea_boards {

// Round caps and joins, outline only.
QPen strokePen(const QColor& color, double width);

void paintShape(QPainter& painter, CanvasDrawingType type, double x, double y, double width, double height,
                std::optional<double> endX, std::optional<double> endY, const QColor& strokeColor,
                double strokeWidth, const std::optional<QColor>& fillColor);
void paintShapeDrawing(QPainter& painter, const CanvasDrawingEntity& drawing);
// The open head: two strokes 30 degrees off the shaft, at most 16 long.
void drawArrowhead(QPainter& painter, QPointF start, QPointF end, const QPen& pen);

// Where a drawing paints, in canvas units; none for text, connectors and
// strokes without points.
std::optional<QRectF> drawingPaintBounds(const CanvasDrawingEntity& drawing);

class DrawingLayerPainter {
 public:
  static constexpr double kCullMargin = 24.0;

  DrawingLayerPainter(std::vector<CanvasDrawingEntity> drawings, std::optional<QRectF> visibleRect)
      : drawings_(std::move(drawings)), visibleRect_(visibleRect) {}

  // Paints the drawings in list order, skipping those outside the visible
  // rectangle grown by the margin (or outside `clip` when given).
  void paint(QPainter& painter, const std::optional<QRectF>& clip = std::nullopt) const;
  bool needsRepaint(const DrawingLayerPainter& previous) const;
  // Whether the drawing overlaps `area` grown by the margin; NaN never skips.
  static bool overlaps(const QRectF& bounds, const QRectF& area);
  // One stroke or shape; text and connectors paint nothing here.
  static void paintDrawing(QPainter& painter, const CanvasDrawingEntity& drawing);
  // The same with a stroke's curve already resolved, for painting off the UI thread.
  static void paintDrawing(QPainter& painter, const CanvasDrawingEntity& drawing,
                           const std::optional<CachedFreehandGeometry>& geometry);

  const std::vector<CanvasDrawingEntity>& drawings() const { return drawings_; }

 private:
  static void paintFreehand(QPainter& painter, const CanvasDrawingEntity& drawing,
                            const std::optional<CachedFreehandGeometry>& geometry);
  std::vector<CanvasDrawingEntity> drawings_;
  std::optional<QRectF> visibleRect_;
};

class ActiveDrawingPainter {
 public:
  // The canvas hands over a new list for every point added.
  ActiveDrawingPainter(std::shared_ptr<const StrokePoints> points, QColor color, double strokeWidth)
      : points_(std::move(points)), color_(color), strokeWidth_(strokeWidth) {}

  void paint(QPainter& painter) const;
  // A different list object (not contents), colour or width.
  bool needsRepaint(const ActiveDrawingPainter& previous) const;

 private:
  std::shared_ptr<const StrokePoints> points_;
  QColor color_;
  double strokeWidth_;
};

// The stroke in progress as a picture in view pixels. A new point settles
// only the curve piece before the last (a piece bends towards the points on
// either side), which is drawn onto the picture once; the last piece, which
// the next point still bends, is drawn live over it. So a move costs the same
// at the 5th point as at the 5,000th, and repaints only the pieces it moved.
class ActiveStrokeLayer {
 public:
  // Brings the picture up to `points` (which only ever grow) and gives the
  // view rectangle to repaint. A changed view, size, colour or width draws
  // the picture again from the first point.
  QRect update(const StrokePoints& points, const QTransform& view, QSize size, qreal devicePixelRatio, QColor color,
               double strokeWidth);
  // Paints `area` of the picture and the live piece; `painter` in view pixels.
  void paint(QPainter& painter, const QRect& area) const;
  void reset();

 private:
  QRectF pieceBounds(size_t piece) const;
  QPainterPath piecePath(size_t piece) const;

  QImage image_;
  QTransform view_;
  QColor color_;
  double strokeWidth_ = 0;
  StrokePoints points_;
  size_t settled_ = 0;  // pieces drawn onto the picture
};

class ActiveShapePainter {
 public:
  ActiveShapePainter(CanvasDrawingType type, QPointF start, QPointF end, QColor strokeColor, double strokeWidth,
                     std::optional<QColor> fillColor)
      : type_(type), start_(start), end_(end), strokeColor_(strokeColor), strokeWidth_(strokeWidth),
        fillColor_(fillColor) {}

  void paint(QPainter& painter) const;
  bool needsRepaint(const ActiveShapePainter& previous) const;

 private:
  CanvasDrawingType type_;
  QPointF start_;
  QPointF end_;
  QColor strokeColor_;
  double strokeWidth_;
  std::optional<QColor> fillColor_;
};

// Dots anchored at the canvas origin, drawn inside the visible rectangle;
// nothing when more than 5,000 would be needed there.
class CanvasGridPainter {
 public:
  static constexpr int kMaxDots = 5000;

  CanvasGridPainter(double scale, QColor dotColor) : scale_(scale), dotColor_(dotColor) {}

  double spacing() const;
  double dotRadius() const;
  // The dot centres inside `visible`, or none past the cap.
  std::vector<QPointF> dotsIn(const QRectF& visible) const;
  void paint(QPainter& painter, const QRectF& visible) const;
  bool needsRepaint(const CanvasGridPainter& previous) const;

 private:
  // The columns and rows of dots inside `visible`, or none past the cap.
  struct Range {
    double firstColumn, lastColumn, firstRow, lastRow;
  };
  std::optional<Range> rangeIn(const QRectF& visible) const;

  double scale_;
  QColor dotColor_;
};

// The toolbar's previews, painted into a small view of the given size.
class StrokePreviewPainter {
 public:
  StrokePreviewPainter(double strokeWidth, QColor color) : strokeWidth_(strokeWidth), color_(color) {}
  double dotRadius() const;
  void paint(QPainter& painter, QSizeF size) const;
  bool needsRepaint(const StrokePreviewPainter& previous) const;

 private:
  double strokeWidth_;
  QColor color_;
};

class StrokeLinePreviewPainter {
 public:
  StrokeLinePreviewPainter(double strokeWidth, QColor color) : strokeWidth_(strokeWidth), color_(color) {}
  void paint(QPainter& painter, QSizeF size) const;
  bool needsRepaint(const StrokeLinePreviewPainter& previous) const;

 private:
  double strokeWidth_;
  QColor color_;
};

// The red slash of "no fill".
class NoFillPainter {
 public:
  void paint(QPainter& painter, QSizeF size) const;
};

}  // namespace tellwick::idea_boards
