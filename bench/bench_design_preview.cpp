// The design workspace's live preview on the shared manuscript (its 43
// chapters in a temporary encrypted library), offscreen, with the waits of
// the theme and the preview set to zero through their timer source:
//   - refresh: from an `updateTheme` that changes the font size to the new
//     first page's picture in the page cache, checked to differ from the
//     one before (prefetch, compile on the worker, rasterising), with the page count, the time per page and the
//     longest gap between ticks of a 5 ms timer on this thread meanwhile;
//     once on the plain book and once with hand-laid pages added (a page
//     promoted in chapter 2, chapter 3 laid out over two pages);
//   - page flip: a page already drawn (cache hit) and one not yet drawn
//     (cache miss), asked for the way the viewer asks when the page changes;
//   - resident memory after paging through every page of the book, and after
//     ten recompiles against the first preview's;
//   - the longest hold of this thread during a recompile of a long book.
// bench/compare_compile.sh prints the time per page beside LibreOffice's.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "app_library.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "features/documents/data/named_styles_repository.h"
#include "features/export/domain/usecases/pdf/pdf_preview_pipeline.h"
#include "features/export/data/preview/preview_compile_service.h"
#include "features/page_layout/data/repositories/layout_repository.h"
#include "features/workspace/data/preview/page_rasterizer.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "features/workspace/presentation/cubit/design_preview_cubit.h"
#include "features/workspace/presentation/cubit/design_theme_cubit.h"
#include "novel_manuscript.h"
#include "platform/pdf/pdf_rasterizer.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "resident_memory.h"

namespace {

using namespace tellwick;
using workspace::DesignPreviewCubit;
using workspace::DesignPreviewReady;

constexpr const char* kProjectId = "bench-novel";

// Every wait fires at once, on the next turn of the loop.
class ZeroDelayTimers final : public TimerSource {
 public:
  explicit ZeroDelayTimers(std::shared_ptr<TimerSource> inner) : inner_(std::move(inner)) {}
  qint64 nowMs() const override { return inner_->nowMs(); }
  std::unique_ptr<Timer> startSingleShot(int, std::function<void()> fire) override {
    return inner_->startSingleShot(0, std::move(fire));
  }

