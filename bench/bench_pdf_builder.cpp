// Speed of the PDF builder on the shared manuscript: every paragraph as one
// justified 12-point flow on Letter pages with 1-inch margins, a running
// head and a page number on every page, laid out and saved. Beside it the
// floor: the same text drawn straight with QTextLayout on QPdfWriter.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextLayout>
#include <chrono>

#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_layout_elements.h"
#include "platform/pdf/pdf_rich_text.h"
#include "novel_script.h"

namespace {

using namespace tellwick::pdf;

// The manuscript's paragraphs, written by the shared script once per run.
const QStringList& novelParagraphs() {
  // The lambda runs on the first call only. A failure is kept as well: with no script, a failing
  // python3 or an unreadable file the list stays empty for the whole run, and runTimed then skips
  // both benchmarks.
  static const QStringList paragraphs = [] {
    QStringList out;
    const QString script = tellwick::bench::novelScript();
    if (script.isEmpty()) return out;
    QTemporaryDir dir;
    const QString novel = dir.filePath(QStringLiteral("novel.md"));
    if (QProcess::execute(QStringLiteral("python3"), {script, novel}) != 0) return out;
    // Declared after the temporary directory, so the file is closed before the directory is
    // deleted on return.
    QFile file(novel);
    if (!file.open(QIODevice::ReadOnly)) return out;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
      // Each line left after dropping blanks and headings counts as one paragraph, so a paragraph
      // must not be wrapped over several lines.
      if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
      out << QString(line).remove(QLatin1Char('*'));
    }
    return out;
  }();
  return paragraphs;
}

// Runs `build` (which gives the page count) once per iteration and reports
// the pages and the time per page.
template <class Build>
void runTimed(benchmark::State& state, Build build) {
  // This check also makes the script run before the loop starts, so writing and reading the
  // manuscript is never part of the time.
  if (novelParagraphs().isEmpty()) {
    state.SkipWithError("the shared manuscript script was not found");
    return;
  }
  int pages = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pages = build(novelParagraphs());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["pages"] = pages;
  // The seconds cover all iterations, so they are divided by both pages and iterations: 0.6 s over
  // 3 iterations of 200 pages gives 600 / 200 / 3 = 1 ms per page. The test for zero pages avoids
  // a division by zero.
  state.counters["ms_per_page"] = pages > 0 ? seconds * 1000 / pages / double(state.iterations()) : 0;
}

void BM_PdfBuilderFlow(benchmark::State& state) {
  runTimed(state, [](const QStringList& paragraphs) {
    PdfDocument doc({QStringLiteral("Novel"), QStringLiteral("Author")});
    PdfMultiPage flow;
    PdfTextStyle headStyle;
    headStyle.fontSize = 10;
    // The style is captured by value, so the callback stays valid after the flow is moved into the
    // document.
    flow.header = [headStyle](const PdfPageContext& page) -> PdfElementPtr {
      return std::make_shared<PdfPadding>(
          PdfEdgeInsets{0, 0, 0, 12},
          std::make_shared<PdfRow>(std::vector<PdfFlexChild>{
              std::make_shared<PdfText>(QStringLiteral("Author"), headStyle),
              std::make_shared<PdfText>(QStringLiteral("Novel"), headStyle),
              std::make_shared<PdfText>(QString::number(page.pageNumber), headStyle)},
              PdfMainAxisAlignment::spaceBetween));
    };
    flow.footer = [headStyle](const PdfPageContext& page) -> PdfElementPtr {
      return std::make_shared<PdfPadding>(
          PdfEdgeInsets{0, 8, 0, 0},
          std::make_shared<PdfCenter>(std::make_shared<PdfText>(QString::number(page.pageNumber), headStyle)));
    };
    PdfRichTextOptions justified;
    justified.align = PdfTextAlign::justify;
    for (const QString& p : paragraphs) flow.children.push_back(std::make_shared<PdfText>(p, PdfTextStyle{}, justified));
    doc.addMultiPage(std::move(flow));
    auto bytes = doc.save();
    benchmark::DoNotOptimize(bytes);
    // The report is read after save, so the page count is that of the finished document.
    return int(doc.report().pages().size());
  });
}
// The count is fixed at three, so the library does not choose its own number of iterations.
BENCHMARK(BM_PdfBuilderFlow)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QTextLayoutFloor(benchmark::State& state) {
  runTimed(state, [](const QStringList& paragraphs) {
    int pages = 1;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
      QPdfWriter writer(&buffer);
      // At 72 dots per inch one painter unit is one point, so the coordinates and font sizes below
      // can be read as points.
      writer.setResolution(72);
      writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
      // Painter and writer live in this inner block, painter last, so it ends first and the PDF is
      // complete before the buffer is read after the block.
      QPainter painter(&writer);
      const PdfFont face = PdfFont::basic();
      const QFont body = face.qfont(12);
      const QFont small = face.qfont(10);
      QTextOption option(Qt::AlignJustify);
      option.setUseDesignMetrics(true);
      // Captures by reference and prints the current value of pages, so on a page break it must be
      // called after the count has gone up.
      auto decorate = [&] {
        painter.setFont(small);
        painter.drawText(QPointF(72, 82), QStringLiteral("Author"));
        painter.drawText(QPointF(300, 82), QStringLiteral("Novel"));
        painter.drawText(QPointF(530, 82), QString::number(pages));
        painter.drawText(QPointF(303, 715), QString::number(pages));
      };
      // The first page is already open once the painter starts, so it gets its head here and pages
      // begins at 1.
      decorate();
      const double top = 72 + 24;
      // Body lines run from 96 down to 700 of the 792-point page, which keeps them clear of the
      // head at 82 and the page number at 715.
      const double bottom = 720 - 20;
      double y = top;
      for (const QString& p : paragraphs) {
        QTextLayout layout(p, body, &writer);
        layout.setTextOption(option);
        layout.beginLayout();
        // The width is the 612-point page less two 72-point margins. An invalid line means the
        // paragraph's text is used up.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(468);
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
          QTextLine line = layout.lineAt(i);
          const double height = line.ascent() + line.descent();
          // Tested before drawing, so a line that would pass 700 goes whole to the next page; a
          // paragraph may therefore split between any two of its lines.
          if (y + height > bottom) {
            writer.newPage();
            ++pages;
            decorate();
            y = top;
          }
          // Drawing adds the line's own position within its layout, so that is taken off to put
          // its top exactly at y.
          line.draw(&painter, QPointF(72, y - line.y()));
          y += height;
        }
      }
    }
    benchmark::DoNotOptimize(buffer.data());
    return pages;
  });
}
BENCHMARK(BM_QTextLayoutFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
