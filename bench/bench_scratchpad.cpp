// The scratchpad's keystroke in a 100 KB and a 1 MB scratchpad: one typed
// letter inside a block (the highlighter re-colours the changed line until
// the states settle), the suggestions at the caret and the comparison with
// the list shown; and a pasted line of 100,000 blanks after "Note:", parsed
// as Automate reads it and highlighted.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>

#include "features/scratchpad/domain/scratchpad_autocomplete_service.h"
#include "features/scratchpad/domain/scratchpad_import_parser.h"
#include "features/scratchpad/presentation/widgets/scratchpad_highlighter.h"
#include "median_reporter.h"

namespace {

using namespace tellwick;
using namespace tellwick::scratchpad;

// An odd count makes the median a single measured run, here the fifth of nine, instead of the mean
// of two.
constexpr int kRepetitions = 9;

// Adds whole blocks until the text holds at least the size asked for, so it overshoots by less
// than one block and never ends inside one. The size counts UTF-16 units, which equal bytes here
// because the block is plain ASCII.
QString notesOfSize(int bytes) {
  const QString block = QStringLiteral(
      "Character: Elena Vasquez\nRetired detective, mid-50s, who keeps a ledger of every lie she was told\n"
      "Tags: protagonist, detective\nRole: lead\n\nLocation: Harborview Cottage\nA weathered cottage on the cliffs\n"
      "Region: Cliffside District\n\nA loose thought about the tide tables and the lighthouse keeper's log.\n\n"
      "Scene: The Discovery\nElena finds a locked box washed\nashore during a morning walk.\n\n");
  QString text;
  while (text.size() < bytes) text += block;
  return text;
}

// Building the text, colouring it and finding the caret's place happen before the loop, so the
// timing covers the edit, the suggestions and the comparison.
void keystroke(benchmark::State& state, int bytes) {
  QTextDocument document;
  document.setPlainText(notesOfSize(bytes));
  ScratchpadHighlighter highlighter(&document, false, QColor(0x33, 0x55, 0x99));
  // The clock is pinned to one moment, so a suggestion that reads the time gets the same answer in
  // each run.
  const ScratchpadAutocompleteService service([] { return DateTime::local(2025, 3, 7, 9, 5); });
  // The middle of the text, at the end of a block's body line.
  QTextBlock line = document.findBlock(document.characterCount() / 2);
  while (line.isValid() && !line.text().startsWith(QLatin1String("Retired"))) line = line.next();
  // A block's length counts its closing separator, hence the minus one: a line of 10 letters at
  // position 100 has length 11 and ends at 110.
  const int at = line.position() + int(line.length()) - 1;
  std::vector<ScratchpadAutocompleteSuggestion> shown;
  const QStringList tags = {"detective", "protagonist", "villain", "mentor"};
  bool typed = false;
  for (auto _ : state) {
    QTextCursor cursor(&document);
    cursor.setPosition(at);
    // Insertions and deletions take turns, so the text stays within one character of its starting
    // length however many iterations run.
    if (typed) {
      cursor.deletePreviousChar();
    } else {
      cursor.insertText(QStringLiteral("s"));
    }
    typed = !typed;
    const int caret = cursor.position();
    // The whole document is copied out as plain text for each keystroke, so this part of the cost
    // grows with the scratchpad.
    auto next = service.suggest(caret, tags, document.toPlainText());
    // The result of the comparison is handed to the library, as it is otherwise unused and the
    // compiler could drop the work.
    benchmark::DoNotOptimize(next == shown);
    shown = std::move(next);
  }
}

void BM_ScratchpadKeystroke100K(benchmark::State& state) { keystroke(state, 100 * 1024); }
BENCHMARK(BM_ScratchpadKeystroke100K)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_ScratchpadKeystroke1M(benchmark::State& state) { keystroke(state, 1024 * 1024); }
BENCHMARK(BM_ScratchpadKeystroke1M)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_ScratchpadPastedBlanks(benchmark::State& state) {
  const QString pasted = QStringLiteral("Note:") + QString(100000, u' ');
  const ScratchpadImportParser parser;
  for (auto _ : state) {
    // A new document and highlighter each time, with the highlighter attached before the text
    // arrives, so the colouring of the long line falls inside the timing.
    QTextDocument document;
    ScratchpadHighlighter highlighter(&document, false, QColor(0x33, 0x55, 0x99));
    document.setPlainText(pasted);
    benchmark::DoNotOptimize(parser.parse(pasted).blocks.size());
  }
}
BENCHMARK(BM_ScratchpadPastedBlanks)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  tellwick::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-28s %10s %10s\n", "scratchpad", "median", "goal");
  const struct {
    const char* name;
    double goalMs;
  } rows[] = {{"BM_ScratchpadKeystroke100K", 2}, {"BM_ScratchpadKeystroke1M", 16}, {"BM_ScratchpadPastedBlanks", 5}};
  // The factor 1e3 brings the reporter's value to the printed unit: 0.0015 appears as 1.50ms.
  for (const auto& row : rows) std::printf("%-28s %8.2fms %8.0fms\n", row.name, reporter.median(row.name) * 1e3, row.goalMs);
  benchmark::Shutdown();
  return 0;
}
