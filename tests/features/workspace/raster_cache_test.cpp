// The design preview's page cache over a renderer the test answers by hand,
// the time limit over hand-moved timers, and the QtPdf renderer over a PDF
// written here.

#include <gtest/gtest.h>

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>

#include "features/editor/fake_editor_timers.h"
#include "features/workspace/data/preview/page_rasterizer.h"
#include "features/workspace/data/preview/raster_cache_manager.h"
#include "platform/log/debug_log.h"
#include "support/test_support.h"

namespace tellwick::workspace {
namespace {

// Holds every request until the test answers it.
class HeldRenderer final : public PageRasterizer {
 public:
  struct Request {
    int page;
    PdfBytes pdf;
    Done done;
  };
  void renderPage(int pageIndex, const PdfBytes& pdf, Done done) override {
    requests.push_back({pageIndex, pdf, std::move(done)});
  }
  // Answers the oldest open request of `page` with a picture (or null).
  ProofImagePtr answer(int page, bool drawn = true) {
    for (auto it = requests.begin(); it != requests.end(); ++it) {
      if (it->page != page) continue;
      ProofImagePtr image;
      if (drawn) {
        image = std::make_shared<ProofImage>();
        image->image = QImage(4, 6, QImage::Format_RGB32);
      }
      Done done = std::move(it->done);
      requests.erase(it);
      done(image);
      return image;
    }
    ADD_FAILURE() << "no open request for page " << page;
    return nullptr;
  }
  std::vector<int> openPages() const {
    std::vector<int> out;
    for (const auto& r : requests) out.push_back(r.page);
    return out;
  }
  std::vector<Request> requests;
};

PdfBytes bytes(const char* text) { return std::make_shared<const QByteArray>(text); }

TEST(RasterCacheManager, KeepsTheTwentyMostRecentPagesAndReleasesTheRest) {
  auto renderer = std::make_shared<HeldRenderer>();
  RasterCacheManager cache(renderer);
  std::vector<ProofImagePtr> drawn;
  cache.getPage(0, [](const ProofImagePtr& image) { EXPECT_EQ(image, nullptr); });  // no PDF yet
  EXPECT_TRUE(renderer->requests.empty());
  cache.setPdfBytes(bytes("pdf"));
  for (int page = 0; page < 25; ++page) {
    ProofImagePtr got;
    cache.getPage(page, [&got](const ProofImagePtr& image) { got = image; });
    drawn.push_back(renderer->answer(page));
    EXPECT_EQ(got, drawn.back());
  }
  const std::vector<int> cached = cache.cachedPages();
  ASSERT_EQ(cached.size(), 20u);
  EXPECT_EQ(cached.front(), 5);
  EXPECT_EQ(cached.back(), 24);
  for (int page = 0; page < 5; ++page) {
    EXPECT_TRUE(drawn[page]->disposed) << page;
    EXPECT_EQ(cache.getCachedPage(page), nullptr);
  }
  EXPECT_FALSE(drawn[5]->disposed);
  // A hit is answered at once, draws nothing and becomes the most recent.
  ProofImagePtr hit;
  cache.getPage(5, [&hit](const ProofImagePtr& image) { hit = image; });
  EXPECT_EQ(hit, drawn[5]);
  EXPECT_TRUE(renderer->requests.empty());
  EXPECT_EQ(cache.cachedPages().back(), 5);

  cache.dispose();
  EXPECT_TRUE(cache.cachedPages().empty());
  EXPECT_EQ(cache.pdfBytes(), nullptr);
  for (int page = 5; page < 25; ++page) EXPECT_TRUE(drawn[page]->disposed) << page;
}

TEST(RasterCacheManager, DrawsEachPageOnceAtATimeAndAroundTheViewedPage) {
  auto renderer = std::make_shared<HeldRenderer>();
  RasterCacheManager cache(renderer);
  cache.setPdfBytes(bytes("pdf"));
  int answers = 0;
  cache.getPage(3, [&answers](const ProofImagePtr& image) { answers += image ? 1 : 0; });
  cache.getPage(3, [&answers](const ProofImagePtr& image) { answers += image ? 1 : 0; });
  EXPECT_EQ(renderer->openPages(), (std::vector<int>{3}));
  EXPECT_TRUE(cache.isRendering(3));
  cache.preRenderAround(3, 5);  // 1, 2, (3 in flight), 4; 5 is past the end
  EXPECT_EQ(renderer->openPages(), (std::vector<int>{3, 1, 2, 4}));
  renderer->answer(3);
  EXPECT_EQ(answers, 2);
  EXPECT_FALSE(cache.isRendering(3));
  // A page that could not be drawn is not kept, and the next request tries again.
  renderer->answer(1, false);
  EXPECT_EQ(cache.getCachedPage(1), nullptr);
  cache.preRenderAround(0, 5);
  EXPECT_EQ(renderer->openPages(), (std::vector<int>{2, 4, 0, 1}));
}

TEST(RasterCacheManager, ARenderOfAnOlderPdfIsReleasedNotKept) {
  auto renderer = std::make_shared<HeldRenderer>();
  RasterCacheManager cache(renderer);
  const PdfBytes first = bytes("first");
  cache.setPdfBytes(first);
  ProofImagePtr kept;
  cache.getPage(0, [](const ProofImagePtr&) {});
  kept = renderer->answer(0);
  cache.getPage(7, [](const ProofImagePtr&) {});
  // The same bytes again change nothing; equal bytes in another array are a new PDF.
  cache.setPdfBytes(first);
  EXPECT_EQ(cache.generation(), 1);
  EXPECT_EQ(cache.cachedPages(), (std::vector<int>{0}));
  LogCapture log;
  cache.setPdfBytes(bytes("first"));
  EXPECT_EQ(cache.generation(), 2);
  EXPECT_TRUE(kept->disposed);
  EXPECT_TRUE(cache.cachedPages().empty());
  ProofImagePtr late;
  ProofImagePtr stale = renderer->answer(7);
  EXPECT_TRUE(stale->disposed);
  EXPECT_TRUE(cache.cachedPages().empty());
  EXPECT_TRUE(log.contains(QStringLiteral("RasterCacheManager: discarding stale render for page 7 (generation 1 \u2192 2)")))
      << log.lines().join('\n').toStdString();
  // The new PDF's page 7 is drawn anew.
  cache.getPage(7, [&late](const ProofImagePtr& image) { late = image; });
  EXPECT_EQ(renderer->openPages(), (std::vector<int>{7}));
  EXPECT_EQ(renderer->requests.back().pdf->constData(), cache.pdfBytes()->constData());
}

TEST(TimeLimitedRasterizer, APageNotDrawnInTimeIsAnsweredWithNothingAndALateOneReleased) {
  auto inner = std::make_shared<HeldRenderer>();
  auto timers = std::make_shared<editing::FakeEditorTimers>();
  TimeLimitedRasterizer limited(inner, timers);
  int calls = 0;
  ProofImagePtr got = std::make_shared<ProofImage>();
  limited.renderPage(0, bytes("pdf"), [&](ProofImagePtr image) {
    ++calls;
    got = std::move(image);
  });
  timers->advance(TimeLimitedRasterizer::kDefaultLimitMs - 1);
  EXPECT_EQ(calls, 0);
  timers->advance(1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got, nullptr);
  ProofImagePtr late = inner->answer(0);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(late->disposed);

  // In time: the picture itself, and the limit no longer runs.
  limited.renderPage(1, bytes("pdf"), [&](ProofImagePtr image) {
    ++calls;
    got = std::move(image);
  });
  ProofImagePtr drawn = inner->answer(1);
  EXPECT_EQ(got, drawn);
  timers->advance(TimeLimitedRasterizer::kDefaultLimitMs);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(drawn->disposed);
}

PdfBytes writtenPdf(int pages) {
  auto out = std::make_shared<QByteArray>();
  QBuffer buffer(out.get());
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(6, 9), QPageSize::Inch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
      if (page > 0) writer.newPage();
      // Page n: a black band n + 1 tenths of the page high at the top.
      painter.fillRect(QRectF(0, 0, 432, 64.8 * (page + 1)), Qt::black);
    }
  }
  return out;
}