 private:
  std::shared_ptr<TimerSource> inner_;
};

// Waits on the loop until `done`, at most `limitMs`: asleep between events,
// so this thread takes no processor from the compile, and woken at least
// every 20 ms to look again.
template <class F>
bool waitUntil(F done, qint64 limitMs = 120000) {
  QElapsedTimer clock;
  clock.start();
  QTimer beat;
  beat.start(20);
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

page_layout::LayoutElement benchFrame(const QString& id, const QString& pageId, std::int64_t order, QString style,
                                      std::optional<QString> content = std::nullopt) {
  page_layout::LayoutElement e;
  e.id = id;
  e.pageId = pageId;
  e.projectId = QString::fromLatin1(kProjectId);
  e.type = page_layout::LayoutElementType::flowContent;
  e.x = 54;
  e.y = 54;
  e.width = 324;
  e.height = 540;
  e.flowOrder = order;
  e.styleJson = std::move(style);
  e.contentJson = std::move(content);
  return e;
}

page_layout::LayoutPage benchPage(const QString& id, const QString& document, std::int64_t number) {
  page_layout::LayoutPage page;
  page.id = id;
  page.documentId = document;
  page.projectId = QString::fromLatin1(kProjectId);
  page.pageNumber = number;
  return page;
}

// The node ids of a stored chapter, in order.
QStringList chapterNodeIds(const binder::DocumentEntity& chapter) {
  QStringList ids;
  auto parsed = parseJson(chapter.content);
  if (!parsed || !parsed->is_object() || !parsed->contains("nodes")) return ids;
  for (const Json& node : (*parsed)["nodes"]) ids << QString::fromStdString(node.value("id", std::string()));
  return ids;
}

// The printer chain's rasteriser (the proof's) in the preview's place, drawn
// beside QtPdf in the same run: one open document on a thread of its own.
class PopplerPages final : public workspace::PageRasterizer {
 public:
  PopplerPages() {
    worker_.moveToThread(&thread_);
    thread_.start();
  }
  ~PopplerPages() override {
    thread_.quit();
    thread_.wait();
  }
  void renderPage(int pageIndex, const workspace::PdfBytes& pdf, Done done) override {
    QPointer<QObject> context(&context_);
    QMetaObject::invokeMethod(
        &worker_,
        [this, pageIndex, pdf, context, done = std::move(done)]() mutable {
          workspace::ProofImagePtr image;
          if (pdf && pdf != openBytes_) {
            openBytes_ = pdf;
            document_ = pdf::PdfRasterizer::open(*pdf);
          }
          if (document_ && pageIndex >= 0 && pageIndex < document_->pageCount()) {
            QImage drawn = document_->render(pageIndex, workspace::kProofDpi);
            if (!drawn.isNull()) {
              image = std::make_shared<workspace::ProofImage>();
              image->image = std::move(drawn);
            }
          }
          if (!context) return;
          QMetaObject::invokeMethod(
              context.data(), [image, done = std::move(done)] { done(image); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
  }

 private:
  QThread thread_;
  QObject worker_;
  QObject context_;
  workspace::PdfBytes openBytes_;  // both used on the worker thread only
  std::unique_ptr<pdf::PdfRasterizer> document_;
};

// The book in a library, its theme and preview state holders as the design
// workspace wires them.
struct PreviewBook {
  bench::AppLibrary library{"preview.db"};
  InMemoryPreferenceStore prefs;
  std::unique_ptr<workspace::DesignThemeRepository> themes;
  std::unique_ptr<editing::NamedStylesRepository> styles;
  std::shared_ptr<exporting::PreviewCompileService> service;
  std::shared_ptr<TimerSource> timers = makeQtTimerSource();
  std::shared_ptr<TimerSource> zero = std::make_shared<ZeroDelayTimers>(timers);
  std::unique_ptr<workspace::DesignThemeCubit> theme;
  std::unique_ptr<DesignPreviewCubit> preview;
  Subscription generations;
  Subscription viewer;
  int pageAsked = -1;
  std::string error;

  // `poppler`: pages drawn by the printer chain's rasteriser (the proof's),
  // measured beside the preview's own (QtPdf).
  // `copies`: the manuscript's chapters that many times over, for a long book.
  PreviewBook(bool laidOut, bool poppler, int copies = 1) {
    bench::Manuscript& m = bench::manuscript();
    if (!m.error.isEmpty()) {
      error = m.error.toStdString();
      return;
    }
    if (!library.error.empty()) {
      error = library.error;
      return;
    }
    database::AppDatabase& db = *library.db;
    database::ProjectsTableCompanion project;
    project.id = kProjectId;
    project.title = std::string("The Tide");
    project.projectType = std::string("novel");
    if (!database::ProjectOperations(db).insertProject(project)) {
      error = "the project was not written";
      return;
    }
    const database::DocumentOperations documents(db);
    for (int copy = 0; copy < copies; ++copy) {
     for (const binder::DocumentEntity& chapter : m.chapters) {
      const std::string id = copy == 0 ? chapter.id : chapter.id + "-" + std::to_string(copy);
      auto row = database::DocumentsTableCompanion::insert(id, kProjectId, chapter.title);
      row.content = chapter.content;
      row.sortOrder = chapter.sortOrder + copy * static_cast<std::int64_t>(m.chapters.size());
      row.documentType = std::string("chapter");
      row.includeInCompile = true;
      if (!documents.insertDocument(row)) {
        error = "a chapter was not written";
        return;
      }
     }
    }
    if (laidOut && !addLaidOutPages(db, m)) return;
    themes = std::make_unique<workspace::DesignThemeRepository>(prefs);
    if (!themes->saveActiveTheme(kProjectId, workspace::classicTheme())) {
      error = "the theme was not stored";
      return;
    }
    styles = std::make_unique<editing::NamedStylesRepository>(db);
    exporting::PreviewCompileServices parts;
    parts.db = &db;
    parts.preferences = &prefs;
    parts.designThemes = themes.get();
    parts.namedStyles = styles.get();
    parts.pdf = std::make_shared<export_pdf::PdfPreviewPipeline>();
    parts.layouts = std::make_shared<exporting::StoredPreviewLayout>(std::make_shared<const page_layout::LayoutRepository>(db));
    service = std::make_shared<exporting::PreviewCompileService>(parts);
    workspace::DesignPreviewCompiler compiler;
    compiler.prefetch = [this](const QString& id) { return service->prefetch(id); };
    compiler.compile = [this](const exporting::PreviewCompileBundle& bundle, CancelToken cancel) {
      return service->compile(bundle, std::move(cancel));
    };
    theme = std::make_unique<workspace::DesignThemeCubit>(kProjectId, *themes, false, zero);
    theme->load();
    preview = std::make_unique<DesignPreviewCubit>(
        QString::fromLatin1(kProjectId), compiler,
        std::make_shared<workspace::TimeLimitedRasterizer>(
            poppler ? std::shared_ptr<workspace::PageRasterizer>(std::make_shared<PopplerPages>())
                    : std::make_shared<workspace::QtPdfRasterizer>(),
            timers),
        zero);
    int generation = theme->state().previewGeneration;
    generations = theme->stream().listen([this, generation](const workspace::DesignThemeState& state) mutable {
      if (state.previewGeneration == generation) return;
      generation = state.previewGeneration;
      preview->requestCompile();
    });
    // The viewer asks for the shown page whenever the page changes.
    viewer = preview->stream().listen([this](const workspace::DesignPreviewState& state) {
      if (std::holds_alternative<workspace::DesignPreviewCompiling>(state)) pageAsked = -1;
      const auto* ready = std::get_if<DesignPreviewReady>(&state);
      if (!ready || ready->currentPage == pageAsked) return;
      pageAsked = ready->currentPage;
      preview->getPageImage(ready->currentPage, [](const workspace::ProofImagePtr&) {});
    });
    if (laidOut) {
      // The compile is handed the laid-out pages of both chapters.
      auto bundle = service->prefetch(QString::fromLatin1(kProjectId));
      if (!bundle || !bundle->laidOutBook || bundle->laidOutBook->documents.size() != 2) {
        error = "the prefetch did not gather the laid-out pages";
        return;
      }
    }
    preview->compileNow();
    if (!waitForRefresh()) error = "the first compile did not end ready";
  }

  // A page promoted in chapter 2 (its frame holding from the sixth paragraph
  // on) and chapter 3 laid out over two pages of one chain.
  bool addLaidOutPages(database::AppDatabase& db, const bench::Manuscript& m) {
    if (m.chapters.size() < 3) {
      error = "the manuscript has fewer than three chapters";
      return false;
    }
    const page_layout::LayoutRepository layouts(db);
    const QString second = QString::fromStdString(m.chapters[1].id);
    const QString third = QString::fromStdString(m.chapters[2].id);
    const QStringList nodes = chapterNodeIds(m.chapters[1]);
    if (nodes.size() < 7) {
      error = "chapter 2 is too short";
      return false;
    }
    page_layout::LayoutPage promoted = benchPage(QStringLiteral("promoted"), second, 1);
    promoted.contentAnchor = page_layout::ContentAnchor{second, nodes[5]};
    const QString content = QStringLiteral(R"({"documentId":"%1","startNodeId":"%2","endNodeId":"%3"})")
                                .arg(second, nodes[5], nodes.last());
    const QString chain = QStringLiteral(R"({"flowChainId":"chain-3","sourceDocumentId":"%1"})").arg(third);
    bool ok = layouts.createPage(promoted).ok() &&
              layouts.createElement(benchFrame(QStringLiteral("promoted-frame"), promoted.id, 0, QStringLiteral("{}"), content))
                  .ok();
    for (int p = 0; p < 2 && ok; ++p) {
      const page_layout::LayoutPage page = benchPage(QStringLiteral("laid-%1").arg(p + 1), third, p + 1);
      ok = layouts.createPage(page).ok() &&
           layouts.createElement(benchFrame(QStringLiteral("laid-frame-%1").arg(p + 1), page.id, p, chain)).ok();
    }
    if (!ok) error = "the laid-out pages were not written";
    return ok;
  }

  const DesignPreviewReady* ready() const { return std::get_if<DesignPreviewReady>(&preview->state()); }

  // Until the compile that runs or is about to run has ended ready and the
  // first page is drawn.
  bool waitForRefresh() {
    bool started = std::holds_alternative<workspace::DesignPreviewCompiling>(preview->state());
    auto seen = preview->stream().listen([&started](const workspace::DesignPreviewState& state) {
      if (std::holds_alternative<workspace::DesignPreviewCompiling>(state)) started = true;
    });
    if (!waitUntil([&] {
          return started && !std::holds_alternative<workspace::DesignPreviewCompiling>(preview->state());
        })) {
      return false;
    }
    if (!ready()) return false;
    return waitUntil([&] { return preview->getCachedPageImage(0) != nullptr; });
  }

  // Until no drawing of the pages around `page` is open.
  void drain(int page) {
    waitUntil([&] {
      for (int p = page - 2; p <= page + 2; ++p) {
        if (preview->rasterCache().isRendering(p)) return false;
      }
      return true;
    });
  }

  // Shows `page` and waits for its picture, as the viewer would.
  bool showPage(int page) {
    preview->goToPage(page);
    bool answered = false;
    preview->getPageImage(page, [&answered](const workspace::ProofImagePtr&) { answered = true; });
    return waitUntil([&] { return answered; });
  }
};

// Made on first use, released in main while the application still runs:
// [laid out][drawn by poppler].
std::unique_ptr<PreviewBook> books[2][2];

PreviewBook& book(bool laidOut, bool poppler = false) {
  std::unique_ptr<PreviewBook>& held = books[laidOut][poppler];
  if (!held) held = std::make_unique<PreviewBook>(laidOut, poppler);
  return *held;
}

// The theme's font size flipped between 11 and 11.5 pt.
void flipFontSize(PreviewBook& b) {
  const double size = b.theme->state().activeTheme.fontSize == 11.5 ? 11 : 11.5;
  b.theme->updateTheme([size](const workspace::DesignTheme& t) {
    workspace::DesignTheme next = t;
    next.fontSize = size;
    return next;
  });
}

// The longest gap between ticks of a 5 ms timer on this thread while `run` waits.
template <class F>
double longestGapWhile(F run) {
  QElapsedTimer clock;
  qint64 lastTick = 0;
  double longest = 0;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longest = std::max(longest, double(now - lastTick));
    lastTick = now;
  });
  clock.start();
  tick.start();
  if (!run()) return -1;
  tick.stop();
  return std::max(longest, double(clock.elapsed() - lastTick));
}

void BM_PreviewRefreshFirstPage(benchmark::State& state) {
  PreviewBook& b = book(state.range(0) != 0, state.range(1) != 0);
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  double stall = 0;
  for (auto _ : state) {
    // Each repetition is a fresh call: the size flips from the theme's own.
    const double size = b.theme->state().activeTheme.fontSize == 11.5 ? 11 : 11.5;
    // The picture the refresh must replace, held apart from the cache.
    const workspace::ProofImagePtr shownBefore = b.preview->getCachedPageImage(0);
    const QImage before = shownBefore ? shownBefore->image : QImage();
    QElapsedTimer clock;
    qint64 lastTick = 0;
    double longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      longest = std::max(longest, double(now - lastTick));
      lastTick = now;
    });
    clock.start();
    tick.start();
    b.theme->updateTheme([size](const workspace::DesignTheme& t) {
      workspace::DesignTheme next = t;
      next.fontSize = size;
      return next;
    });
    if (!b.waitForRefresh()) {
      state.SkipWithError("the compile did not end ready");
      return;
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    tick.stop();
    // A refresh that draws the same page again timed nothing of the new size.
    const workspace::ProofImagePtr shownAfter = b.preview->getCachedPageImage(0);
    if (before.isNull() || !shownAfter || shownAfter->image == before) {
      state.SkipWithError("the refreshed first page is the page before the font size changed");
      return;
    }
    longest = std::max(longest, ms - double(lastTick));
    stall = std::max(stall, longest);
    state.SetIterationTime(ms / 1000);
    state.counters["ms_per_page"] = ms / std::max(1, b.ready()->totalPages);
  }
  state.counters["pages"] = b.ready()->totalPages;
  state.counters["ui_stall_ms"] = stall;
  state.counters["goal_ms"] = 2000;
  state.counters["ui_stall_goal_ms"] = 50;
}
BENCHMARK(BM_PreviewRefreshFirstPage)
    ->ArgNames({"laid_out", "poppler"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Between two neighbouring pages whose surroundings are all drawn.
void BM_PreviewPageFlipCacheHit(benchmark::State& state) {
  PreviewBook& b = book(false, state.range(0) != 0);
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  const int first = std::min(10, b.ready()->totalPages - 2);
  for (int page : {first, first + 1}) {
    b.showPage(page);
    b.drain(page);
  }
  state.counters["goal_ms"] = 1;
  int i = 0;
  for (auto _ : state) {
    const int page = first + (i++ % 2);
    b.preview->goToPage(page);
    bool hit = false;
    b.preview->getPageImage(page, [&hit](const workspace::ProofImagePtr& image) { hit = image != nullptr; });
    if (!hit) {
      state.SkipWithError("the page was not in the cache");
      return;
    }
  }
}
BENCHMARK(BM_PreviewPageFlipCacheHit)->ArgName("poppler")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A jump to a page not drawn yet, until its picture is there.
void BM_PreviewPageFlipCacheMiss(benchmark::State& state) {
  PreviewBook& b = book(false, state.range(0) != 0);
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  const int total = b.ready()->totalPages;
  state.counters["goal_ms"] = 80;
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int page = (37 * ++i) % total;
    while (b.preview->getCachedPageImage(page)) page = (page + 7) % total;
    state.ResumeTiming();
    if (!b.showPage(page)) {
      state.SkipWithError("the page was not drawn");
      return;
    }
    state.PauseTiming();
    b.drain(page);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PreviewPageFlipCacheMiss)
    ->ArgName("poppler")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Every page of the book shown in turn; the growth of resident memory.
void BM_PreviewResidentAfterEveryPage(benchmark::State& state) {
  PreviewBook& b = book(false, state.range(0) != 0);
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  const int total = b.ready()->totalPages;
  double growth = 0;
  double peak = 0;
  for (auto _ : state) {
    b.showPage(0);
    b.drain(0);
    const double before = bench::residentMb().second;
    for (int page = 0; page < total; ++page) {
      if (!b.showPage(page)) {
        state.SkipWithError("a page was not drawn");
        return;
      }
    }
    b.drain(total - 1);
    const auto [highest, now] = bench::residentMb();
    growth = now - before;
    peak = highest;
  }
  state.counters["pages"] = total;
  state.counters["resident_growth_mb"] = growth;
  state.counters["peak_resident_mb"] = peak;
  state.counters["growth_goal_mb"] = 150;
}
BENCHMARK(BM_PreviewResidentAfterEveryPage)->ArgName("poppler")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A book of its own, from its first preview through ten recompiles, each of a
// new font size with its first pages drawn: resident memory after them
// against the figure at the first preview (run it alone: the other books of
// the process count in both figures).
void BM_PreviewResidentOverRecompiles(benchmark::State& state) {
  double first = 0;
  double after = 0;
  for (auto _ : state) {
    auto b = std::make_unique<PreviewBook>(false, false);
    if (!b->error.empty()) {
      state.SkipWithError(b->error.c_str());
      return;
    }
    b->drain(0);
    first = bench::residentMb().second;
    for (int i = 0; i < 10; ++i) {
      flipFontSize(*b);
      if (!b->waitForRefresh()) {
        state.SkipWithError("a recompile did not end ready");
        return;
      }
      b->drain(0);
    }
    after = bench::residentMb().second;
  }
  state.counters["first_preview_mb"] = first;
  state.counters["after_ten_mb"] = after;
  state.counters["ratio"] = first > 0 ? after / first : 0;
  state.counters["ratio_goal"] = 1.3;
}
BENCHMARK(BM_PreviewResidentOverRecompiles)->Unit(benchmark::kMillisecond)->Iterations(1);

// The longest hold of the UI thread during one recompile of a long book (the
// manuscript six times over).
std::unique_ptr<PreviewBook> longBook;

void BM_PreviewLongRecompileStall(benchmark::State& state) {
  std::unique_ptr<PreviewBook>& held = longBook;
  if (!held) held = std::make_unique<PreviewBook>(false, false, 6);
  PreviewBook& b = *held;
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  double stall = 0;
  for (auto _ : state) {
    b.drain(0);
    flipFontSize(b);
    const double gap = longestGapWhile([&b] { return b.waitForRefresh(); });
    if (gap < 0) {
      state.SkipWithError("the recompile did not end ready");
      return;
    }
    stall = std::max(stall, gap);
  }
  state.counters["pages"] = b.ready()->totalPages;
  state.counters["ui_stall_ms"] = stall;
  state.counters["ui_stall_goal_ms"] = 50;
}
BENCHMARK(BM_PreviewLongRecompileStall)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (auto& pair : books) {
    for (auto& held : pair) held.reset();
  }
  longBook.reset();
  return 0;
}
