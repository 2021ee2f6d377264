// An idea board of 2,000 drawings (1,000 freehand strokes of 500 points,
// 1,000 shapes and arrows) spread over the canvas: one 256-pixel tile holding
// 20 strokes and 20 shapes beside a plain drawPath of the same strokes (the
// floor), a 40-pixel pan of a 1280 x 800 view at zoom 1, a zoom frame of the
// previous tiles stretched and the new scale's tiles painted once it
// settles, and a point added to the stroke in progress at 5,000 points.
// Then the canvas itself, offscreen at 1280 x 800 over 1,000 pins (500 with
// pictures) and the same drawings: a pan frame, a zoom frame, and opening
// the board to its first painted frame (pictures arrive afterwards), and a
// pen stroke of 5,000 moves: each move with its repaint, and its finish; and
// 100 pins of 12-megapixel JPEGs decoded by the workers.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QThread>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

#include "core/theme/app_theme.h"
#include "features/idea_boards/presentation/widgets/canvas_board_widget.h"
#include "features/idea_boards/presentation/widgets/drawing/drawing_layer_cache.h"
#include "features/idea_boards/presentation/widgets/drawing/drawing_painters.h"
#include "features/idea_boards/presentation/widgets/pins/pin_image_cache.h"
#include "median_reporter.h"

