#include <QFile>
#include <QPromise>
#include <gmock/gmock.h>

#include "features/page_layout/layout_fixture_pages.h"
#include "features/page_layout/presentation/cubit/layout_image_cache_cubit.h"
#include "features/page_layout/presentation/cubit/proof_image_cubit.h"
#include "support/test_support.h"

namespace tellwick::page_layout {
namespace {

// Timers that fire only when the test says so.
class ManualTimers final : public TimerSource {
 public:
  // Shared by the source and the handle, so that dropping the handle can switch off an entry the
  // source still lists.
  struct Entry {
    int ms;
    std::function<void()> fire;
    bool alive = true;
  };
  class Handle final : public Timer {
   public:
    explicit Handle(std::shared_ptr<Entry> e) : entry_(std::move(e)) {}
    // Destroying the handle is how a timer is cancelled. The entry stays in entries_, but fire()
    // passes over it.
    ~Handle() override { entry_->alive = false; }

   private:
    std::shared_ptr<Entry> entry_;
  };
  qint64 nowMs() const override { return 0; }
  std::unique_ptr<Timer> startSingleShot(int ms, std::function<void()> fire) override {
    auto e = std::make_shared<Entry>(Entry{ms, std::move(fire)});
    entries_.push_back(e);
    return std::make_unique<Handle>(e);
  }
  // Fires the live timers of that length.
  int fire(int ms) {
    int fired = 0;
    // Loops over a copy, because a callback may start another timer, and the push_back into
    // entries_ would invalidate the loop's iterators.
    auto entries = entries_;
    for (auto& e : entries) {
      if (e->alive && e->ms == ms) {
        // Spent before its callback runs, so a later fire() of the same length neither runs nor
        // counts it again.
        e->alive = false;
        ++fired;
        e->fire();
      }
    }
    return fired;
  }

