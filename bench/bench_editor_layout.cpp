// The document's column on the shared manuscript: the position nearest to
// random points of the laid-out document, and one 40-pixel scroll step of
// the 900 x 700 host window with the paint of the exposed strip. The peer
// is QTextEdit scrolling the same text by 40 pixels, measured the same way.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTextEdit>
#include <chrono>
#include <memory>
#include <random>

#include "brava_editor/views/document_host_window.h"
#include "novel_document.h"
#include "platform/log/logger.h"

namespace {

using namespace tellwick;
using namespace tellwick::editor;

struct LayoutSession {
  LayoutSession() : window(std::make_shared<MutableDocument>(bench::novelDocumentNodes())) {
    window.show();
    QApplication::processEvents();
    window.layout().layoutAll();
    QApplication::processEvents();
  }
  DocumentHostWindow window;
};

// Made on first use and ended before the application, which its window needs.
std::unique_ptr<LayoutSession> layoutSessionHeld;
LayoutSession& layoutSession() {
  if (!layoutSessionHeld) layoutSessionHeld = std::make_unique<LayoutSession>();
  return *layoutSessionHeld;
}

void BM_NearestPositionAtRandomPoints(benchmark::State& state) {
  LayoutSession& s = layoutSession();
  SingleColumnDocumentLayout& layout = s.window.layout();
  if (layout.componentCount() == 0) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  std::mt19937 random(7);
  std::uniform_real_distribution<double> x(0, layout.width());
  std::uniform_real_distribution<double> y(0, layout.height());
  for (auto _ : state) benchmark::DoNotOptimize(layout.getDocumentPositionNearestToOffset(QPointF(x(random), y(random))));
  state.counters["components"] = layout.componentCount();
}
BENCHMARK(BM_NearestPositionAtRandomPoints)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One wheel step: the bar moves 40, the pixels move, the 40-pixel strip is
// painted (the events it posts are run to the end).
template <class View>
void scrollStep(benchmark::State& state, View&, QScrollBar* bar) {
  bar->setValue(bar->maximum() / 3);
  QApplication::processEvents();
  int direction = 40;
  for (auto _ : state) {
    if (bar->value() + direction > bar->maximum() || bar->value() + direction < 0) direction = -direction;
    const auto start = std::chrono::steady_clock::now();
    bar->setValue(bar->value() + direction);
    QApplication::sendPostedEvents();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void BM_ScrollStepWithPaint(benchmark::State& state) {
  LayoutSession& s = layoutSession();
  if (s.window.layout().componentCount() == 0) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  const int passes = s.window.view().passes();
  scrollStep(state, s.window.view(), s.window.view().verticalScrollBar());
  state.counters["paints_per_step"] =
      static_cast<double>(s.window.view().passes() - passes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScrollStepWithPaint)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The strip's paint alone, into an image: what the step costs beyond Qt's
// own scrolling of the window's pixels.
void BM_PaintOfExposedStrip(benchmark::State& state) {
  LayoutSession& s = layoutSession();
  if (s.window.layout().componentCount() == 0) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  QImage strip(900, 40, QImage::Format_ARGB32_Premultiplied);
  const double top = s.window.layout().height() / 3;
  for (auto _ : state) {
    QPainter painter(&strip);
    painter.fillRect(strip.rect(), Qt::white);
    painter.translate(0, -top);
    s.window.layers().paint(painter, QRectF(0, top, 900, 40));
  }
}
BENCHMARK(BM_PaintOfExposedStrip)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PeerQTextEditScrollStepWithPaint(benchmark::State& state) {
  const QStringList lines = bench::novelLines();
  QTextEdit edit;
  edit.setPlainText(lines.join(QLatin1Char('\n')));
  edit.resize(900, 700);
  edit.show();
  QApplication::processEvents();
  scrollStep(state, edit, edit.verticalScrollBar());
}
BENCHMARK(BM_PeerQTextEditScrollStepWithPaint)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // As the shell runs it.
  tellwick::enableHierarchicalLogging(true);
  for (const char* name : {"editor", "infrastructure", "document", "reader"}) {
    tellwick::Logger::get(QString::fromLatin1(name)).setLevel(tellwick::Level::WARNING);
  }
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  layoutSessionHeld.reset();
  return 0;
}