namespace {

using namespace tellwick;
using namespace tellwick::idea_boards;

// An odd count, so the median that main looks up is the time of one actual run, the fifth of nine
// in order, and not the mean of two. The decode benchmark sets a smaller count of its own.
constexpr int kRepetitions = 9;

// A random walk: x drifts right by 0.4 a point on average, about 200 units over 500 points, while
// y wanders with no drift. The step is added before the point is stored, so origin itself is not
// in the result. The generator is taken by reference, so the next call goes on from where this one
// stopped and gives another stroke.
StrokePoints strokeAt(QPointF origin, std::mt19937& random) {
  std::normal_distribution<double> step(0.0, 1.5);
  StrokePoints points;
  QPointF p = origin;
  for (int i = 0; i < 500; ++i) {
    p += QPointF(0.4 + step(random) * 0.3, step(random));
    points.push_back(p);
  }
  return points;
}

// Strokes and shapes spread over a 10,000-unit canvas; `dense` puts 20 of
// each inside the first tile.
std::vector<CanvasDrawingEntity> board(bool dense) {
  // The seed is fixed, so calls with the same argument give the same drawings, and the tile and
  // its floor measure the same strokes. The first 20 places of a dense board take no random
  // numbers, so the dense and the sparse board differ in their later drawings as well.
  std::mt19937 random(112);
  std::uniform_real_distribution<double> where(0, 10000);
  std::vector<CanvasDrawingEntity> drawings;
  for (int i = 0; i < 1000; ++i) {
    // Dense strokes start at x 10 to 67 and y 10 to 219, inside the 256-pixel tile.
    const QPointF at = dense && i < 20 ? QPointF(10 + i * 3, 10 + i * 11) : QPointF(where(random), where(random));
    drawings.push_back(CanvasDrawingEntity{.id = "s" + std::to_string(i),
                                           .pointsJson = encodePoints(strokeAt(at, random)),
                                           .strokeColorHex = "FF3F51B5", .strokeWidth = 3});
  }
  for (int i = 0; i < 1000; ++i) {
    const QPointF at = dense && i < 20 ? QPointF(10 + i * 11, 20 + i * 9) : QPointF(where(random), where(random));
    // The type follows the remainder by 3, so the 20 dense shapes are 7 arrows, 7 rectangles and 6
    // circles.
    const auto type = i % 3 == 0 ? CanvasDrawingType::arrow : i % 3 == 1 ? CanvasDrawingType::rectangle
                                                                         : CanvasDrawingType::circle;
    // Size and end point are both filled whatever the type, and they describe the same box: a
    // shape at (10, 20) is 60 x 40 and ends at (70, 60).
    drawings.push_back(CanvasDrawingEntity{.id = "d" + std::to_string(i), .type = type, .x = at.x(), .y = at.y(),
                                           .width = 60, .height = 40, .endX = at.x() + 60, .endY = at.y() + 40,
                                           .strokeWidth = 2});
  }
  return drawings;
}

void BM_IdeaBoardTile(benchmark::State& state) {
  const auto drawings = board(true);
  QImage tile(256, 256, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    // The layer painter is built inside the loop and gets all 2,000 drawings with the tile's
    // rectangle, so its construction and its handling of the whole list are in the time. The fill
    // is timed here and in the floor alike, so it does not tilt the comparison.
    DrawingLayerPainter(drawings, std::nullopt).paint(painter, QRectF(0, 0, 256, 256));
  }
}

void BM_IdeaBoardTileFloor(benchmark::State& state) {
  const auto drawings = board(true);
  std::vector<QPainterPath> paths;
  // Decoding and curve building happen before the loop, so the floor holds neither. The first 20
  // entries are the dense strokes because board() pushes the strokes ahead of the shapes.
  for (int i = 0; i < 20; ++i) paths.push_back(catmullRomPath(decodePoints(drawings[size_t(i)].pointsJson)));
  QImage tile(256, 256, QImage::Format_ARGB32_Premultiplied);
  // The colour and width match the strokes made by board(); change one side alone and the two
  // times no longer compare.
  const QPen pen = strokePen(QColor(0x3F, 0x51, 0xB5), 3);
  for (auto _ : state) {
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    for (const QPainterPath& path : paths) painter.drawPath(path);
  }
}

void BM_IdeaBoardPan(benchmark::State& state) {
  DrawingLayerCache cache;
  cache.setDrawings(board(false));
  QImage view(1280, 800, QImage::Format_ARGB32_Premultiplied);
  double x = 4000;
  {
    // An untimed first frame, so the timed ones start from a cache that has already painted this
    // view. The braces end the painter here: a paint device takes one painter at a time, and the
    // loop opens its own on the same image.
    QPainter painter(&view);
    cache.paint(painter, QRectF(x, 4000, 1280, 800), 1.0);
  }
  for (auto _ : state) {
    // x is kept across iterations, so the view moves on to new canvas: a step uncovers a strip of
    // 40 x 800 pixels, about 3 percent of the frame, and the rest overlaps the frame before.
    x += 40;
    view.fill(Qt::white);
    QPainter painter(&view);
    cache.paint(painter, QRectF(x, 4000, 1280, 800), 1.0);
  }
}

// Replaces the points of the first 600 strokes; the other 400 and the shapes stay spread over the
// canvas. At zoom 0.5 the 1280 x 800 view covers 2560 x 1600 units, and the new origins lie within
// 2400 x 1600, as y is the same range divided by 1.5.
std::vector<CanvasDrawingEntity> zoomBoard() {
  auto drawings = board(false);
  // 600 strokes in the view at zoom 0.5.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> inView(0, 2400);
  for (int i = 0; i < 600; ++i)
    drawings[size_t(i)].pointsJson = encodePoints(strokeAt(QPointF(inView(random), inView(random) / 1.5), random));
  return drawings;
}

// The zoom frame: the tiles of the previous scale, stretched.
void BM_IdeaBoardZoomStep(benchmark::State& state) {
  QImage view(1280, 800, QImage::Format_ARGB32_Premultiplied);
  DrawingLayerCache cache;
  cache.setDrawings(zoomBoard());
  {
    QPainter painter(&view);
    // The tiles at scale 0.5 have to be there before the loop, since they are what paintScaled
    // stretches.
    cache.paint(painter, QRectF(0, 0, 2560, 1600), 0.5);
  }
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    QPainter painter(&view);
    // The rectangles are the view in canvas units at each scale: 1280 / 0.5 = 2560 and 800 / 0.5 =
    // 1600, or 1280 / 0.6 = 2133 and 800 / 0.6 = 1333. The size and the scale have to change
    // together.
    cache.paintScaled(painter, QRectF(0, 0, wide ? 2560 : 2133, wide ? 1600 : 1333), wide ? 0.5 : 0.6);
  }
}

