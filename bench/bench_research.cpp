// The research viewers to their first painted frame: a 10 MB and a 100 MB
// text file (the viewer shows the first 10 MB of the larger), beside
// QTextEdit's setPlainText of the same 10 MB painted once; and the large
// pictures: an 8,000 x 8,000 PNG, and a 12,000 x 12,000 one, read row by row
// and scaled down within the viewer's memory limit.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

#include "features/research/presentation/research_viewers.h"

namespace {

using namespace tellwick::research;

QTemporaryDir& folder() {
  static QTemporaryDir dir;
  return dir;
}

// Lines of prose-like text, `megabytes` long.
QString textFile(int megabytes) {
  const QString path = folder().filePath(QStringLiteral("text-%1.txt").arg(megabytes));
  if (!QFile::exists(path)) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QByteArray line = "The lamplighter walked the harbour road at dusk, counting the lanterns one by one.\n";
    const qint64 size = qint64(megabytes) * 1024 * 1024;
    for (qint64 written = 0; written < size; written += line.size()) file.write(line);
  }
  return path;
}

QString pngFile(int side) {
  const QString path = folder().filePath(QStringLiteral("image-%1.png").arg(side));
  if (!QFile::exists(path)) {
    QImage image(side, side, QImage::Format_Mono);
    image.fill(1);
    image.save(path, "PNG");
  }
  return path;
}

template <class Viewer>
void untilFinished(Viewer& viewer) {
  if (viewer.isFinished()) return;
  QEventLoop loop;
  QObject::connect(&viewer, &Viewer::finished, &loop, &QEventLoop::quit);
  loop.exec();
}

// To the first painted frame; the whole text goes in after it, in parts
// between events ("whole_ms": from the start until the last part is in).
void BM_TextViewer(benchmark::State& state) {
  const QString path = textFile(static_cast<int>(state.range(0)));
  double wholeMs = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<ResearchTextViewer> viewer(ResearchTextViewer::forFile(path));
    viewer->resize(900, 700);
    if (!viewer->isLoaded() && !viewer->isFinished()) {
      QEventLoop loop;
      QObject::connect(viewer.get(), &ResearchTextViewer::textShown, &loop, &QEventLoop::quit);
      QObject::connect(viewer.get(), &ResearchTextViewer::finished, &loop, &QEventLoop::quit);
      loop.exec();
    }
    benchmark::DoNotOptimize(viewer->grab());
    state.PauseTiming();
    untilFinished(*viewer);
    wholeMs += double(clock.nsecsElapsed()) / 1e6;
    state.ResumeTiming();
  }
  state.counters["whole_ms"] = wholeMs / double(state.iterations());
}
BENCHMARK(BM_TextViewer)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QTextEditSetPlainText10MB(benchmark::State& state) {
  QFile file(textFile(10));
  file.open(QIODevice::ReadOnly);
  const QString text = QString::fromUtf8(file.readAll());
  for (auto _ : state) {
    QTextEdit edit;
    edit.resize(900, 700);
    edit.setPlainText(text);
    benchmark::DoNotOptimize(edit.grab());
  }
}
BENCHMARK(BM_QTextEditSetPlainText10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImageViewer(benchmark::State& state) {
  const QString path = pngFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ResearchImageViewer viewer(path);
    viewer.resize(900, 700);
    untilFinished(viewer);
    benchmark::DoNotOptimize(viewer.grab());
    state.counters["shown"] = viewer.isLoaded() ? 1 : 0;
  }
}
BENCHMARK(BM_ImageViewer)->Arg(8000)->Arg(12000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
