// Speed of the typesetting core on the shared manuscript: the optimal line
// breaker on one paragraph of 5,000 words (the manuscript's words, measured
// in the basic 12-point face, on a 468-point line), and about thirty pages
// of justified text laid out and painted page by page through the spanning
// protocol. Beside each, the toolkit's own justified layout (QTextLayout,
// which the builder's rich text uses) on the same text.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextLayout>
#include <chrono>

#include "core/typesetting/knuth_plass.h"
#include "core/typesetting/pdf_knuth_plass_text.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_rich_text.h"
#include "novel_script.h"

namespace {

namespace pdf = tellwick::pdf;
namespace ts = tellwick::typesetting;

constexpr int kParagraphWords = 5000;
constexpr double kLineWidth = 468;
// Words of justified text that fill about thirty Letter pages at 12 points.
constexpr int kThirtyPagesOfWords = 25500;

// Gives the manuscript from the file named by the environment variable if it exists, and otherwise
// has python3 write it to a temporary directory. Any failure gives an empty string, which callers
// must handle.
QString novelText() {
  QString path = qEnvironmentVariable("TELLWICK_BENCH_NOVEL");
  // Deletes its directory when the function returns, so the text has to be read before then. It is
  // declared ahead of `file`, which is therefore closed first.
  QTemporaryDir dir;
  if (path.isEmpty() || !QFile::exists(path)) {
    const QString script = tellwick::bench::novelScript();
    if (script.isEmpty()) return {};
    path = dir.filePath(QStringLiteral("novel.md"));
    // QProcess::execute gives a negative value when python3 cannot start or crashes, so the one
    // test covers those and a failing script.
    if (QProcess::execute(QStringLiteral("python3"), {script, path}) != 0) return {};
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// The manuscript's paragraphs, without headings and emphasis marks.
const QStringList& novelParagraphs() {
  // The lambda runs once, on first use, and later calls share the list. Callers reach it before
  // their timed loops, which keeps loading out of the measurements.
  static const QStringList paragraphs = [] {
    QStringList out;
    for (const QString& line : novelText().split(QLatin1Char('\n'))) {
      if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
      // remove() edits in place, so it works on a copy of the const line.
      out << QString(line).remove(QLatin1Char('*'));
    }
    return out;
  }();
  return paragraphs;
}

QStringList novelWords(int count) {
  QStringList words;
  for (const QString& p : novelParagraphs()) {
    for (const QString& w : p.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      words << w;
      // Tested after the append, so `count` must be at least 1. A shorter manuscript gives fewer
      // words.
      if (words.size() == count) return words;
    }
  }
  return words;
}

// Builds box, glue, box and so on, with no glue before the first word, then two closing items: n
// words give 2n + 1 items, so 5,000 words give 10,001.
std::vector<ts::Item> measuredParagraph() {
  const pdf::PdfFont face = pdf::PdfFont::basic();
  const double space = face.stringMetrics(QStringLiteral(" ")).advanceWidth * 12;
  std::vector<ts::Item> items;
  const QStringList words = novelWords(kParagraphWords);
  for (int i = 0; i < words.size(); ++i) {
    if (i > 0) items.push_back(ts::Glue{space, space * 0.5, space * 0.33});
    items.push_back(ts::Box{face.stringMetrics(words[i]).advanceWidth * 12});
  }
  // The glue must come before the forced break: it fills the rest of the last line, which can then
  // end short.
  items.push_back(ts::kFinishingGlue);
  items.push_back(ts::kForcedBreak);
  return items;
}

void BM_KnuthPlassParagraph(benchmark::State& state) {
  const std::vector<ts::Item> items = measuredParagraph();
  // With no words only the two closing items are present.
  if (items.size() < 3) {
    state.SkipWithError("the shared manuscript was not found");
    return;
  }
  std::size_t lines = 0;
  for (auto _ : state) {
    const auto breaks = ts::computeBreakpoints(items, [](int) { return kLineWidth; });
    lines = breaks.size();
    benchmark::DoNotOptimize(lines);
  }
  // Integer division drops the odd item: 10,001 / 2 is 5,000.
  state.counters["words"] = double(items.size() / 2);
  state.counters["lines"] = double(lines);
}
BENCHMARK(BM_KnuthPlassParagraph)->Unit(benchmark::kMillisecond);

// The peer: QTextLayout breaking the same 5,000 words as one justified paragraph.
void BM_QTextLayoutParagraph(benchmark::State& state) {
  const QString text = novelWords(kParagraphWords).join(QLatin1Char(' '));
  const QFont font = pdf::PdfFont::basic().qfont(12);
  int lines = 0;
  for (auto _ : state) {
    // Built anew each round, so its time includes shaping the text, whereas the boxes above are
    // measured before their loop.
    QTextLayout layout(text, font, pdf::pdfMeasureDevice());
    QTextOption option(Qt::AlignJustify);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    // Each line needs its width before the next createLine(), which starts where this one ended.
    // An invalid line means the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(kLineWidth);
    layout.endLayout();
    lines = layout.lineCount();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = lines;
}
BENCHMARK(BM_QTextLayoutParagraph)->Unit(benchmark::kMillisecond);

QString thirtyPagesOfText() {
  QStringList paragraphs;
  int words = 0;
  for (const QString& p : novelParagraphs()) {
    paragraphs << p;
    // Counts spaces plus one, so three spaces make four words. The last paragraph is kept whole,
    // and the total may pass the target.
    words += int(p.count(QLatin1Char(' '))) + 1;
    if (words >= kThirtyPagesOfWords) break;
  }
  return paragraphs.join(QLatin1Char('\n'));
}

template <class Element>
void runPages(benchmark::State& state, Element make) {
  const QString text = thirtyPagesOfText();
  if (text.isEmpty()) {
    state.SkipWithError("the shared manuscript was not found");
    return;
  }
  int pages = 0;
  double seconds = 0;
  for (auto _ : state) {
    // Own clock for the per-page figure, covering building, layout and saving, but not the
    // document's destruction.
    const auto start = std::chrono::steady_clock::now();
    pdf::PdfDocument doc({QStringLiteral("Novel"), QStringLiteral("Author")});
    pdf::PdfMultiPage flow;
    flow.children.push_back(make(text));
    doc.addMultiPage(std::move(flow));
    auto bytes = doc.save();
    benchmark::DoNotOptimize(bytes);
    pages = int(doc.report().pages().size());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["pages"] = pages;
  // For example, 1.8 seconds over 3 rounds of 30 pages is 1800 / 30 / 3 = 20 ms a page.
  state.counters["ms_per_page"] = pages > 0 ? seconds * 1000 / pages / double(state.iterations()) : 0;
}

void BM_JustifiedPages(benchmark::State& state) {
  runPages(state, [](const QString& text) {
    return std::make_shared<ts::KnuthPlassRichText>(pdf::PdfTextSpan(text), pdf::PdfTextAlign::justify,
                                                    pdf::PdfTextOverflow::span);
  });
}
BENCHMARK(BM_JustifiedPages)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: the builder's rich text, justified by QTextLayout, on the same text.
void BM_QTextLayoutPages(benchmark::State& state) {
  runPages(state, [](const QString& text) {
    pdf::PdfRichTextOptions options;
    options.align = pdf::PdfTextAlign::justify;
    return std::make_shared<pdf::PdfText>(text, pdf::PdfTextStyle{}, options);
  });
}
BENCHMARK(BM_QTextLayoutPages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Must exist before the benchmarks run, since they use Qt fonts.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
