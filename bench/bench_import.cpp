// The import's Markdown reader on the shared manuscript, read as one file
// (43 chapters, 129 scenes; figure to reach: at most 30 ms median). Beside
// it, pandoc reading the same file into its own document tree, when pandoc
// is installed.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "features/import/data/parsers/markdown_parser.h"

namespace {

QString novelPath() { return qEnvironmentVariable("TELLWICK_BENCH_NOVEL", QStringLiteral("novel.md")); }

const QByteArray& novelBytes() {
  static const QByteArray bytes = [] {
    QFile file(novelPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  return bytes;
}

void BM_MarkdownImportManuscript(benchmark::State& state) {
  if (novelBytes().isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
    return;
  }
  const tellwick::importing::MarkdownParser parser;
  std::size_t chapters = 0, scenes = 0;
  for (auto _ : state) {
    const auto preview = parser.parse(novelBytes(), QStringLiteral("novel.md"));
    chapters = preview.chapters.size();
    scenes = 0;
    for (const auto& chapter : preview.chapters) scenes += chapter.children.size();
    benchmark::DoNotOptimize(preview);
  }
  state.counters["chapters"] = static_cast<double>(chapters);
  state.counters["scenes"] = static_cast<double>(scenes);
  state.counters["KB"] = novelBytes().size() / 1024.0;
}
BENCHMARK(BM_MarkdownImportManuscript)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The peer: pandoc's own reading of the same file (started as a process, so
// its start-up is part of the figure).
void BM_PeerPandocReadsMarkdown(benchmark::State& state) {
  const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
  if (pandoc.isEmpty() || novelBytes().isEmpty()) {
    state.SkipWithError(pandoc.isEmpty() ? "pandoc is not installed" : "no manuscript");
    return;
  }
  for (auto _ : state) {
    QProcess process;
    process.start(pandoc, {QStringLiteral("-f"), QStringLiteral("markdown"), QStringLiteral("-t"),
                           QStringLiteral("json"), novelPath()});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
      state.SkipWithError("pandoc failed");
      return;
    }
    benchmark::DoNotOptimize(process.readAllStandardOutput());
  }
}
BENCHMARK(BM_PeerPandocReadsMarkdown)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
