/*
 * Checks how drawings, the grid, strokes in progress and cached tiles reach the pixels. Most tests
 * paint into a small white image and ask whether chosen points hold ink; the arrowhead test
 * records the lines sent to a paint engine instead, where exact coordinates matter. Painters are
 * built with their inputs and compared through needsRepaint, while the stroke layer and the tile
 * cache keep state between calls and are tested over a sequence of frames. For those two, the
 * result built in steps is compared with the same content painted in one go.
 */
#include "features/idea_boards/presentation/widgets/drawing/drawing_painters.h"

#include "features/idea_boards/presentation/widgets/drawing/drawing_layer_cache.h"

#include <QCoreApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tellwick::idea_boards {
namespace {

using tellwick::testing::waitUntil;

// Paints into a white image with canvas units as pixels.
class Canvas {
 public:
  explicit Canvas(int w = 300, int h = 300) : image_(w, h, QImage::Format_ARGB32) { image_.fill(Qt::white); }
  // Starts painting on first use, and again after image() has ended it. A restarted painter has
  // lost its transform, pen and hints, so set those up and paint before reading any pixel.
  QPainter& painter() {
    if (!painter_.isActive()) painter_.begin(&image_);
    return painter_;
  }
  // Ends the painter first, so that the pixels are read when painting is complete and the image is
  // no longer in use as a paint device.
  const QImage& image() {
    if (painter_.isActive()) painter_.end();
    return image_;
  }
  // Any colour but pure white counts as ink, faint anti-aliased edges included. The point must lie
  // inside the image: outside it pixelColor gives an invalid colour, which would also count as
  // ink.
  bool inked(double x, double y) { return image().pixelColor(int(x), int(y)) != QColor(Qt::white); }
  int inkedCount() {
    int n = 0;
    const QImage& img = image();
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) != QColor(Qt::white);
    return n;
  }

 private:
  QImage image_;
  // Declared after the image so that it is destroyed before it; a painter must not outlive the
  // device it paints on.
  QPainter painter_;
};

// Records the lines a painter draws, to read the arrowhead's wings exactly.
struct LineRecorder : QPaintEngine {
  std::vector<QLineF> lines;
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  // Appends, because a painter may send its lines in one call or in several. Paths and pixmaps are
  // dropped, so a shape drawn as a path would leave this list empty.
  void drawLines(const QLineF* l, int count) override { lines.insert(lines.end(), l, l + count); }
  void drawPath(const QPainterPath&) override {}
  Type type() const override { return User; }
};
struct RecordingDevice : QPaintDevice {
  // Mutable because paintEngine() is const in the base class but has to hand out a pointer the
  // painter can write through.
  mutable LineRecorder engine;
  QPaintEngine* paintEngine() const override { return &engine; }
  int metric(PaintDeviceMetric m) const override {
    return m == PdmWidth || m == PdmHeight ? 400 : m == PdmDepth ? 32 : m == PdmDpiX || m == PdmDpiY ? 96 : 1;
  }
};

std::vector<QLineF> arrowLines(double length) {
  RecordingDevice device;
  {
    // The inner block ends the painter before the recorded lines are read and before the device
    // goes away.
    QPainter painter(&device);
    // The shaft runs from the origin straight right to (length, 0), so the two wings must mirror
    // each other across the x axis.
    paintShape(painter, CanvasDrawingType::arrow, 0, 0, 0, 0, length, 0, Qt::black, 2, std::nullopt);
  }
  return device.engine.lines;
}

TEST(DrawingPaintersTest, ArrowHasAnOpenHeadOfBoundedLength) {
  const auto lines = arrowLines(100);
  ASSERT_EQ(lines.size(), 3u);
  // Each wing leaves the tip at 30 degrees. With a wing of 16 its end lies at x = 100 - 13.86 =
  // 86.14 and 16 * sin 30 = 8 off the axis.
  EXPECT_NEAR(lines[1].p2().x(), 100 - 16 * std::cos(M_PI / 6), 1e-9);
  EXPECT_NEAR(std::abs(lines[1].p2().y()), 8, 1e-9);
  EXPECT_NEAR(lines[2].p2().y(), -lines[1].p2().y(), 1e-9);
  // The wing shrinks with a short shaft: 6 is 0.3 of 20, while 0.3 of 100 would be 30 and is held
  // at 16.
  EXPECT_NEAR(arrowLines(20)[1].length(), 6, 1e-9);
  EXPECT_EQ(arrowLines(0.5).size(), 1u);  // the shaft only
}