TEST(QtPdfRasterizer, DrawsPagesAt150DotsPerInch) {
  QtPdfRasterizer rasterizer;
  const PdfBytes pdf = writtenPdf(2);
  struct Case {
    int page;
    bool drawn;
  };
  for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{-1, false}}) {
    SCOPED_TRACE(c.page);
    bool answered = false;
    ProofImagePtr got;
    rasterizer.renderPage(c.page, pdf, [&](ProofImagePtr image) {
      answered = true;
      got = std::move(image);
    });
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return answered; }));
    ASSERT_EQ(got != nullptr, c.drawn);
    if (!got) continue;
    EXPECT_EQ(got->image.size(), QSize(900, 1350));
    // The band reaches (page + 1) tenths down: dark above, light below.
    const int edge = 135 * (c.page + 1);
    EXPECT_LT(qGray(got->image.pixel(450, edge - 10)), 60);
    EXPECT_GT(qGray(got->image.pixel(450, edge + 10)), 200);
  }
  // Bytes that are no PDF give nothing.
  bool answered = false;
  ProofImagePtr got = std::make_shared<ProofImage>();
  rasterizer.renderPage(0, bytes("not a pdf"), [&](ProofImagePtr image) {
    answered = true;
    got = std::move(image);
  });
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return answered; }));
  EXPECT_EQ(got, nullptr);
}

}  // namespace
}  // namespace tellwick::workspace
