// The web clipper's parse and conversion: a 5 MB page made from the shared
// manuscript's chapters as HTML, a page of 10,000 table rows and a
// 200-deep blockquote; the 5 MB page once more off the UI thread, with the
// longest gap between the UI thread's timer ticks meanwhile; and beside it
// pandoc's HTML -> GFM of the same page, as a whole process.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>

#include "features/research/domain/web_clip_page.h"
#include "median_reporter.h"

namespace {

using namespace tellwick::research;

const QString kAddress = QStringLiteral("https://clip.test/novel");

QString novelPath() { return qEnvironmentVariable("TELLWICK_BENCH_NOVEL", QStringLiteral("novel.md")); }

QString inlineHtml(const QString& line) {
  QString out = line.toHtmlEscaped();
  // "*word*" is the manuscript's one emphasis.
  bool open = false;
  for (qsizetype i = out.indexOf(QLatin1Char('*')); i >= 0; i = out.indexOf(QLatin1Char('*'), i)) {
    out.replace(i, 1, open ? QStringLiteral("</em>") : QStringLiteral("<em>"));
    open = !open;
  }
  if (open) out += QStringLiteral("</em>");
  return out;
}

// The manuscript's chapters as one article, repeated until the page holds 5 MB.
const QByteArray& novelPage() {
  static const QByteArray page = [] {
    QFile file(novelPath());
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QString article;
    for (const QString& line : lines) {
      if (line.startsWith(QLatin1String("## "))) article += QStringLiteral("<h2>") + inlineHtml(line.mid(3)) + QStringLiteral("</h2>\n");
      else if (line.startsWith(QLatin1String("# "))) article += QStringLiteral("<h1>") + inlineHtml(line.mid(2)) + QStringLiteral("</h1>\n");
      else if (!line.trimmed().isEmpty()) article += QStringLiteral("<p>") + inlineHtml(line) + QStringLiteral("</p>\n");
    }
    const QByteArray head =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>The Novel</title><style>p{margin:0}</style>"
        "<script>var tracking = 1;</script></head><body><nav><a href=\"/\">Home</a></nav><article>\n";
    const QByteArray tail = "</article><footer>Footer</footer></body></html>\n";
    const QByteArray chapters = article.toUtf8();
    QByteArray out = head;
    while (out.size() + chapters.size() + tail.size() <= kMaxWebClipBytes) out += chapters;
    // The rest of the 5 MB from the start of the chapters, cut at a paragraph.
    const qsizetype room = kMaxWebClipBytes - out.size() - tail.size();
    out += chapters.left(chapters.lastIndexOf("</p>\n", room - 5) + 5);
    out += tail;
    return out;
  }();
  return page;
}

QByteArray tablePage() {
  QByteArray out = "<title>Rows</title><table><tr><th>Name</th><th>Value</th><th>Note</th></tr>";
  for (int i = 0; i < 10000; ++i) {
    out += "<tr><td>row " + QByteArray::number(i) + "</td><td>" + QByteArray::number(i * 7) +
           "</td><td><b>kept</b> as text</td></tr>";
  }
  return out + "</table>";
}

QByteArray deepQuotePage() {
  QByteArray out = "<title>Quotes</title>";
  for (int i = 0; i < 200; ++i) out += "<blockquote><p>level " + QByteArray::number(i) + "</p>";
  return out + "<p>bottom</p>";
}

void clipBench(benchmark::State& state, const QByteArray& body) {
  if (body.isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
    return;
  }
  qsizetype characters = 0;
  for (auto _ : state) {
    const auto page = convertWebPage(decodeWebPageBody(body, "text/html"), kAddress, QStringLiteral("clip.test"));
    characters = page ? page->markdown.size() : 0;
    benchmark::DoNotOptimize(page);
  }
  state.counters["KB"] = body.size() / 1024.0;
  state.counters["chars"] = static_cast<double>(characters);
}

void BM_WebClipNovelPage(benchmark::State& state) { clipBench(state, novelPage()); }
BENCHMARK(BM_WebClipNovelPage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_WebClipTableRows(benchmark::State& state) { clipBench(state, tablePage()); }
BENCHMARK(BM_WebClipTableRows)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_WebClipDeepQuote(benchmark::State& state) { clipBench(state, deepQuotePage()); }
BENCHMARK(BM_WebClipDeepQuote)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

double longestUiGapMs = 0;

// The 5 MB page on a worker, as the clipper runs it, while the UI thread's
// 1 ms timer ticks; the longest gap between ticks is what the window would
// feel.
void BM_WebClipNovelPageOffUiThread(benchmark::State& state) {
  if (novelPage().isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
    return;
  }
  double longest = 0;
  for (auto _ : state) {
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      longest = std::max(longest, (now - last) / 1e6);
      last = now;
    });
    QFutureWatcher<bool> watcher;
    QObject::connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    tick.start();
    last = clock.nsecsElapsed();
    watcher.setFuture(QtConcurrent::run([] {
      return convertWebPage(decodeWebPageBody(novelPage(), "text/html"), kAddress, QStringLiteral("clip.test")).has_value();
    }));
    loop.exec();
  }
  longestUiGapMs = longest;
  state.counters["ui_gap_ms"] = longest;
}
BENCHMARK(BM_WebClipNovelPageOffUiThread)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1)->ReportAggregatesOnly(true);

