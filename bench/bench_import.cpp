// The import's readers on the shared manuscript: the Markdown reader on it
// as one file (43 chapters, 129 scenes; figure to reach: at most 30 ms
// median), and the Word reader on it as our own compile writes it as DOCX
// (43 chapters, about 1,550 paragraphs; at most 150 ms median). Beside each,
// pandoc reading the same file into its own document tree, when pandoc is
// installed. Then the screenplay readers on a 120-page script of about 3,000
// paragraphs that our own writers wrote (figure to reach: at most 60 ms
// median each).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "core/export/file_saver.h"
#include "features/export/domain/usecases/export_fdx.h"
#include "features/export/domain/usecases/export_fountain.h"
#include "features/import/data/parsers/docx_parser.h"
#include "features/import/data/parsers/fdx_parser.h"
#include "features/import/data/parsers/fountain_parser.h"
#include "features/import/data/parsers/markdown_parser.h"
#include "novel_manuscript.h"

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
void peerPandocReads(benchmark::State& state, const char* format, const QString& path, bool haveFile) {
  const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
  if (pandoc.isEmpty() || !haveFile) {
    state.SkipWithError(pandoc.isEmpty() ? "pandoc is not installed" : "no manuscript");
    return;
  }
  for (auto _ : state) {
    QProcess process;
    process.start(pandoc, {QStringLiteral("-f"), QString::fromLatin1(format), QStringLiteral("-t"),
                           QStringLiteral("json"), path});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
      state.SkipWithError("pandoc failed");
      return;
    }
    benchmark::DoNotOptimize(process.readAllStandardOutput());
  }
}

void BM_PeerPandocReadsMarkdown(benchmark::State& state) {
  peerPandocReads(state, "markdown", novelPath(), !novelBytes().isEmpty());
}
BENCHMARK(BM_PeerPandocReadsMarkdown)->Unit(benchmark::kMillisecond)->Iterations(3);

// The manuscript through the compile's road as our DOCX writer saves it.
struct NovelDocx {
  QString path;
  QByteArray bytes;
  QString error;

  NovelDocx() {
    tellwick::bench::Manuscript& m = tellwick::bench::manuscript();
    if (!m.error.isEmpty()) {
      error = m.error;
      return;
    }
    auto job = tellwick::bench::manuscriptCompileJob(m, tellwick::exporting::ExportFormat::docx);
    // Chapters, so that each document's title is written as a level-1 heading.
    for (auto& doc : job.documents) doc.metadata = tellwick::Json{{"sectionType", "chapter"}};
    auto writers = tellwick::bench::manuscriptWriters();
    tellwick::exporting::IOFileSaver saver(m.dir.path());
    const auto outcome = tellwick::exporting::runCompile(job, writers, saver, [](const QString&, double) {});
    if (!outcome.saved || !outcome.saved->success || !outcome.saved->filePath) {
      error = outcome.error.value_or(QStringLiteral("the DOCX compile saved nothing"));
      return;
    }
    path = *outcome.saved->filePath;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    if (bytes.isEmpty()) error = QStringLiteral("the compiled DOCX could not be read");
  }
};

const NovelDocx& novelDocx() {
  static const NovelDocx docx;
  return docx;
}

void BM_DocxImportManuscript(benchmark::State& state) {
  const NovelDocx& docx = novelDocx();
  if (!docx.error.isEmpty()) {
    state.SkipWithError(docx.error.toStdString().c_str());
    return;
  }
  std::size_t chapters = 0;
  int words = 0;
  for (auto _ : state) {
    auto preview = tellwick::importing::DocxParser().parse(docx.bytes, QStringLiteral("novel.docx"));
    if (!preview.ok() || !preview->has_value()) {
      state.SkipWithError("the reader refused the manuscript");
      return;
    }
    chapters = (*preview)->chapters.size();
    words = (*preview)->totalWordCount();
    benchmark::DoNotOptimize(preview);
  }
  state.counters["chapters"] = static_cast<double>(chapters);
  state.counters["words"] = words;
  state.counters["KB"] = docx.bytes.size() / 1024.0;
}
BENCHMARK(BM_DocxImportManuscript)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PeerPandocReadsDocx(benchmark::State& state) {
  peerPandocReads(state, "docx", novelDocx().path, novelDocx().error.isEmpty());
}
BENCHMARK(BM_PeerPandocReadsDocx)->Unit(benchmark::kMillisecond)->Iterations(3);

