// An idea board of 2,000 drawings (1,000 freehand strokes of 500 points,
// 1,000 shapes and arrows) spread over the canvas: one 256-pixel tile holding
// 20 strokes and 20 shapes beside a plain drawPath of the same strokes (the
// floor), a 40-pixel pan of a 1280 x 800 view at zoom 1, a zoom step that
// paints the new scale's tiles, and the stroke in progress at 5,000 points.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

#include "features/idea_boards/presentation/widgets/drawing/drawing_layer_cache.h"
#include "features/idea_boards/presentation/widgets/drawing/drawing_painters.h"
#include "median_reporter.h"

namespace {

using namespace tellwick;
using namespace tellwick::idea_boards;

constexpr int kRepetitions = 9;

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
  std::mt19937 random(112);
  std::uniform_real_distribution<double> where(0, 10000);
  std::vector<CanvasDrawingEntity> drawings;
  for (int i = 0; i < 1000; ++i) {
    const QPointF at = dense && i < 20 ? QPointF(10 + i * 3, 10 + i * 11) : QPointF(where(random), where(random));
    drawings.push_back(CanvasDrawingEntity{.id = "s" + std::to_string(i),
                                           .pointsJson = encodePoints(strokeAt(at, random)),
                                           .strokeColorHex = "FF3F51B5", .strokeWidth = 3});
  }
  for (int i = 0; i < 1000; ++i) {
    const QPointF at = dense && i < 20 ? QPointF(10 + i * 11, 20 + i * 9) : QPointF(where(random), where(random));
    const auto type = i % 3 == 0 ? CanvasDrawingType::arrow : i % 3 == 1 ? CanvasDrawingType::rectangle
                                                                         : CanvasDrawingType::circle;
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
    DrawingLayerPainter(drawings, std::nullopt).paint(painter, QRectF(0, 0, 256, 256));
  }
}

void BM_IdeaBoardTileFloor(benchmark::State& state) {
  const auto drawings = board(true);
  std::vector<QPainterPath> paths;
  for (int i = 0; i < 20; ++i) paths.push_back(catmullRomPath(decodePoints(drawings[size_t(i)].pointsJson)));
  QImage tile(256, 256, QImage::Format_ARGB32_Premultiplied);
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
    QPainter painter(&view);
    cache.paint(painter, QRectF(x, 4000, 1280, 800), 1.0);
  }
  for (auto _ : state) {
    x += 40;
    view.fill(Qt::white);
    QPainter painter(&view);
    cache.paint(painter, QRectF(x, 4000, 1280, 800), 1.0);
  }
}

void BM_IdeaBoardZoomStep(benchmark::State& state) {
  auto drawings = board(false);
  // 600 strokes in the view at zoom 0.5.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> inView(0, 2400);
  for (int i = 0; i < 600; ++i)
    drawings[size_t(i)].pointsJson = encodePoints(strokeAt(QPointF(inView(random), inView(random) / 1.5), random));
  QImage view(1280, 800, QImage::Format_ARGB32_Premultiplied);
  bool wide = false;
  DrawingLayerCache cache;
  cache.setDrawings(drawings);
  for (auto _ : state) {
    wide = !wide;
    QPainter painter(&view);
    cache.paint(painter, QRectF(0, 0, wide ? 2560 : 2133, wide ? 1600 : 1333), wide ? 0.5 : 0.6);
  }
}

void BM_IdeaBoardStrokeInProgress(benchmark::State& state) {
  std::mt19937 random(3);
  auto points = std::make_shared<StrokePoints>();
  while (points->size() < 5000) {
    const StrokePoints more = strokeAt(QPointF(100, 400), random);
    points->insert(points->end(), more.begin(), more.end());
  }
  QImage view(1280, 800, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    auto next = std::make_shared<StrokePoints>(*points);
    next->push_back(next->back() + QPointF(0.5, 0.2));
    points = next;
    QPainter painter(&view);
    painter.setRenderHint(QPainter::Antialiasing);
    ActiveDrawingPainter(points, Qt::black, 3).paint(painter);
  }
}

BENCHMARK(BM_IdeaBoardTile)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdeaBoardTileFloor)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdeaBoardPan)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdeaBoardZoomStep)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdeaBoardStrokeInProgress)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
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
              {"BM_IdeaBoardStrokeInProgress", 0.5}};
  for (const auto& row : rows) {
    if (row.goalMs > 0)
      std::printf("%-30s %8.2fms %8.1fms\n", row.name, reporter.median(row.name) * 1e3, row.goalMs);
    else
      std::printf("%-30s %8.2fms %10s\n", row.name, reporter.median(row.name) * 1e3, "-");
  }
  benchmark::Shutdown();
  return 0;
}
