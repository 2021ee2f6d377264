// The first steps of a compile on the shared ~100k-word manuscript: its 43
// chapters as stored documents (document JSON) turned into export blocks in
// the prose layout, and the whole block road of a prose PDF. Beside it, the same manuscript through pandoc to DOCX,
// when pandoc is installed, measured in the same run.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "features/documents/domain/document_entity.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/export/domain/serializers/document_to_blocks_serializer.h"
#include "features/export/domain/usecases/compile/compile_run.h"
#include "features/export/domain/usecases/compile/strip_annotation_spans.h"
#include "features/export/domain/usecases/export_manuscript_writers.h"
#include "features/documents/domain/manuscript_order.h"
#include "platform/json/json.h"
#include "novel_manuscript.h"

namespace {

using namespace tellwick;

using bench::Manuscript;
using bench::manuscript;

void BM_SerializeManuscript(benchmark::State& state) {
  Manuscript& m = manuscript();
  if (!m.error.isEmpty()) {
    state.SkipWithError(m.error.toStdString().c_str());
    return;
  }
  const exporting::DocumentToBlocksSerializer serializer(exporting::WritingLayoutType::prose, false);
  std::size_t blocks = 0;
  for (auto _ : state) {
    blocks = 0;
    for (const binder::DocumentEntity& doc : m.chapters) {
      auto result = serializer.serialize(doc.content);
      if (!result) {
        state.SkipWithError("a chapter could not be serialized");
        return;
      }
      blocks += result->size();
      benchmark::DoNotOptimize(result);
    }
  }
  state.counters["documents"] = static_cast<double>(m.chapters.size());
  state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_SerializeManuscript)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The block road of a prose PDF export: the 43 chapters (section type
// chapter) serialized, given their sections under the default rules, their
// tokens with two literal replacements and one pattern, and annotation
// removal: everything the worker does before the writer.
void BM_ProsePdfBlockRoad(benchmark::State& state) {
  Manuscript& m = manuscript();
  if (!m.error.isEmpty()) {
    state.SkipWithError(m.error.toStdString().c_str());
    return;
  }
  std::vector<binder::DocumentEntity> chapters = m.chapters;
  for (binder::DocumentEntity& doc : chapters) doc.metadata = Json{{"sectionType", "chapter"}};
  exporting::CompileTokenContext tokens;
  tokens.projectTitle = tokens.title = "The Tide";
  tokens.timestamp = QDateTime::currentDateTime();
  tokens.replacements = {{"Mr.", "Mister", false}, {"--", "\u2014", false}, {"\\b(\\d+)%", "$1 percent", true}};
  const exporting::DocumentToBlocksSerializer serializer(exporting::WritingLayoutType::prose, false);
  std::size_t blocks = 0;
  for (auto _ : state) {
    auto serialized = exporting::serializeWithSectionBoundaries(chapters, {}, serializer);
    if (!serialized) {
      state.SkipWithError("a chapter could not be serialized");
      return;
    }
    auto resolved = exporting::CompileTokenResolver().resolveBlocks(serialized->blocks, tokens);
    auto stripped = exporting::stripAnnotationSpans(resolved);
    blocks = stripped.size();
    benchmark::DoNotOptimize(stripped);
  }
  state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_ProsePdfBlockRoad)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One export from the loaded documents to the saved file in a temporary
// documents folder, through the export run, for every format.
void BM_CompileToFile(benchmark::State& state) {
  Manuscript& m = manuscript();
  if (!m.error.isEmpty()) {
    state.SkipWithError(m.error.toStdString().c_str());
    return;
  }
  const auto format = static_cast<exporting::ExportFormat>(state.range(0));
  const exporting::CompileJob job = bench::manuscriptCompileJob(m, format);
  exporting::TextManuscriptWriters writers = bench::manuscriptWriters();
  QTemporaryDir folder;
  exporting::IOFileSaver saver(folder.path());
  qint64 bytes = 0;
  int pages = 0;
  double compileMs = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    const exporting::CompileOutcome outcome = exporting::runCompile(job, writers, saver, [](const QString&, double) {});
    compileMs += double(clock.nsecsElapsed()) / 1e6;
    if (!outcome.saved || !outcome.saved->success) {
      state.SkipWithError(outcome.error.value_or(QStringLiteral("not saved")).toStdString().c_str());
      return;
    }
    state.PauseTiming();
    QFile file(*outcome.saved->filePath);
    bytes = file.size();
    if (format == exporting::ExportFormat::pdf && file.open(QIODevice::ReadOnly)) {
      // Page objects, not the page tree ("/Type /Pages").
      static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
      pages = int(QString::fromLatin1(file.readAll()).count(page));
      file.close();
    }
    // compare_compile.sh converts our DOCX when pandoc's is missing.
    const QString keep = qEnvironmentVariable("TELLWICK_BENCH_KEEP_DIR");
    if (!keep.isEmpty()) {
      const QString kept = QDir(keep).filePath("ours." + QFileInfo(file.fileName()).suffix());
      QFile::remove(kept);
      file.copy(kept);
    }
    file.remove();
    state.ResumeTiming();
  }
  qint64 words = 0;
  for (const binder::DocumentEntity& doc : m.chapters) {
    words += editor::DocumentSerializer::toMarkdown(doc.content, true).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts).size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["words"] = static_cast<double>(words);
  if (pages > 0 && state.iterations() > 0) {
    state.counters["pages"] = pages;
    state.counters["ms_per_page"] = compileMs / double(state.iterations()) / pages;
  }
}
BENCHMARK(BM_CompileToFile)
    ->ArgName("format")
    ->Arg(static_cast<int>(exporting::ExportFormat::fountain))
    ->Arg(static_cast<int>(exporting::ExportFormat::fdx))
    ->Arg(static_cast<int>(exporting::ExportFormat::rtf))
    ->Arg(static_cast<int>(exporting::ExportFormat::markdown))
    ->Arg(static_cast<int>(exporting::ExportFormat::plainText))
    ->Arg(static_cast<int>(exporting::ExportFormat::docx))
    ->Arg(static_cast<int>(exporting::ExportFormat::epub))
    ->Arg(static_cast<int>(exporting::ExportFormat::pdf))
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The peer: pandoc writing the whole manuscript as DOCX.
void BM_PeerPandocDocx(benchmark::State& state) {
  Manuscript& m = manuscript();
  const QString pandoc = QStandardPaths::findExecutable("pandoc");
  if (!m.error.isEmpty() || pandoc.isEmpty()) {
    state.SkipWithError(pandoc.isEmpty() ? "pandoc is not installed" : m.error.toStdString().c_str());
    return;
  }
  const QString out = m.dir.filePath("novel.docx");
  for (auto _ : state) {
    QProcess process;
    process.start(pandoc, {m.markdownPath, "-o", out});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
      state.SkipWithError("pandoc failed");
      return;
    }
  }
}
BENCHMARK(BM_PeerPandocDocx)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);  // the PDF writer shapes text with Qt Gui
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