// The script: its own lines in turn, a scene every 20 or so paragraphs, some
// words bold or italic, a dual exchange every fourth scene.
std::vector<tellwick::exporting::ExportBlock> scriptBlocks() {
  using tellwick::exporting::ExportBlock;
  using tellwick::exporting::InlineSpan;
  using tellwick::exporting::InlineStyle;
  using T = tellwick::exporting::ExportBlockType;
  const char* places[] = {"LIGHTHOUSE", "HARBOR OFFICE", "FERRY DECK", "MARKET", "CHAPEL"};
  const char* names[] = {"ANA", "BOB", "MARA", "DR. VOSS"};
  const char* lines[] = {"The tide is turning and nobody has checked the ropes.",
                         "I told you the engine would not start in this cold.",
                         "We wait until the lamp goes out, then we move.",
                         "Nobody leaves this room before the ferry docks."};
  std::vector<ExportBlock> blocks;
  int scene = 0;
  while (blocks.size() < 3000) {
    const int s = scene++;
    blocks.emplace_back(T::sceneHeading, QStringLiteral("%1. %2 - %3")
                                             .arg(s % 3 == 0 ? QStringLiteral("EXT") : QStringLiteral("INT"))
                                             .arg(QLatin1String(places[s % 5]))
                                             .arg(s % 2 == 0 ? QStringLiteral("DAY") : QStringLiteral("NIGHT")));
    blocks.emplace_back(T::action, QStringLiteral("Wind pulls at the shutters. A door slams somewhere below; the "
                                                  "gulls go quiet all at once."),
                        tellwick::Json::object(), std::nullopt,
                        std::vector<InlineSpan>{InlineSpan(0, 4, InlineStyle::bold)});
    for (int k = 0; k < 7; ++k) {
      const QString name = QLatin1String(names[(s + k) % 4]);
      if (s % 4 == 3 && k == 3) blocks.emplace_back(T::dualDialogueStart, QString());
      blocks.emplace_back(T::characterName, name);
      if (k % 3 == 1) blocks.emplace_back(T::parenthetical, QStringLiteral("quietly"));
      blocks.emplace_back(T::dialogue, QLatin1String(lines[(s + k) % 4]), tellwick::Json::object(), std::nullopt,
                          std::vector<InlineSpan>{InlineSpan(4, 8, InlineStyle::italic)});
      if (s % 4 == 3 && k == 3) blocks.emplace_back(T::dualDialogueEnd, QString());
    }
    blocks.emplace_back(T::action, QStringLiteral("They listen. Nothing moves on the water."));
    blocks.emplace_back(T::transition, QStringLiteral("CUT TO:"));
  }
  return blocks;
}

const std::vector<tellwick::exporting::ExportBlock>& script() {
  static const auto blocks = scriptBlocks();
  return blocks;
}

// One reader on the script as one of our writers wrote it.
template <typename Reader>
void readScript(benchmark::State& state, const QByteArray& bytes, const QString& fileName) {
  if (bytes.isEmpty()) {
    state.SkipWithError("the writer failed");
    return;
  }
  const Reader reader;
  std::size_t scenes = 0;
  QElapsedTimer clock;
  clock.start();
  for (auto _ : state) {
    const auto preview = reader.parse(bytes, fileName);
    scenes = preview.chapters.size();
    benchmark::DoNotOptimize(preview);
  }
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  const double paragraphs = static_cast<double>(script().size());
  state.counters["paragraphs"] = paragraphs;
  state.counters["scenes"] = static_cast<double>(scenes);
  state.counters["KB"] = bytes.size() / 1024.0;
  state.counters["paragraphs_per_ms"] = ms > 0 ? paragraphs * static_cast<double>(state.iterations()) / ms : 0.0;
}

void BM_FountainImportScript(benchmark::State& state) {
  static const QByteArray bytes =
      tellwick::exporting::ExportFountain()
          .exportFromBlocks(script(), QStringLiteral("The Harbor"), QStringLiteral("Ana Ruiz"))
          .toUtf8();
  readScript<tellwick::importing::FountainParser>(state, bytes, QStringLiteral("harbor.fountain"));
}
BENCHMARK(BM_FountainImportScript)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FdxImportScript(benchmark::State& state) {
  static const QByteArray bytes = [] {
    tellwick::exporting::TitlePageData page;
    page.title = QStringLiteral("The Harbor");
    page.authors = QStringLiteral("Ana Ruiz");
    const auto written = tellwick::exporting::ExportFdx().generate(script(), true, page);
    return written.ok() ? written->toUtf8() : QByteArray();
  }();
  readScript<tellwick::importing::FdxParser>(state, bytes, QStringLiteral("harbor.fdx"));
}
BENCHMARK(BM_FdxImportScript)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