// Width -50 from x 100 and height -30 from y 100 describe the box from (50, 70) to (100, 100), so
// the fill and the outline must land up and left of the stored corner.
TEST(DrawingPaintersTest, NegativeRectangleCoversItsSwappedBox) {
  CanvasDrawingEntity d{.id = "r", .type = CanvasDrawingType::rectangle, .x = 100, .y = 100, .width = -50,
                        .height = -30, .fillColorHex = "FF2196F3"};
  Canvas canvas;
  paintShapeDrawing(canvas.painter(), d);
  EXPECT_EQ(canvas.image().pixelColor(75, 85), QColor(0x21, 0x96, 0xF3));
  EXPECT_TRUE(canvas.inked(50, 70));
  EXPECT_FALSE(canvas.inked(45, 85));
  EXPECT_FALSE(canvas.inked(105, 85));
  // The box grows by 2 on each side to leave room for the outline, which turns (50, 70) into (48,
  // 68) and (100, 100) into (102, 102).
  EXPECT_EQ(drawingPaintBounds(d), QRectF(QPointF(48, 68), QPointF(102, 102)));
  // Without an end point the line shrinks to its start. Its bounds grow by half the stroke width
  // plus 1, here 4 / 2 + 1 = 3, so they run from 7 to 13 and from 17 to 23.
  CanvasDrawingEntity line{.id = "l", .type = CanvasDrawingType::line, .x = 10, .y = 20, .strokeWidth = 4};
  EXPECT_EQ(drawingPaintBounds(line), QRectF(QPointF(7, 17), QPointF(13, 23)));
}

TEST(DrawingPaintersTest, LayerCullsWithItsMarginAndSurvivesBadStrokes) {
  const QRectF visible(0, 0, 100, 100);
  // Paint bounds of these lines begin 30 and 20 units right of the view.
  auto lineAt = [](const char* id, double x) {
    return CanvasDrawingEntity{.id = id, .type = CanvasDrawingType::line, .x = x, .y = 50, .endX = x + 10,
                               .endY = 50, .strokeWidth = 2};
  };
  // A stroke width of 2 grows the bounds by 2, so they start at 130 and 120. The view reaches 124
  // with its margin of 24, which leaves the first line out and takes the second in.
  const auto far = lineAt("far", 132), near = lineAt("near", 122);
  EXPECT_FALSE(DrawingLayerPainter::overlaps(*drawingPaintBounds(far), visible));
  EXPECT_TRUE(DrawingLayerPainter::overlaps(*drawingPaintBounds(near), visible));
  // Touching edges do not overlap; a NaN never skips.
  EXPECT_FALSE(DrawingLayerPainter::overlaps(QRectF(124, 0, 5, 5), visible));
  // Ordered comparisons with NaN are false. A check that looks for a reason to skip finds none and
  // paints, whereas one that asks for proof of overlap would lose the drawing.
  EXPECT_TRUE(DrawingLayerPainter::overlaps(QRectF(NAN, 0, 5, 5), visible));

  Canvas canvas;
  DrawingLayerPainter({far, near}, visible).paint(canvas.painter());
  // The image is 300 wide and x 135 lies on the far line, so white here means the line was culled
  // and not cut off by the edge.
  EXPECT_FALSE(canvas.inked(135, 50));
  EXPECT_TRUE(canvas.inked(125, 50));

  // The point has no y, so its text decodes to no points. The layer must pass over this drawing
  // and still paint the ones after it.
  CanvasDrawingEntity broken{.id = "bad", .pointsJson = "[{\"x\":1}]"};
  CanvasDrawingEntity text{.id = "t", .type = CanvasDrawingType::text, .x = 10, .y = 10, .width = 50,
                           .height = 50, .textContent = "note"};
  CanvasDrawingEntity good{.id = "good", .pointsJson = encodePoints({{10, 200}, {60, 220}, {110, 200}}),
                           .strokeWidth = 4};
  Canvas second;
  DrawingLayerPainter({broken, text, good}, std::nullopt).paint(second.painter());
  EXPECT_TRUE(second.inked(60, 220));  // the curve passes through its points
  // The middle of the text's box, from 10 to 60 both ways, stays white: this layer puts no ink
  // there for a text drawing.
  EXPECT_FALSE(second.inked(35, 35));
}