 private:
  std::vector<std::shared_ptr<Entry>> entries_;
};

// A renderer whose passes end when the test says.
class HandRenderer final : public ProofRendering {
 public:
  struct Call {
    ProofQuality quality;
    std::shared_ptr<QPromise<ProofImagePtr>> promise;
  };
  // Returns a future that stays open until finish() is called with the index of this call. The
  // layout arguments are ignored; the quality is recorded for the tests to check.
  QFuture<ProofImagePtr> render(const std::vector<LayoutElement>&, const QHash<QString, QByteArray>&,
                                const LayoutPage&, ProofQuality quality, const workspace::DesignTheme&) override {
    auto promise = std::make_shared<QPromise<ProofImagePtr>>();
    promise->start();
    // The list keeps the promise alive. A QPromise destroyed before finish() would cancel its
    // future.
    calls.push_back({quality, promise});
    return promise->future();
  }
  // Ends call i with a fresh picture (returned) or none.
  ProofImagePtr finish(std::size_t i, bool withPicture = true) {
    ProofImagePtr image = withPicture ? std::make_shared<ProofImage>(QImage(4, 4, QImage::Format_ARGB32)) : nullptr;
    calls.at(i).promise->addResult(image);
    calls.at(i).promise->finish();
    // Runs continuations queued to this thread, so the caller can check the cubit's state as soon
    // as finish() returns.
    QCoreApplication::processEvents();
    return image;
  }
  std::vector<Call> calls;
};

class ProofImageCubitTest : public ::testing::Test {
 protected:
  void request() { cubit->requestRender({}, {}, fixtures::fixturePage(), workspace::classicTheme()); }
  // The cubit's initialiser uses timers and renderer, so both must stay declared above it.
  std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
  std::shared_ptr<HandRenderer> renderer = std::make_shared<HandRenderer>();
  std::unique_ptr<ProofImageCubit> cubit = std::make_unique<ProofImageCubit>(renderer, timers);
};

TEST_F(ProofImageCubitTest, QuickRequestsStartOnePassThatShowsTheDraftThenTheSharperPicture) {
  request();
  request();
  request();
  EXPECT_TRUE(renderer->calls.empty());
  // Three requests leave one live timer, hence one pass.
  EXPECT_EQ(timers->fire(kProofDebounceMs), 1);
  ASSERT_EQ(renderer->calls.size(), 1u);
  EXPECT_EQ(renderer->calls[0].quality, ProofQuality::draft);
  EXPECT_TRUE(cubit->state().isRendering);

  const ProofImagePtr draft = renderer->finish(0);
  EXPECT_EQ(cubit->state().draftImage, draft);
  // The version counts requests, not passes: three requests and one pass give 3.
  EXPECT_EQ(cubit->state().renderVersion, 3);
  // The end of the draft starts the sharp pass directly, with no second timer to fire.
  ASSERT_EQ(renderer->calls.size(), 2u);
  EXPECT_EQ(renderer->calls[1].quality, ProofQuality::high);
  const ProofImagePtr high = renderer->finish(1);
  EXPECT_EQ(cubit->state().highResImage, high);
  EXPECT_FALSE(cubit->state().isRendering);

  // The next pass replaces the draft at once and keeps the old sharp picture until its own.
  request();
  timers->fire(kProofDebounceMs);
  const ProofImagePtr draft2 = renderer->finish(2);
  // The test's own pointer keeps the object alive, so its disposal can still be seen after the
  // cubit has replaced it.
  EXPECT_TRUE(draft->isDisposed());
  EXPECT_EQ(cubit->state().draftImage, draft2);
  EXPECT_EQ(cubit->state().highResImage, high);
  // A sharp pass that ends without a picture still clears the old one, which belonged to the
  // previous request.
  renderer->finish(3, false);
  EXPECT_TRUE(high->isDisposed());
  EXPECT_FALSE(cubit->state().highResImage);
}

TEST_F(ProofImageCubitTest, ADraftOvertakenByANewerRequestIsReleasedUnseen) {
  request();
  timers->fire(kProofDebounceMs);
  // Pass 0 was started for version 1 and is still open when this request makes the version 2, so
  // its result is out of date on arrival.
  request();
  const ProofImagePtr stale = renderer->finish(0);
  EXPECT_TRUE(stale->isDisposed());
  EXPECT_FALSE(cubit->state().draftImage);
  // A new request is waiting for its timer here, but the wait alone does not count as rendering.
  EXPECT_FALSE(cubit->state().isRendering);
  EXPECT_EQ(renderer->calls.size(), 1u);  // no sharp render of the stale pass

  timers->fire(kProofDebounceMs);
  ASSERT_EQ(renderer->calls.size(), 2u);
  renderer->finish(1);
  EXPECT_EQ(cubit->state().renderVersion, 2);
}

TEST_F(ProofImageCubitTest, ClosingDuringTheWaitRendersNothingAndReleasesBothPictures) {
  request();
  timers->fire(kProofDebounceMs);
  const ProofImagePtr draft = renderer->finish(0);
  const ProofImagePtr high = renderer->finish(1);
  request();
  cubit->close();
  // Zero means that closing cancelled the pending timer, not just that its callback did nothing.
  EXPECT_EQ(timers->fire(kProofDebounceMs), 0);
  EXPECT_EQ(renderer->calls.size(), 2u);
  EXPECT_TRUE(draft->isDisposed());
  EXPECT_TRUE(high->isDisposed());

  // A pass that ends after the holder is gone only releases its picture.
  auto other = std::make_unique<ProofImageCubit>(renderer, timers);
  other->requestRender({}, {}, fixtures::fixturePage(), workspace::classicTheme());
  timers->fire(kProofDebounceMs);
  // The promise of call 2 lives in the renderer, so the pass can still be ended after its cubit is
  // destroyed.
  other.reset();
  EXPECT_TRUE(renderer->finish(2)->isDisposed());
}

TEST(ProofImage, DisposeReleasesOnce) {
  ProofImage image(QImage(2, 2, QImage::Format_ARGB32));
  image.dispose();
  EXPECT_TRUE(image.isDisposed());
  EXPECT_TRUE(image.image().isNull());
  image.dispose();
  EXPECT_TRUE(image.isDisposed());
}

TEST(ProofRenderer, TheSharpProofOfASixByNinePageIsNineHundredByThirteenFifty) {
  ProofRenderer renderer(makeQtTimerSource());
  const auto pages = fixtures::fixturePages();
  ProofImagePtr image;
  bool done = false;
  renderer.render(pages[0].elements, {}, fixtures::fixturePage(), ProofQuality::high, workspace::classicTheme())
      .then(QCoreApplication::instance(), [&](ProofImagePtr made) {
        image = std::move(made);
        done = true;
      });
  ASSERT_TRUE(testing::waitUntil([&] { return done; }, 60000));
  ASSERT_TRUE(image);
  // 900 by 1350 is the 6 by 9 page at 150 dots per unit; the 75 passed to rasterise below gives
  // half that, 450 by 675.
  EXPECT_EQ(image->image().size(), QSize(900, 1350));
  // Bytes that are no PDF give no picture.
  EXPECT_FALSE(ProofRenderer::rasterise("not a pdf", 0, 75));
  const QByteArray pdf = fixtures::fixturePdf(*std::make_unique<LayoutToPdf>(), pages[0].elements);
  // Page indexes start at 0, so index 1 lies past the end of this one-page document.
  EXPECT_FALSE(ProofRenderer::rasterise(pdf, 1, 75));
  ASSERT_TRUE(ProofRenderer::rasterise(pdf, 0, 75));
  EXPECT_EQ(ProofRenderer::rasterise(pdf, 0, 75)->image().size(), QSize(450, 675));
}

class LayoutImageCacheTest : public testing::TempDirTest {
 protected:
  // Writes the id itself as the file's content, so a test can tell from the cached bytes which
  // file they came from.
  QString file(const QString& id) {
    QFile out(path(id + QStringLiteral(".png")));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(id.toUtf8());
    return out.fileName();
  }
  LayoutElement frame(const QString& assetId) {
    return fixtures::fixtureElement(LayoutElementType::imageFrame, 0, 0, 10, 10,
                                    QStringLiteral(R"({"imageAssetId":"%1"})").arg(assetId));
  }
  void load(LayoutImageCacheCubit& cubit, const QString& id) {
    bool done = false;
    // The callback has to come after a failed load too, or the loads of missing and broken assets
    // below would time out.
    cubit.loadImageForAsset(id, [&] { done = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return done; }));
  }
  std::map<QString, int> asked;
  // Gives an error for "broken" and a path for any other id, whether or not the file exists. A
  // missing file therefore fails later, at reading.
  LayoutAssetFile lookup() {
    return [this](const QString& id) -> Result<std::optional<QString>, QString> {
      ++asked[id];
      if (id == QLatin1String("broken")) return fail(QStringLiteral("database is locked"));
      const QString p = path(id + QStringLiteral(".png"));
      return std::optional<QString>(p);
    };
  }
};

TEST_F(LayoutImageCacheTest, OneLoadPerAssetAndOnlyForImageFrames) {
  file(QStringLiteral("a"));
  LayoutImageCacheCubit cubit(lookup());
  // Carries an asset id although it is a text frame, to show that the element type decides.
  auto text = fixtures::fixtureElement(LayoutElementType::textFrame, 0, 0, 1, 1, QStringLiteral(R"({"imageAssetId":"t"})"));
  cubit.ensureImagesLoaded({frame(QStringLiteral("a")), frame(QStringLiteral("a")), text,
                            fixtures::fixtureElement(LayoutElementType::imageFrame, 0, 0, 1, 1)});
  // Checked without waiting, so the lookup must happen inside the call. The repeated "a" is asked
  // for once.
  EXPECT_EQ(asked, (std::map<QString, int>{{QStringLiteral("a"), 1}}));
  ASSERT_TRUE(testing::waitUntil([&] { return cubit.state().imageCache.contains(QStringLiteral("a")); }));
  EXPECT_EQ(cubit.state().imageCache.value(QStringLiteral("a")), "a");
  EXPECT_TRUE(cubit.state().loadingAssetIds.isEmpty());
}

TEST_F(LayoutImageCacheTest, TheOldestOfMoreThanFiftyGoesAndFailuresAreNotRemembered) {
  LayoutImageCacheCubit cubit(lookup());
  // Loads img0 to img50 one after another, one more than the limit, so their age order is certain.
  for (int i = 0; i < 51; ++i) {
    const QString id = QStringLiteral("img%1").arg(i);
    file(id);
    load(cubit, id);
  }
  EXPECT_EQ(cubit.state().imageCache.size(), kLayoutImageCacheLimit);
  EXPECT_FALSE(cubit.state().imageCache.contains(QStringLiteral("img0")));
  EXPECT_TRUE(cubit.state().imageCache.contains(QStringLiteral("img50")));
  // Coming back as the newest entry, img0 pushes out img1, by then the oldest.
  load(cubit, QStringLiteral("img0"));
  EXPECT_TRUE(cubit.state().imageCache.contains(QStringLiteral("img0")));
  EXPECT_FALSE(cubit.state().imageCache.contains(QStringLiteral("img1")));

  const LayoutImageCacheState before = cubit.state();
  // img5 is already cached, so losing its file must not change the state.
  QFile::remove(path(QStringLiteral("img5.png")));
  load(cubit, QStringLiteral("gone"));
  load(cubit, QStringLiteral("broken"));
  load(cubit, QStringLiteral("broken"));
  EXPECT_EQ(cubit.state(), before);
  // Two lookups for two attempts: a failure is not stored, so the next load tries again.
  EXPECT_EQ(asked[QStringLiteral("broken")], 2);
}

}  // namespace
}  // namespace tellwick::page_layout
