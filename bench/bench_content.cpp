// Comparing document versions line by line: two files of 2,000 lines with
// scattered edits (the quadratic table), and the shared manuscript's words
// against a copy with one word in a hundred changed (the walk over shared
// words). GNU diff on the same lines, started as a process, is the peer.
// Then "Toggle heading outlines" over the manuscript kept as 43 chapter
// documents: every outline read from its stored content, laid out in a fresh
// binder list, and the lines in its view painted.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "brava_editor/core/document.h"
#include "features/binder/domain/services/diff_engine.h"
#include "core/theme/app_theme.h"
#include "features/binder/presentation/binder_heading_rows.h"
#include "features/binder/presentation/binder_tree_list.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "novel_document.h"

namespace {

using tellwick::binder::DiffEngine;

// The two inputs of one comparison, one list entry per line or per word. The engine benchmarks and
// the GNU diff ones take the same object, so both compare exactly the same text. An empty oldLines
// is the sign that the input could not be loaded.
struct DiffSides {
  QStringList oldLines;
  QStringList newLines;
};

// One line in twenty changed, one in fifty removed, one in fifty added.
const DiffSides& scatteredLines() {
  // Built on the first call and kept, so the engine, the peer and every repetition share one pair
  // of lists. The callers fetch it before their timed loops start.
  static const DiffSides sides = [] {
    // The fixed seed makes the edits the same in every run, so timings of different runs can be
    // compared.
    QRandomGenerator random(7);
    DiffSides s;
    for (int i = 0; i < 2000; ++i) {
      s.oldLines << QStringLiteral("Line %1 of the chapter, with words %2.").arg(i).arg(random.bounded(1000));
    }
    for (int i = 0; i < 2000; ++i) {
      // One roll settles the fate of a line: 0 and 1 drop it, 2 to 6 edit it, 7 to 97 keep it, 98
      // and 99 keep it and add a new line after it. An added line therefore follows an unchanged
      // one.
      const int roll = static_cast<int>(random.bounded(100));
      if (roll < 2) continue;
      if (roll < 7) {
        s.newLines << s.oldLines[i] + QStringLiteral(" Edited.");
      } else {
        s.newLines << s.oldLines[i];
      }
      // The cap covers only added lines. Kept and edited ones may still push the new side past
      // 2,000, and the loop below trims those from the end, so the quadratic table has at most
      // 2,000 entries on either side.
      if (roll >= 98 && s.newLines.size() < 2000) s.newLines << QStringLiteral("A new line after %1.").arg(i);
    }
    while (s.newLines.size() > 2000) s.newLines.removeLast();
    return s;
  }();
  return sides;
}

const DiffSides& manuscriptWords() {
  // A failed open is kept too: the sides then stay empty for the rest of the process, and each
  // benchmark on them is skipped.
  static const DiffSides sides = [] {
    DiffSides s;
    QFile file(qEnvironmentVariable("TELLWICK_BENCH_NOVEL", QStringLiteral("novel.md")));
    if (!file.open(QIODevice::ReadOnly)) return s;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    s.oldLines = QString::fromUtf8(file.readAll()).split(blanks, Qt::SkipEmptyParts);
    s.newLines = s.oldLines;
    // Replaces words 50, 150, 250 and so on, so 1,000 words get ten changes. The index in the text
    // makes every replacement different from the others.
    for (qsizetype i = 50; i < s.newLines.size(); i += 100) s.newLines[i] = QStringLiteral("changed%1").arg(i);
    return s;
  }();
  return sides;
}

bool haveSides(benchmark::State& state, const DiffSides& sides) {
  // scatteredLines fills its lists without outside input, so only the manuscript can fail here. A
  // file holding nothing but blanks fails like an absent one.
  if (!sides.oldLines.isEmpty()) return true;
  // SkipWithError only marks the run; it does not leave the function. Callers have to return on
  // false.
  state.SkipWithError("the manuscript is missing: set TELLWICK_BENCH_NOVEL");
  return false;
}

void runEngine(benchmark::State& state, const DiffSides& sides) {
  if (!haveSides(state, sides)) return;
  for (auto _ : state) {
    const auto hunks = DiffEngine::compute(sides.oldLines, sides.newLines);
    // Using the size keeps the compiler from dropping a comparison whose result nobody reads.
    benchmark::DoNotOptimize(hunks.size());
  }
  state.counters["lines"] = static_cast<double>(sides.oldLines.size());
}

void BM_Diff2000LinesScatteredEdits(benchmark::State& state) { runEngine(state, scatteredLines()); }
BENCHMARK(BM_Diff2000LinesScatteredEdits)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DiffManuscriptWordsOneInAHundredChanged(benchmark::State& state) { runEngine(state, manuscriptWords()); }
BENCHMARK(BM_DiffManuscriptWordsOneInAHundredChanged)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The peer: GNU diff over the same lines written to two files.
void runGnuDiff(benchmark::State& state, const DiffSides& sides, const QStringList& options) {
  if (!haveSides(state, sides)) return;
  // Removed with its files when the function returns, so it has to outlive the loop that starts
  // diff on them.
  QTemporaryDir dir;
  auto write = [&](const QString& name, const QStringList& lines) {
    QFile file(dir.filePath(name));
    // The join puts breaks between lines only; the extra one ends the last line, which diff would
    // otherwise treat as unterminated. The QFile closes as the lambda returns, so the text is
    // flushed before diff reads it.
    if (file.open(QIODevice::WriteOnly)) file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return file.fileName();
  };
  const QString oldFile = write(QStringLiteral("old"), sides.oldLines);
  const QString newFile = write(QStringLiteral("new"), sides.newLines);
  for (auto _ : state) {
    // A new process each pass: the figure includes starting diff, reading both files and printing
    // the result, none of which the engine pays for.
    QProcess diff;
    diff.start(QStringLiteral("diff"), options + QStringList{oldFile, newFile});
    // False after 60 seconds or when diff could not be started. The exit code is not a usable test
    // of failure by itself, as diff ends with 1 whenever the files differ.
    if (!diff.waitForFinished(60000)) {
      state.SkipWithError("diff did not finish");
      return;
    }
    benchmark::DoNotOptimize(diff.readAllStandardOutput().size());
  }
}

void BM_PeerGnuDiff2000LinesScatteredEdits(benchmark::State& state) {
  runGnuDiff(state, scatteredLines(), {QStringLiteral("--minimal")});
}
BENCHMARK(BM_PeerGnuDiff2000LinesScatteredEdits)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_PeerGnuDiffManuscriptWords(benchmark::State& state) { runGnuDiff(state, manuscriptWords(), {}); }
BENCHMARK(BM_PeerGnuDiffManuscriptWords)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The manuscript split at its "# " lines into one stored document per chapter.
const std::vector<tellwick::binder::DocumentEntity>& chapterDocuments() {
  static const std::vector<tellwick::binder::DocumentEntity> documents = [] {
    std::vector<tellwick::binder::DocumentEntity> out;
    QStringList chapter;
    // Turns the collected lines into one document and empties the collection. Ids and order come
    // from the count before the push, so the first is "c0", "Chapter 1", sort order 0. With
    // nothing collected it does nothing, so a heading on the first line makes no empty document.
    auto flush = [&] {
      if (chapter.isEmpty()) return;
      tellwick::binder::DocumentEntity item;
      item.id = "c" + std::to_string(out.size());
      item.content = tellwick::editor::DocumentSerializer::toJson(
          tellwick::editor::MutableDocument(tellwick::bench::readNovel(chapter)));
      item.title = "Chapter " + std::to_string(out.size() + 1);
      item.sortOrder = static_cast<std::int64_t>(out.size());
      item.updatedAt = tellwick::DateTime::utc(2024, 1, 1);
      out.push_back(std::move(item));
      chapter.clear();
    };
    for (const QString& line : tellwick::bench::novelLines()) {
      // The flush comes before the append, so a heading opens its own chapter. "## " does not
      // match, and lines ahead of the first heading form a document of their own.
      if (line.startsWith(QLatin1String("# "))) flush();
      chapter << line;
    }
    // No heading follows the last chapter, so it is closed here.
    flush();
    return out;
  }();
  return documents;
}

void BM_ToggleHeadingOutlines43Chapters(benchmark::State& state) {
  const auto& documents = chapterDocuments();
  if (documents.size() < 2) {
    state.SkipWithError("the manuscript is missing: set TELLWICK_BENCH_NOVEL");
    return;
  }
  // Built once outside the loop: the time covers reading the outlines, the layout and the
  // painting, but not the building of the tree.
  const auto tree = tellwick::binder::buildDocumentTree(std::make_shared<tellwick::binder::DocumentList>(documents));
  const tellwick::ThemeData theme = tellwick::AppTheme::lightTheme();
  QImage canvas(280, 720, QImage::Format_ARGB32_Premultiplied);
  std::size_t lines = 0;
  for (auto _ : state) {
    // A new set each pass, so toggleAll starts from the same state every time.
    tellwick::binder::HeadingOutlineSet outlines;
    outlines.toggleAll(documents);
    tellwick::binder::BinderTreeList list(theme, {});  // a fresh list: nothing cached yet
    list.resize(canvas.size());
    list.show();
    list.setContent({tree, std::nullopt, std::nullopt, {}, outlines.openIds(), false});
    list.viewport()->render(&canvas);
    // Read inside the loop because the list is destroyed at the end of each pass; the last value
    // goes into the counter.
    lines = list.lines().size();
    benchmark::DoNotOptimize(canvas.constBits());
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["documents"] = static_cast<double>(documents.size());
}
BENCHMARK(BM_ToggleHeadingOutlines43Chapters)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Has to be set before QApplication is constructed, which is when Qt picks its platform plugin.
  // With "offscreen" the widgets need no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
