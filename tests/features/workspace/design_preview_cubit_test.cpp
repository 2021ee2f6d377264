// The live preview's state holder over a compile the test finishes by hand,
// a renderer that holds its requests and hand-moved timers.

#include <gtest/gtest.h>

#include <QPromise>

#include "features/editor/fake_editor_timers.h"
#include "features/workspace/presentation/cubit/design_preview_cubit.h"
#include "support/test_support.h"

namespace tellwick::workspace {
namespace {

using exporting::PreviewCompileOutcome;

// Only takes requests down and answers none until told to, so a test decides when page images
// arrive.
class PreviewHeldPages final : public PageRasterizer {
 public:
  void renderPage(int pageIndex, const PdfBytes&, Done done) override {
    pages.push_back(pageIndex);
    dones.push_back(std::move(done));
  }
  void answerAll() {
    // The list is moved out and cleared before the loop, because an answer may lead to a new
    // request, which would add to the list while it is being walked.
    auto all = std::move(dones);
    dones.clear();
    for (auto& done : all) {
      auto image = std::make_shared<ProofImage>();
      image->image = QImage(2, 3, QImage::Format_RGB32);
      // Keeps a share in the image, so a test can still read its disposed mark after the cubit has
      // let go of it.
      images.push_back(image);
      done(image);
    }
  }
  std::vector<int> pages;
  std::vector<Done> dones;
  std::vector<ProofImagePtr> images;
};

// Puts a cubit on top of a compile that runs until finish() is called. The functions given to the
// cubit hold a pointer to this object, so it must stay where it was built.
struct PreviewDesk {
  PreviewDesk() {
    DesignPreviewCompiler compiler;
    compiler.prefetch = [this](const QString& id) -> Result<exporting::PreviewCompileBundle, exporting::PreviewCompileException> {
      ++prefetches;
      // A failed prefetch returns before any compile starts, so it adds nothing to the running
      // compiles or the tokens.
      if (prefetchFails) return fail(exporting::PreviewCompileException{QStringLiteral("Project not found")});
      exporting::PreviewCompileBundle bundle;
      bundle.projectTitle = id;
      return bundle;
    };
    compiler.compile = [this](const exporting::PreviewCompileBundle&, CancelToken cancel) {
      tokens.push_back(cancel);
      auto promise = std::make_shared<QPromise<PreviewCompileOutcome>>();
      promise->start();
      // One token and one promise are added per compile, so the same index finds both.
      running.push_back(promise);
      return promise->future();
    };
    cubit = std::make_unique<DesignPreviewCubit>("p", compiler, pages, timers);
  }
  // Finishes the compile started `index`-th with a book of `pageCount` pages.
  void finish(std::size_t index, int pageCount, QByteArray pdf = "pdf") {
    exporting::PreviewCompileResult result;
    result.pdfBytes = pdf;
    result.pageCount = pageCount;
    for (int i = 0; i < 3; ++i) {
      binder::DocumentEntity d;
      d.id = "d" + std::to_string(i);
      d.title = "Chapter " + std::to_string(i + 1);
      d.wordCount = 100;
      result.compiledDocuments.push_back(d);
    }
    // With a title page rendered, the first chapter of the result is "Title Page" and not the
    // first document.
    result.titlePageRendered = true;
    running.at(index)->addResult(PreviewCompileOutcome(result));
    running.at(index)->finish();
    settle();
  }
  // Several passes, because handling one event may post another that a single pass might leave
  // waiting.
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
  std::shared_ptr<PreviewHeldPages> pages = std::make_shared<PreviewHeldPages>();
  std::vector<std::shared_ptr<QPromise<PreviewCompileOutcome>>> running;
  std::vector<CancelToken> tokens;  // each compile's, in order
  int prefetches = 0;
  bool prefetchFails = false;
  // Declared last so that it is destroyed first, while the timers, pages and lists it works with
  // still exist.
  std::unique_ptr<DesignPreviewCubit> cubit;
};

// Null in any state other than ready. The pointer leads into the cubit's current state, so fetch
// it anew after a step that may change it.
const DesignPreviewReady* readyState(const DesignPreviewCubit& cubit) { return std::get_if<DesignPreviewReady>(&cubit.state()); }

TEST(DesignPreviewCubit, RequestsWaitForQuietAndACompileEndsReadyAtTheFirstPage) {
  PreviewDesk desk;
  EXPECT_TRUE(std::holds_alternative<DesignPreviewInitial>(desk.cubit->state()));
  std::vector<DesignPreviewState> seen;
  auto listening = desk.cubit->stream().listen([&seen](const DesignPreviewState& s) { seen.push_back(s); });
  desk.cubit->requestCompile();
  desk.timers->advance(300);
  // The second request restarts the wait. It comes at 300 ms, so nothing has run at 799 and the
  // compile starts at 800.
  desk.cubit->requestCompile();
  desk.timers->advance(499);
  EXPECT_EQ(desk.prefetches, 0);
  desk.timers->advance(1);
  EXPECT_EQ(desk.prefetches, 1);
  ASSERT_EQ(desk.running.size(), 1u);
  desk.finish(0, 12);
  const std::vector<DesignPreviewState> expected = {DesignPreviewCompiling{0.0}, DesignPreviewCompiling{0.2},
                                                     DesignPreviewCompiling{0.5}, DesignPreviewCompiling{0.8}};
  // Four steps of progress and then the ready state, which is checked by its parts below.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(std::vector<DesignPreviewState>(seen.begin(), seen.begin() + 4), expected);
  ASSERT_NE(readyState(*desk.cubit), nullptr);
  EXPECT_EQ(readyState(*desk.cubit)->totalPages, 12);
  EXPECT_EQ(readyState(*desk.cubit)->currentPage, 0);
  EXPECT_EQ(readyState(*desk.cubit)->snapshot.chapters().front().title, QStringLiteral("Title Page"));
  // Becoming ready asks the renderer at once for the page on show and the two after it.
  EXPECT_EQ(desk.pages->pages, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(desk.cubit->isCompiling());
}

TEST(DesignPreviewCubit, PagesAreClampedAndTheCurrentPageEmitsNothing) {
  PreviewDesk desk;
  desk.cubit->compileNow();
  desk.finish(0, 12);
  struct Case {
    int to;
    int page;
  };
  // With 12 pages the last index is 11, so 50 becomes 11 and -3 becomes 0, while 7 stays as it is.
  for (const Case& c : {Case{50, 11}, Case{-3, 0}, Case{7, 7}}) {
    desk.cubit->goToPage(c.to);
    EXPECT_EQ(readyState(*desk.cubit)->currentPage, c.page) << c.to;
  }
  int emitted = 0;
  auto listening = desk.cubit->stream().listen([&emitted](const DesignPreviewState&) { ++emitted; });
  desk.cubit->goToPage(7);
  EXPECT_EQ(emitted, 0);
  desk.cubit->goToPage(11);
  desk.cubit->nextPage();
  desk.cubit->goToPage(0);
  desk.cubit->previousPage();
  // Only the jumps to 11 and to 0 emit. Going on from the last page or back from the first stays
  // put and emits nothing.
  EXPECT_EQ(emitted, 2);
  EXPECT_EQ(readyState(*desk.cubit)->currentPage, 0);
}

TEST(DesignPreviewCubit, AnEditDuringACompileWinsAndTheOlderResultIsNeverShown) {
  PreviewDesk desk;
  desk.cubit->compileNow();
  std::vector<int> shownPages;
  auto listening = desk.cubit->stream().listen([&shownPages](const DesignPreviewState& s) {
    if (const auto* r = std::get_if<DesignPreviewReady>(&s)) shownPages.push_back(r->totalPages);
  });
  desk.cubit->requestCompile();  // the edit lands while the first compile runs
  ASSERT_EQ(desk.tokens.size(), 1u);
  // The running compile is cancelled as soon as the edit is announced, not when the wait after it
  // runs out.
  EXPECT_TRUE(desk.tokens[0].isCancelled());
  // The promise still delivers after its token was cancelled, so it is up to the cubit to drop the
  // result.
  desk.finish(0, 5, "old");      // the older look finishes first
  EXPECT_TRUE(shownPages.empty());
  desk.timers->advance(DesignPreviewCubit::kDebounceMs);
  ASSERT_EQ(desk.running.size(), 2u);
  EXPECT_FALSE(desk.tokens[1].isCancelled());
  desk.finish(1, 9, "new");
  EXPECT_EQ(shownPages, (std::vector<int>{9}));
  EXPECT_FALSE(desk.tokens[1].isCancelled());
  // The page cache has to follow the same book as the state, or pages of the old one would be
  // drawn under the new page count.
  EXPECT_EQ(*desk.cubit->rasterCache().pdfBytes(), QByteArray("new"));
}

TEST(DesignPreviewCubit, FailuresAndClosingMidCompile) {
  PreviewDesk desk;
  desk.prefetchFails = true;
  desk.cubit->compileNow();
  const auto* error = std::get_if<DesignPreviewError>(&desk.cubit->state());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->message, QStringLiteral("Failed to compile preview: Project not found"));
  EXPECT_FALSE(desk.cubit->isCompiling());

  desk.prefetchFails = false;
  desk.cubit->compileNow();
  // Index 0, since the failed prefetch before it never reached the compile.
  desk.finish(0, 4);
  // Answers the three page requests, so that there are images for close() to dispose of.
  desk.pages->answerAll();
  ASSERT_EQ(desk.pages->images.size(), 3u);
  desk.cubit->compileNow();
  int emitted = 0;
  auto listening = desk.cubit->stream().listen([&emitted](const DesignPreviewState&) { ++emitted; });
  desk.cubit->close();
  EXPECT_TRUE(desk.tokens.at(1).isCancelled());
  // The answer comes after close() and must not reach the listener.
  desk.finish(1, 8);
  EXPECT_EQ(emitted, 0);
  for (const ProofImagePtr& image : desk.pages->images) EXPECT_TRUE(image->disposed);
}

TEST(DesignPreviewCubit, CancelStopsTheCompileAndGoesBackToTheLastReadyPage) {
  PreviewDesk desk;
  desk.cubit->compileNow();
  desk.cubit->cancelCompile();
  EXPECT_TRUE(desk.tokens.at(0).isCancelled());
  // Nothing was ready before this cancel, so there is no page to return to and the state becomes
  // an error.
  const auto* error = std::get_if<DesignPreviewError>(&desk.cubit->state());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->message, QStringLiteral("Preview cancelled"));

