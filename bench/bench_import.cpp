// The import's readers on the shared manuscript: the Markdown reader on it
// as one file (43 chapters, 129 scenes; figure to reach: at most 30 ms
// median), and the Word reader on it as our own compile writes it as DOCX
// (43 chapters, about 1,550 paragraphs; at most 150 ms median), and the
// writing-studio reader on it as a zipped project (at most 250 ms). Beside each,
// pandoc reading the same file into its own document tree, when pandoc is
// installed.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "core/export/file_saver.h"
#include "features/import/data/parsers/docx_parser.h"
#include "features/import/data/parsers/markdown_parser.h"
#include "features/import/data/parsers/scrivener_parser.h"
#include "novel_manuscript.h"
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
