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
#include "features/import/data/parsers/scrivener_parser.h"
#include "platform/zip/zip_writer.h"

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

// The manuscript as a zipped project: one RTF document per chapter ("# "
// headings), Unicode written as \uN escapes (figure to reach: 250 ms median).
QByteArray novelAsProject() {
  QStringList chapters;
  QString current;
  for (const QString& line : QString::fromUtf8(novelBytes()).split(u'\n')) {
    if (line.startsWith(QStringLiteral("# ")) && !current.isEmpty()) chapters << std::exchange(current, QString());
    QString escaped;
    for (const QChar c : line) {
      if (c == u'\\' || c == u'{' || c == u'}') {
        escaped += u'\\';
        escaped += c;
      } else if (c.unicode() >= 128) {
        escaped += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
      } else {
        escaped += c;
      }
    }
    current += escaped + QStringLiteral("\\par\n");
  }
  if (!current.isEmpty()) chapters << current;
  QString binder;
  tellwick::zip::ZipWriter writer;
  for (qsizetype i = 0; i < chapters.size(); ++i) {
    const QString uuid = QStringLiteral("CH-%1").arg(i);
    binder += QStringLiteral("<BinderItem UUID=\"%1\" Type=\"Text\"><Title>Chapter %2</Title></BinderItem>").arg(uuid).arg(i + 1);
    writer.addEntry(QStringLiteral("Novel.scriv/Files/Data/%1/content.rtf").arg(uuid),
                    (QStringLiteral("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0 Palatino;}\n\\f0 ") + chapters[i] + u'}').toUtf8());
  }
  writer.addEntry(QStringLiteral("Novel.scriv/Novel.scrivx"),
                  QStringLiteral("<?xml version=\"1.0\"?><ScrivenerProject Version=\"2.0\"><Binder><BinderItem "
                                 "Type=\"DraftFolder\"><Title>Draft</Title><Children>%1</Children></BinderItem></Binder>"
                                 "</ScrivenerProject>")
                      .arg(binder)
                      .toUtf8());
  auto archive = writer.finish();
  return archive.ok() ? *archive : QByteArray();
}

void BM_ScrivenerImportManuscript(benchmark::State& state) {
  if (novelBytes().isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
    return;
  }
  const QByteArray project = novelAsProject();
  std::size_t chapters = 0;
  int words = 0;
  for (auto _ : state) {
    auto preview = tellwick::importing::ScrivenerParser().parse(project, QStringLiteral("Novel.zip"));
    if (!preview.ok() || !preview->has_value()) {
      state.SkipWithError("the project could not be read");
      return;
    }
    chapters = (*preview)->chapters.size();
    words = (*preview)->totalWordCount();
    benchmark::DoNotOptimize(preview);
  }
  state.counters["chapters"] = static_cast<double>(chapters);
  state.counters["words"] = words;
  state.counters["KB"] = project.size() / 1024.0;
}
BENCHMARK(BM_ScrivenerImportManuscript)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
