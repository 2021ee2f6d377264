// The touch controls over the shared manuscript in the 900 x 700 host
// window: one repaint of the Android lens (its source rectangle of the
// document's layers, magnified, clipped, with its shadow) into an image at
// device pixel ratio 1 and 3. The goal is under 2 ms. The nearest peer is a
// grab of the same window's viewport, what a lens without its own source
// rectangle would take each frame.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "brava_editor/infrastructure/magnifiers.h"
#include "brava_editor/views/document_host_window.h"
#include "novel_document.h"
#include "platform/log/logger.h"

namespace {

using namespace tellwick;
using namespace tellwick::editor;

struct TouchSession {
  TouchSession() : window(std::make_shared<MutableDocument>(bench::novelDocumentNodes())) {
    window.resize(900, 700);
    window.show();
    QApplication::processEvents();
    window.layout().layoutAll();
    QApplication::processEvents();
    window.scroller().jumpTo(window.layout().height() / 3);
    QApplication::processEvents();
  }
  DocumentHostWindow window;
};

std::unique_ptr<TouchSession> sessionHeld;
TouchSession& session() {
  if (!sessionHeld) sessionHeld = std::make_unique<TouchSession>();
  return *sessionHeld;
}

void BM_LensRepaint(benchmark::State& state) {
  TouchSession& s = session();
  if (s.window.layout().componentCount() == 0) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  const double dpr = static_cast<double>(state.range(0));
  const MagnifierSource source = documentMagnifierSource(s.window.view());
  AndroidMagnifyingGlass lens(QPointF(0, -54));
  const double margin = lens.shadow().extent();
  const QSizeF size(AndroidMagnifyingGlass::kSize.width() + 2 * margin, AndroidMagnifyingGlass::kSize.height() + 2 * margin);
  QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  const QRectF lensRect(QPointF(margin, margin), AndroidMagnifyingGlass::kSize);
  // Over a line in the middle of the viewport.
  const QPointF lensTopLeft(400, 300);
  for (auto _ : state) {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    lens.paint(painter, lensRect, lensTopLeft, source, dpr);
  }
  state.counters["dpr"] = dpr;
}
BENCHMARK(BM_LensRepaint)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PeerViewportGrab(benchmark::State& state) {
  TouchSession& s = session();
  for (auto _ : state) benchmark::DoNotOptimize(s.window.view().viewport()->grab());
}
BENCHMARK(BM_PeerViewportGrab)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tellwick::enableHierarchicalLogging(true);
  for (const char* name : {"editor", "infrastructure", "document", "reader"}) {
    tellwick::Logger::get(QString::fromLatin1(name)).setLevel(tellwick::Level::WARNING);
  }
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  sessionHeld.reset();
  return 0;
}