  desk.cubit->compileNow();
  // Index 1, because the cancelled compile keeps its place at index 0.
  desk.finish(1, 6);
  desk.cubit->goToPage(4);
  desk.cubit->requestCompile();
  desk.timers->advance(DesignPreviewCubit::kDebounceMs);
  ASSERT_EQ(desk.tokens.size(), 3u);
  desk.cubit->cancelCompile();
  EXPECT_TRUE(desk.tokens[2].isCancelled());
  ASSERT_NE(readyState(*desk.cubit), nullptr);
  EXPECT_EQ(readyState(*desk.cubit)->currentPage, 4);
  // The cancelled compile's late answer changes nothing.
  exporting::PreviewCompileException cancelled{QStringLiteral("cancelled"), true};
  // The late answer is a failure marked as cancelled; it must not turn the ready state into an
  // error.
  desk.running[2]->addResult(PreviewCompileOutcome(fail(cancelled)));
  desk.running[2]->finish();
  PreviewDesk::settle();
  ASSERT_NE(readyState(*desk.cubit), nullptr);
  EXPECT_EQ(readyState(*desk.cubit)->totalPages, 6);
  EXPECT_EQ(readyState(*desk.cubit)->currentPage, 4);
}

}  // namespace
}  // namespace tellwick::workspace