// Once the zoom settles: the new scale's tiles painted.
void BM_IdeaBoardZoomTiles(benchmark::State& state) {
  QImage view(1280, 800, QImage::Format_ARGB32_Premultiplied);
  bool wide = false;
  DrawingLayerCache cache;
  cache.setDrawings(zoomBoard());
  for (auto _ : state) {
    wide = !wide;
    QPainter painter(&view);
    // Two successive iterations ask for different scales, so no frame is a plain repeat of the one
    // before it.
    cache.paint(painter, QRectF(0, 0, wide ? 2560 : 2133, wide ? 1600 : 1333), wide ? 0.5 : 0.6);
  }
}

void BM_IdeaBoardStrokeInProgress(benchmark::State& state) {
  std::mt19937 random(3);
  StrokePoints points;
  // strokeAt gives 500 points a call, so ten rounds make exactly 5,000. The rounds all start near
  // (100, 400), and the stroke runs over the same region again and again.
  while (points.size() < 5000) {
    const StrokePoints more = strokeAt(QPointF(100, 400), random);
    points.insert(points.end(), more.begin(), more.end());
  }
  QImage view(1280, 800, QImage::Format_ARGB32_Premultiplied);
  ActiveStrokeLayer layer;
  // The first update takes in all 5,000 points and stays out of the time; the loop then measures
  // one added point per update. With the identity transform and scale 1.0, canvas units and view
  // pixels are the same.
  layer.update(points, QTransform(), view.size(), 1.0, Qt::black, 3);
  for (auto _ : state) {
    points.push_back(points.back() + QPointF(0.5, 0.2));
    const QRect changed = layer.update(points, QTransform(), view.size(), 1.0, Qt::black, 3);
    QPainter painter(&view);
    painter.setRenderHint(QPainter::Antialiasing);
    // Clip and paint are both held to the rectangle that update returned, so the timed repaint
    // covers the changed area and not the whole view.
    painter.setClipRect(changed);
    layer.paint(painter, changed);
  }
}

std::vector<IdeaBoardPinEntity> boardPins() {
  QImage picture(320, 240, QImage::Format_RGB32);
  picture.fill(QColor(0x7E, 0xC8, 0xE3));
  QByteArray jpeg;
  QBuffer out(&jpeg);
  out.open(QIODevice::WriteOnly);
  picture.save(&out, "JPEG", 85);
  const std::string base64 = jpeg.toBase64().toStdString();
  std::mt19937 random(111);
  // The upper end of 9800 plus a pin's width of 200 keeps the pins within the 10,000 units the
  // drawings are spread over.
  std::uniform_real_distribution<double> where(0, 9800);
  std::vector<IdeaBoardPinEntity> pins(1000);
  for (int i = 0; i < 1000; ++i) {
    IdeaBoardPinEntity& p = pins[size_t(i)];
    p.id = "pin" + std::to_string(i);
    p.caption = "Pin " + std::to_string(i);
    p.canvasX = where(random);
    p.canvasY = where(random);
    p.canvasWidth = 200;
    p.canvasHeight = 160;
    p.zIndex = i;
    if (i % 2 == 0) p.imageBase64 = base64;
  }
  return pins;
}

std::unique_ptr<CanvasBoardWidget> openCanvas(const std::vector<IdeaBoardPinEntity>& pins,
                                              const std::vector<CanvasDrawingEntity>& drawings) {
  IdeaBoardEntity board;
  board.id = "b";
  // An offset of -4000 at scale 1 brings the canvas point (4000, 4000) to the view's top left
  // corner, where the pan over the cache alone starts too.
  board.viewportX = -4000;
  board.viewportY = -4000;
  board.viewportScale = 1;
  auto canvas = std::make_unique<CanvasBoardWidget>(board, pins, drawings, CanvasBoardCallbacks{},
                                                    AppTheme::lightTheme());
  canvas->resize(1280, 800);
  return canvas;
}

void BM_IdeaBoardCanvasPan(benchmark::State& state) {
  auto canvas = openCanvas(boardPins(), board(false));
  QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
  canvas->render(&frame);
  QApplication::processEvents();
  for (auto _ : state) {
    const QTransform& t = canvas->viewTransform();
    // The offset goes down by 40, which shifts the content left, and m11, the horizontal scale, is
    // handed back unchanged. The loop runs no events, so the time is setView and the render alone.
    canvas->setView(QPointF(t.dx() - 40, t.dy()), t.m11());
    canvas->render(&frame);
  }
}