// The peer, as a whole process on the same page: its start-up is in its figure.
void BM_PeerPandocHtmlToGfm(benchmark::State& state) {
  const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
  if (pandoc.isEmpty()) {
    state.SkipWithError("pandoc is not installed");
    return;
  }
  if (novelPage().isEmpty()) {
    state.SkipWithError("no manuscript");
    return;
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("page.html"));
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(novelPage());
  file.close();
  for (auto _ : state) {
    QProcess process;
    process.start(pandoc, {QStringLiteral("-f"), QStringLiteral("html"), QStringLiteral("-t"), QStringLiteral("gfm"), path});
    if (!process.waitForFinished(300000) || process.exitCode() != 0) {
      state.SkipWithError("pandoc failed");
      return;
    }
    benchmark::DoNotOptimize(process.readAllStandardOutput());
  }
}
BENCHMARK(BM_PeerPandocHtmlToGfm)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // With TELLWICK_WEB_CLIP_OUT set, the three pages' notes are written there
  // first, to compare the output of two builds.
  if (const QString out = qEnvironmentVariable("TELLWICK_WEB_CLIP_OUT"); !out.isEmpty()) {
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    for (const QByteArray& body : {novelPage(), tablePage(), deepQuotePage()}) {
      const auto page = convertWebPage(decodeWebPageBody(body, "text/html"), kAddress, QStringLiteral("clip.test"));
      file.write(page ? page->markdown.toUtf8() : QByteArray("(none)"));
      file.write("\n----\n");
    }
  }
  benchmark::Initialize(&argc, argv);
  tellwick::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nClipping a web page (medians, parse and conversion):\n");
  const double ours = reporter.median("BM_WebClipNovelPage");
  std::printf("  5 MB page from the manuscript: %.1f ms (goal: under 300 ms off the UI thread)\n", ours * 1e3);
  std::printf("  off the UI thread: longest UI gap %.1f ms (goal: at most 16 ms)\n", longestUiGapMs);
  std::printf("  10,000 table rows: %.1f ms\n", reporter.median("BM_WebClipTableRows") * 1e3);
  std::printf("  200-deep blockquote: %.2f ms\n", reporter.median("BM_WebClipDeepQuote") * 1e3);
  const double peer = reporter.median("BM_PeerPandocHtmlToGfm");
  if (peer > 0 && ours > 0) {
    std::printf("  pandoc -f html -t gfm on the same page: %.1f ms (a process, start-up included); ours is %.2fx of it\n",
                peer * 1e3, ours / peer);
  } else {
    std::printf("  pandoc is not installed (or no manuscript): no peer figure\n");
  }
  benchmark::Shutdown();
  return 0;
}