TEST(DrawingPaintersTest, RepaintAnswersFollowTheInputs) {
  CanvasDrawingEntity a{.id = "a"};
  const DrawingLayerPainter layer({a}, QRectF(0, 0, 10, 10));
  EXPECT_FALSE(layer.needsRepaint(DrawingLayerPainter({a}, QRectF(0, 0, 10, 10))));
  EXPECT_TRUE(layer.needsRepaint(DrawingLayerPainter({a}, QRectF(1, 0, 10, 10))));
  CanvasDrawingEntity moved = a;
  moved.x = 4;
  EXPECT_TRUE(layer.needsRepaint(DrawingLayerPainter({moved}, QRectF(0, 0, 10, 10))));

  auto points = std::make_shared<const StrokePoints>(StrokePoints{{1, 1}});
  const ActiveDrawingPainter active(points, Qt::black, 2);
  EXPECT_FALSE(active.needsRepaint(ActiveDrawingPainter(points, Qt::black, 2)));
  // The copy holds equal points but is another object, and that alone asks for a repaint. Sharing
  // is compared by pointer, so a growing stroke has to come in a new vector to be noticed.
  EXPECT_TRUE(active.needsRepaint(ActiveDrawingPainter(std::make_shared<const StrokePoints>(*points), Qt::black, 2)));
  EXPECT_TRUE(CanvasGridPainter(1, Qt::gray).needsRepaint(CanvasGridPainter(0.5, Qt::gray)));
  // Two separately built painters with equal values count as unchanged, so here the values decide.
  EXPECT_FALSE(ActiveShapePainter(CanvasDrawingType::line, {}, {1, 1}, Qt::red, 2, std::nullopt)
                   .needsRepaint(ActiveShapePainter(CanvasDrawingType::line, {}, {1, 1}, Qt::red, 2, std::nullopt)));
}

TEST(DrawingPaintersTest, StrokeInProgressShowsADotThenASegment) {
  Canvas dot;
  ActiveDrawingPainter(std::make_shared<const StrokePoints>(StrokePoints{{50, 50}}), Qt::black, 6)
      .paint(dot.painter());
  EXPECT_TRUE(dot.inked(50, 50));
  // Half of the width 6 is 3, so ink 4 pixels to the right shows that the dot is larger than the
  // line's own thickness; 8 pixels out it has ended.
  EXPECT_TRUE(dot.inked(54, 50));
  EXPECT_FALSE(dot.inked(58, 50));
  Canvas segment;
  ActiveDrawingPainter(std::make_shared<const StrokePoints>(StrokePoints{{10, 50}, {90, 50}}), Qt::black, 2)
      .paint(segment.painter());
  EXPECT_TRUE(segment.inked(50, 50));
  EXPECT_FALSE(segment.inked(50, 60));
  // A shape dragged up and left is drawn over the normalised box.
  Canvas shape;
  ActiveShapePainter(CanvasDrawingType::rectangle, {100, 100}, {40, 60}, Qt::black, 2, std::nullopt)
      .paint(shape.painter());
  // The box runs from (40, 60) to (100, 100). This point is on its left edge, and the next is
  // inside, which stays white as there is no fill.
  EXPECT_TRUE(shape.inked(40, 80));
  EXPECT_FALSE(shape.inked(70, 80));
}

