// Opening stored documents: the shared manuscript's Markdown to document JSON,
// that JSON into the editor's document, and two inline stress cases (one
// 100 KB paragraph of 10,000 inline markers; one paragraph of 10,000 "**").
// QTextDocument::setMarkdown of the same text is the peer.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>

#include "features/documents/domain/usecases/document_serialization.h"

namespace {

using tellwick::editor::DocumentSerializer;

const QString& novelText() {
  static const QString text = [] {
    QFile file(qEnvironmentVariable("TELLWICK_BENCH_NOVEL", QStringLiteral("novel.md")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }();
  return text;
}

const std::string& novelJson() {
  static const std::string json = DocumentSerializer::fromMarkdown(novelText());
  return json;
}

const QString& markerParagraph() {
  static const QString text = [] {
    const QString pieces[] = {QStringLiteral("word *it* "), QStringLiteral("wo **bo** "), QStringLiteral("word `c` "),
                              QStringLiteral("w ~~st~~ "), QStringLiteral("a [l](u) ")};
    QString out;
    for (int i = 0; i < 10000; ++i) out += pieces[i % 5];
    return out;
  }();
  return text;
}

const QString& starParagraph() {
  static const QString text = QStringLiteral("** ").repeated(10000);
  return text;
}

bool needNovel(benchmark::State& state) {
  if (!novelText().isEmpty()) return true;
  state.SkipWithError("no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
  return false;
}

void BM_FromMarkdownManuscript(benchmark::State& state) {
  if (!needNovel(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(DocumentSerializer::fromMarkdown(novelText()));
  state.counters["KB"] = novelText().size() / 1024.0;
}
BENCHMARK(BM_FromMarkdownManuscript)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FromJsonFlexibleManuscript(benchmark::State& state) {
  if (!needNovel(state)) return;
  int nodes = 0;
  for (auto _ : state) {
    auto doc = DocumentSerializer::fromJsonFlexible(novelJson());
    nodes = doc.ok() ? doc.value()->nodeCount() : -1;
  }
  state.counters["nodes"] = nodes;
}
BENCHMARK(BM_FromJsonFlexibleManuscript)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same read through one JSON tree of the whole manuscript, the way the
// read above went before it took one node at a time.
void BM_FromJsonWholeTreeManuscript(benchmark::State& state) {
  if (!needNovel(state)) return;
  int nodes = 0;
  for (auto _ : state) {
    auto doc = DocumentSerializer::fromJsonWholeTree(novelJson());
    nodes = doc.ok() ? doc.value()->nodeCount() : -1;
  }
  state.counters["nodes"] = nodes;
}
BENCHMARK(BM_FromJsonWholeTreeManuscript)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FromMarkdown10000InlineMarkers(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DocumentSerializer::fromMarkdown(markerParagraph()));
  state.counters["KB"] = markerParagraph().size() / 1024.0;
}
BENCHMARK(BM_FromMarkdown10000InlineMarkers)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FromMarkdown10000DoubleStars(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DocumentSerializer::fromMarkdown(starParagraph()));
}
BENCHMARK(BM_FromMarkdown10000DoubleStars)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The peer: Qt's own Markdown reader building its text document.
void peerSetMarkdown(benchmark::State& state, const QString& text) {
  for (auto _ : state) {
    QTextDocument doc;
    doc.setMarkdown(text);
    benchmark::DoNotOptimize(doc.blockCount());
  }
}
void BM_PeerQTextDocumentSetMarkdownManuscript(benchmark::State& state) {
  if (needNovel(state)) peerSetMarkdown(state, novelText());
}
BENCHMARK(BM_PeerQTextDocumentSetMarkdownManuscript)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
void BM_PeerQTextDocumentSetMarkdown10000InlineMarkers(benchmark::State& state) {
  peerSetMarkdown(state, markerParagraph());
}
// About 20 s a run (Qt's reader is quadratic here), so it runs once.
BENCHMARK(BM_PeerQTextDocumentSetMarkdown10000InlineMarkers)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_PeerQTextDocumentSetMarkdown10000DoubleStars(benchmark::State& state) {
  peerSetMarkdown(state, starParagraph());
}
BENCHMARK(BM_PeerQTextDocumentSetMarkdown10000DoubleStars)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