void BM_IdeaBoardCanvasZoom(benchmark::State& state) {
  auto canvas = openCanvas(boardPins(), board(false));
  QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
  canvas->render(&frame);
  bool in = false;
  for (auto _ : state) {
    in = !in;
    // The scale argument alternates, so two frames in a row differ, and the fixed point is the
    // middle of the 1280 x 800 view.
    canvas->setScaleAbout(in ? 1.1 : 1.0, QPointF(640, 400));
    canvas->render(&frame);
  }
}

void BM_IdeaBoardCanvasOpen(benchmark::State& state) {
  const auto pins = boardPins();
  const auto drawings = board(false);
  QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    auto canvas = openCanvas(pins, drawings);
    canvas->render(&frame);
    // Tearing the canvas down and running the events still queued are kept out of the time, and
    // done before the next canvas is built so that they do not run into its frame.
    state.PauseTiming();
    canvas.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_IdeaBoardTile)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdeaBoardTileFloor)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdeaBoardPan)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdeaBoardZoomStep)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdeaBoardZoomTiles)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdeaBoardStrokeInProgress)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_IdeaBoardCanvasPan)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdeaBoardCanvasZoom)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdeaBoardCanvasOpen)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// A pen stroke as a 1,000 Hz mouse sends it over the dense board: each move
// handled and the area it changed painted, then the finished stroke
// simplified and encoded.
QPointF strokeStep(int i) { return QPointF(200 + (i % 1000) * 0.8, 300 + 120 * std::sin(i * 0.01)); }

// sendEvent delivers at once and returns when the widget has handled the event, so the event can
// live on the stack. A repaint the handler asks for with update() waits in the queue until the
// caller runs processEvents. button is the one that changed, buttons those still held: a move has
// none and left, a release left and none.
void sendMouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

std::unique_ptr<CanvasBoardWidget> penCanvas() {
  auto canvas = openCanvas(boardPins(), board(true));
  // Unlike the canvases drawn with render(), this one has to be shown, because queued repaints
  // reach only a visible widget.
  canvas->show();
  canvas->setTool(CanvasTool::freehand);
  QApplication::processEvents();
  return canvas;
}

// Leaves the stroke open: the release is the caller's to send, and time.
void drawStroke(CanvasBoardWidget* canvas, int moves) {
  sendMouse(canvas, QEvent::MouseButtonPress, strokeStep(0), Qt::LeftButton, Qt::LeftButton);
  for (int i = 1; i <= moves; ++i) sendMouse(canvas, QEvent::MouseMove, strokeStep(i), Qt::NoButton, Qt::LeftButton);
}

void BM_IdeaBoardPenStrokeMove(benchmark::State& state) {
  auto canvas = penCanvas();
  sendMouse(canvas.get(), QEvent::MouseButtonPress, strokeStep(0), Qt::LeftButton, Qt::LeftButton);
  int i = 0;
  for (auto _ : state) {
    // Every 5,000 moves the stroke is ended and another begun at the same point with the clock
    // stopped, so its length stays bounded however many iterations are run. i itself is not reset,
    // and strokeStep wraps x every 1,000 steps to stay in the view.
    if (++i % 5000 == 0) {
      state.PauseTiming();
      sendMouse(canvas.get(), QEvent::MouseButtonRelease, strokeStep(i), Qt::LeftButton, Qt::NoButton);
      sendMouse(canvas.get(), QEvent::MouseButtonPress, strokeStep(i), Qt::LeftButton, Qt::LeftButton);
      QApplication::processEvents();
      state.ResumeTiming();
    }
    sendMouse(canvas.get(), QEvent::MouseMove, strokeStep(i), Qt::NoButton, Qt::LeftButton);
    // Runs the repaint the move asked for, so it counts in the move's time.
    QApplication::processEvents();
  }
}

void BM_IdeaBoardPenStrokeFinish(benchmark::State& state) {
  auto canvas = penCanvas();
  for (auto _ : state) {
    // The 5,000 moves are untimed, which leaves the handling of the release as the measured part.
    // No events are run in the loop, so a queued repaint is not in it.
    state.PauseTiming();
    drawStroke(canvas.get(), 5000);
    state.ResumeTiming();
    sendMouse(canvas.get(), QEvent::MouseButtonRelease, strokeStep(5000), Qt::LeftButton, Qt::NoButton);
  }
}