// The stroke drawn point by point looks like the whole stroke drawn at once,
// at a zoom and offset, and each point's repaint covers every pixel it changed.
TEST(DrawingPaintersTest, StrokeLayerBuildsTheWholeStrokeAPieceAtATime) {
  StrokePoints points;
  // In canvas units x runs from 20 to about 151 and y from 30 to 90. The view below maps that to
  // about 20 to 216 and 50 to 140, well inside the 300 by 200 image.
  for (int i = 0; i < 120; ++i) points.push_back(QPointF(20 + i * 1.1, 60 + 30 * std::sin(i * 0.08)));
  const QTransform view(1.5, 0, 0, 1.5, -10, 5);
  const QSize size(300, 200);
  const auto render = [&](const std::function<void(QPainter&)>& paint) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    return image;
  };
  ActiveStrokeLayer layer;
  StrokePoints grown;
  // Starts from a blank image, so the first point's own ink must also lie within the area reported
  // for it.
  QImage before = render([](QPainter&) {});
  for (const QPointF& p : points) {
    grown.push_back(p);
    // The layer gets the whole stroke so far on each call and returns the area to repaint in image
    // pixels. The call comes before paint(), which shows what update() prepared.
    const QRect changed = layer.update(grown, view, size, 1.0, Qt::black, 4);
    const QImage after = render([&](QPainter& painter) { layer.paint(painter, QRect(QPoint(0, 0), size)); });
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x)
        if (before.pixel(x, y) != after.pixel(x, y)) {
          // Checks one direction: a changed pixel must lie in the reported area. The area may be
          // larger than needed, but a smaller one would leave old pixels on screen.
          ASSERT_TRUE(changed.contains(x, y)) << grown.size() << " at " << x << "," << y;
        }
    before = after;
  }
  const QImage whole = render([&](QPainter& painter) {
    painter.setTransform(view);
    ActiveDrawingPainter(std::make_shared<const StrokePoints>(points), Qt::black, 4).paint(painter);
  });
  int inked = 0;
  int apart = 0;
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      inked += qGray(whole.pixel(x, y)) < 128;
      // Counts a pixel when its grey differs by more than 96 of 255, so slight differences in edge
      // smoothing do not add up to a failure.
      apart += std::abs(qGray(whole.pixel(x, y)) - qGray(before.pixel(x, y))) > 96;
    }
  // Guards the next check: with two blank images nothing would differ. Above 500 dark pixels, the
  // limit of one in fifty is at least 10.
  EXPECT_GT(inked, 500);
  EXPECT_LT(apart, inked / 50);  // only anti-aliased seams may differ

  // A changed view draws it again whole; a new stroke after reset starts clean.
  EXPECT_EQ(layer.update(grown, QTransform(), size, 1.0, Qt::black, 4), QRect(QPoint(0, 0), size));
  layer.reset();
  const QRect dot = layer.update(StrokePoints{{50, 50}}, QTransform(), size, 1.0, Qt::black, 4);
  EXPECT_TRUE(dot.contains(50, 50));
}

TEST(DrawingPaintersTest, GridShowsItsDotsInViewAtEveryZoom) {
  struct Case {
    double scale;
    double spacing;
    double radius;
  };
  // The spacing doubles when zooming out but stops at 160. The radius is 1.5 / scale, which keeps
  // a dot 1.5 pixels on screen, with a floor of 1: at scale 2 it would be 0.75.
  for (const Case& c : {Case{1, 40, 1.5}, Case{0.5, 80, 3}, Case{0.2, 160, 7.5}, Case{0.1, 160, 15}, Case{2, 40, 1}}) {
    const CanvasGridPainter grid(c.scale, Qt::gray);
    EXPECT_EQ(grid.spacing(), c.spacing) << c.scale;
    EXPECT_DOUBLE_EQ(grid.dotRadius(), c.radius) << c.scale;
    // A 1280 x 800 view at this zoom, somewhere on the canvas.
    const QRectF view(3000, 2000, 1280 / c.scale, 800 / c.scale);
    const auto dots = grid.dotsIn(view);
    ASSERT_FALSE(dots.empty()) << c.scale;
    for (const QPointF& d : dots) {
      EXPECT_TRUE(view.contains(d));
      // Dots sit on multiples of the spacing counted from the canvas origin, not from the view, so
      // they stay in place while panning.
      EXPECT_EQ(std::fmod(d.x(), c.spacing), 0.0);
    }
  }
  // At a spacing of 160 this view would need about 800 by 500 dots, and the list comes back empty
  // instead of huge.
  EXPECT_TRUE(CanvasGridPainter(0.01, Qt::gray).dotsIn(QRectF(0, 0, 128000, 80000)).empty());  // past the cap
  Canvas canvas(100, 100);
  CanvasGridPainter(1, Qt::black).paint(canvas.painter(), QRectF(0, 0, 100, 100));
  EXPECT_TRUE(canvas.inked(40, 40));
  EXPECT_FALSE(canvas.inked(60, 60));

  // Painted from one cell per zoom, the dots still sit where they belong: ink at
  // each centre in view, none half a spacing away, and none outside the view.
  for (const double scale : {1.0, 0.64, 0.5, 0.2, 1.7}) {
    SCOPED_TRACE(scale);
    Canvas view(640, 400);
    QPainter& painter = view.painter();
    // The view's corner is at canvas point (1234.5, 987.25), which is no multiple of a spacing, so
    // the pattern must be shifted correctly and dots fall between whole pixels.
    const QTransform t(scale, 0, 0, scale, -1234.5 * scale, -987.25 * scale);
    painter.setTransform(t);
    const QRectF visible = t.inverted().mapRect(QRectF(0, 0, 640, 400));
    const CanvasGridPainter grid(scale, Qt::black);
    grid.paint(painter, visible);
    const auto dots = grid.dotsIn(visible);
    ASSERT_FALSE(dots.empty());
    for (const QPointF& d : dots) {
      const QPointF at = t.map(d);
      const QPointF between = t.map(d + QPointF(grid.spacing() / 2, grid.spacing() / 2));
      // Stays 2 pixels inside the image, because a dot at the border may be partly cut off and a
      // point beyond it cannot be read.
      if (QRectF(2, 2, 636, 396).contains(at)) {
        EXPECT_TRUE(view.inked(at.x(), at.y())) << at.x() << "," << at.y();
      }
      if (QRectF(2, 2, 636, 396).contains(between)) {
        EXPECT_FALSE(view.inked(between.x(), between.y()));
      }
    }
  }
}