// 100 pins whose pictures are 12-megapixel JPEGs, asked for at once at their
// card's size: the time until the last is decoded, and the longest the UI
// thread is held by one pass of its event loop meanwhile.
std::vector<QString> largeJpegs() {
  std::vector<QString> texts;
  QImage picture(4000, 3000, QImage::Format_RGB32);
  for (int i = 0; i < 100; ++i) {
    // Hues step by 37 and 71 degrees and the rectangle moves with i, so the 100 pictures differ
    // and one decoded result cannot stand for another. At i = 99 the rectangle ends at (3770,
    // 2580), still inside the 4000 x 3000 picture.
    picture.fill(QColor::fromHsv((i * 37) % 360, 120, 200));
    QPainter painter(&picture);
    painter.fillRect(QRect(i * 30, i * 20, 800, 600), QColor::fromHsv((i * 71) % 360, 200, 120));
    painter.end();
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    picture.save(&out, "JPEG", 80);
    texts.push_back(QString::fromLatin1(jpeg.toBase64()));
  }
  return texts;
}

void BM_IdeaBoardDecode100Jpegs(benchmark::State& state) {
  // Static, so the pictures are encoded once, before the first timed loop, and reused by the later
  // repetitions.
  static const std::vector<QString> texts = largeJpegs();
  const QSize size = targetDecodeSize(200, 160, 1, 1);
  double longestPassMs = 0;
  for (auto _ : state) {
    // A new cache for each iteration, so no picture is ready from the last one.
    PinImageCache cache;
    int ready = 0;
    QObject::connect(&cache, &PinImageCache::imageReady, [&ready] { ++ready; });
    for (const QString& text : texts) cache.requestBase64(text, size);
    while (ready < int(texts.size())) {
      // Only the event pass is clocked for the longest hold; the 200-microsecond sleep gives the
      // workers the processor and counts in the total alone. It is skipped once the last picture
      // is in.
      QElapsedTimer pass;
      pass.start();
      QApplication::processEvents(QEventLoop::AllEvents);
      longestPassMs = std::max(longestPassMs, pass.nsecsElapsed() / 1e6);
      if (ready < int(texts.size())) QThread::usleep(200);
    }
  }
  state.counters["longest_ui_pass_ms"] = longestPassMs;
}

// One iteration decodes 100 pictures of 12 megapixels, so the count is fixed at one and the
// repetitions at three.
BENCHMARK(BM_IdeaBoardDecode100Jpegs)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdeaBoardPenStrokeMove)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_IdeaBoardPenStrokeFinish)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  tellwick::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-30s %10s %10s\n", "idea boards", "median", "goal");
  const struct {
    const char* name;
    double goalMs;  // 0: printed only
  } rows[] = {{"BM_IdeaBoardTile", 0},
              {"BM_IdeaBoardTileFloor", 0},
              {"BM_IdeaBoardPan", 8},
              {"BM_IdeaBoardZoomStep", 8},
              {"BM_IdeaBoardZoomTiles", 0},
              {"BM_IdeaBoardStrokeInProgress", 0.5},
              {"BM_IdeaBoardCanvasPan", 16},
              {"BM_IdeaBoardCanvasZoom", 16},
              {"BM_IdeaBoardCanvasOpen", 150},
              {"BM_IdeaBoardPenStrokeMove", 0.5},
              {"BM_IdeaBoardPenStrokeFinish", 5},
              {"BM_IdeaBoardDecode100Jpegs", 0}};
  // The names in rows are the keys of the lookup, so a renamed benchmark has to be renamed there
  // too. Medians are multiplied by 1e3 to print milliseconds, 0.0042 giving 4.20ms, whatever unit
  // a benchmark was registered with. Goals are only printed: a missed one does not change the exit
  // code.
  for (const auto& row : rows) {
    if (row.goalMs > 0)
      std::printf("%-30s %8.2fms %8.1fms\n", row.name, reporter.median(row.name) * 1e3, row.goalMs);
    else
      std::printf("%-30s %8.2fms %10s\n", row.name, reporter.median(row.name) * 1e3, "-");
  }
  benchmark::Shutdown();
  return 0;
}