TEST(DrawingPaintersTest, ToolbarPreviews) {
  // The dot is held between 2 and 10, so a very thin stroke can still be seen and a very wide one
  // still fits.
  EXPECT_EQ(StrokePreviewPainter(1, Qt::black).dotRadius(), 2);
  EXPECT_EQ(StrokePreviewPainter(30, Qt::black).dotRadius(), 10);
  Canvas line(20, 20);
  StrokeLinePreviewPainter(4, Qt::black).paint(line.painter(), QSizeF(20, 20));
  EXPECT_TRUE(line.inked(1, 10));
  EXPECT_FALSE(line.inked(10, 2));
  Canvas slash(20, 20);
  NoFillPainter().paint(slash.painter(), QSizeF(20, 20));
  EXPECT_EQ(slash.image().pixelColor(10, 10).red(), 0xF4);
}

TEST(DrawingPaintersTest, TileCachePaintsOnlyWhatAPanExposesOrAChangeTouches) {
  // Twelve lines, each 40 wide and 100 apart, between y 100 and 140. They all lie in the top row
  // of 256-pixel tiles, which makes the counts below easy to follow.
  std::vector<CanvasDrawingEntity> drawings;
  for (int i = 0; i < 12; ++i)
    drawings.push_back(CanvasDrawingEntity{.id = "l" + std::to_string(i), .type = CanvasDrawingType::line,
                                           .x = 20.0 + i * 100, .y = 100, .endX = 60.0 + i * 100, .endY = 140});
  DrawingLayerCache cache;
  cache.setDrawings(drawings);
  QImage view(1280, 800, QImage::Format_ARGB32_Premultiplied);
  view.fill(Qt::white);
  auto frame = [&](QRectF visible) {
    QPainter painter(&view);
    cache.paint(painter, visible, 1.0);
  };
  frame(QRectF(0, 0, 1280, 800));
  // Rows work the same way: 800 / 256 is just over 3, so a fourth row is needed.
  EXPECT_EQ(cache.tilesPainted(), 6 * 4);  // 1280 / 256 = 5 columns, and the one the right edge reaches
  EXPECT_NE(view.pixelColor(40, 120), QColor(Qt::white));
  // A 40-pixel pan reuses the tiles: nothing new is exposed within that column.
  frame(QRectF(40, 0, 1280, 800));
  EXPECT_EQ(cache.tilesPainted(), 24);
  frame(QRectF(300, 0, 1280, 800));
  // The view now ends at 1580, in column 6, which starts at 1536. That column is new and has 4
  // rows; the other columns are still held.
  EXPECT_EQ(cache.tilesPainted(), 24 + 4);
  // Moving one line repaints the tiles under its old and new place only.
  drawings[5].x += 10;
  drawings[5].endX = *drawings[5].endX + 10;
  cache.setDrawings(drawings);
  const int before = cache.tilesPainted();
  frame(QRectF(300, 0, 1280, 800));
  // The line moves from 520-560 to 530-570. Both places lie in the tile from 512 to 768 of the top
  // row, so one tile is painted again.
  EXPECT_EQ(cache.tilesPainted(), before + 1);
  // A new zoom paints its own tiles.
  QPainter painter(&view);
  cache.paint(painter, QRectF(0, 0, 640, 400), 2.0);
  // At scale 2 the 640 by 400 view is 1280 by 800 pixels again, hence another 6 by 4 tiles.
  EXPECT_EQ(cache.tilesPainted(), before + 1 + 24);
}

// With a worker, a new zoom shows the old tiles stretched at once and its own
// once the worker has painted them: the same pixels a painting on the spot
// gives, strokes included. A change of the drawings meanwhile drops the
// worker's tiles rather than showing a stale layer.
TEST(DrawingPaintersTest, TileCachePaintsANewZoomInAWorker) {
  std::vector<CanvasDrawingEntity> drawings;
  for (int i = 0; i < 8; ++i) {
    drawings.push_back(CanvasDrawingEntity{.id = "r" + std::to_string(i), .type = CanvasDrawingType::rectangle,
                                           .x = 30.0 + i * 120, .y = 60, .width = 80, .height = 50,
                                           .strokeColorHex = "FF3F51B5", .strokeWidth = 3});
    drawings.push_back(CanvasDrawingEntity{.id = "s" + std::to_string(i),
                                           .pointsJson = encodePoints({{40.0 + i * 120, 200}, {90.0 + i * 120, 260},
                                                                       {120.0 + i * 120, 210}}),
                                           .strokeColorHex = "FFE91E63", .strokeWidth = 4});
  }
  const QRectF zoomed(0, 0, 640, 400);
  const auto frame = [&](DrawingLayerCache& cache, QRectF visible, double scale) {
    QImage view(1280, 800, QImage::Format_ARGB32_Premultiplied);
    view.fill(Qt::white);
    QPainter painter(&view);
    cache.paint(painter, visible, scale);
    return view;
  };
  // Has no worker, so it paints in the calling thread and gives the reference image for zoom 2.
  DrawingLayerCache onTheSpot;
  onTheSpot.setDrawings(drawings);
  const QImage expected = frame(onTheSpot, zoomed, 2.0);

  // The context and the counter are declared before the cache that refers to them, so they are
  // destroyed after it.
  QObject context;
  int ready = 0;
  DrawingLayerCache cache;
  cache.setDrawings(drawings);
  cache.setWorkerContext(&context, [&ready] { ++ready; });
  // With no older tiles to stretch, the first frame is painted at once and does not add to the
  // ready count.
  frame(cache, QRectF(0, 0, 1280, 800), 1.0);
  const int painted = cache.tilesPainted();
  const QImage stretched = frame(cache, zoomed, 2.0);
  EXPECT_TRUE(cache.rescaling());
  EXPECT_EQ(cache.tilesPainted(), painted);  // nothing painted on this thread
  // Pixel (100, 120) at zoom 2 is canvas point (50, 60), on the top edge of the first rectangle.
  EXPECT_NE(stretched.pixelColor(100, 120), QColor(Qt::white));  // the old tiles, stretched
  ASSERT_TRUE(waitUntil([&] { return ready == 1; }));
  EXPECT_FALSE(cache.rescaling());
  EXPECT_EQ(frame(cache, zoomed, 2.0), expected);

  // Drawings changed while the worker paints: its tiles never show, and the
  // next frame asks for new ones.
  frame(cache, zoomed, 1.0);
  // Going back to zoom 1 needs the worker again, although that zoom was painted before.
  ASSERT_TRUE(waitUntil([&] { return ready == 2; }));
  // Asks for zoom 2 and does not wait, so that the change of drawings comes while this request is
  // still open.
  frame(cache, zoomed, 2.0);
  drawings[0].x = 500;
  cache.setDrawings(drawings);
  // Waits on rescaling() and not on the counter, because a dropped job ends without a ready call
  // and the count stays at 2.
  ASSERT_TRUE(waitUntil([&] { return !cache.rescaling(); }));
  EXPECT_EQ(ready, 2);
  frame(cache, zoomed, 2.0);
  ASSERT_TRUE(waitUntil([&] { return ready == 3; }));
  DrawingLayerCache moved;
  moved.setDrawings(drawings);
  // Compared with a fresh cache that has seen nothing but the moved drawings, so any leftover tile
  // from before the change would show.
  EXPECT_EQ(frame(cache, zoomed, 2.0), frame(moved, zoomed, 2.0));
}

}  // namespace
}  // namespace tellwick::idea_boards
