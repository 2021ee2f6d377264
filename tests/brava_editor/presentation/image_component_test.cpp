/*
 * Checks which image sources may be loaded and how an image component's height follows the state
 * of its load. The component asks the shared cache at each update, so a test waits on the cache
 * and then updates again to see the result.
 */
#include "brava_editor/presentation/image_component.h"
#include "support/test_support.h"

#include <QImage>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

class ImageComponentTest : public tellwick::testing::TempDirTest {};

TEST_F(ImageComponentTest, SourcesOutsideTheDataFoldersAreRefused) {
  QDir().mkpath(path("data"));
  QImage(4, 4, QImage::Format_RGB32).save(path("data/a.png"));
  // A real image next to the data folder, so its refusal comes from where it lies and not from a
  // missing file.
  QImage(4, 4, QImage::Format_RGB32).save(path("outside.png"));
  const QStringList folders{path("data")};
  struct Case {
    QString url;
    bool allowed;
  };
  // "data/../outside.png" starts with the allowed folder as text but leads out of it, so comparing
  // the start of the string is not enough. The two share forms name another machine and are
  // refused although they look like paths.
  const Case cases[] = {
      {QStringLiteral("https://example.org/a.png"), true},
      {QStringLiteral("http://example.org/a.png"), true},
      {path("data/a.png"), true},
      {QUrl::fromLocalFile(path("data/a.png")).toString(), true},
      {path("data/../outside.png"), false},
      {path("outside.png"), false},
      {QStringLiteral("\\\\host\\share\\a.png"), false},
      {QStringLiteral("//host/share/a.png"), false},
      {QStringLiteral("ftp://example.org/a.png"), false},
      {QStringLiteral("data:image/png;base64,AAAA"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.toStdString());
    EXPECT_EQ(isImageSourceAllowed(c.url, folders), c.allowed);
  }
}

TEST_F(ImageComponentTest, LoadingTakesNoHeightAFailureShowsTheBoxAndNothingIsFetchedTwice) {
  QDir().mkpath(path("data"));
  QImage(300, 150, QImage::Format_RGB32).save(path("data/a.png"));
  QFile broken(path("data/broken.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not an image");
  broken.close();
  ImageCache cache({path("data")});

  ImageComponentViewModel unc(QStringLiteral("u"), std::nullopt, QStringLiteral("\\\\host\\share\\a.png"));
  ImageComponent refused;
  // Refused at the first update, with the failure box already in place and nothing fetched.
  refused.update(unc, 200, cache);
  EXPECT_TRUE(refused.showsFailure());
  EXPECT_EQ(refused.size().height(), ImageComponent::kFailureHeight);
  EXPECT_EQ(cache.fetchCount(), 0);

  ImageComponentViewModel good(QStringLiteral("i"), std::nullopt, path("data/a.png"));
  ImageComponent image;
  image.update(good, 200, cache);
  EXPECT_EQ(image.size().height(), 0);
  // Asking again is how the state is polled. It must not begin another load, which the count at
  // the end confirms.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return cache.request(good.imageUrl) == ImageCache::State::ready; }));
  image.update(good, 200, cache);
  // The image is 300 by 150, so at width 200 the height is 150 * 200 / 300 = 100. At 600 it keeps
  // its own 150.
  EXPECT_DOUBLE_EQ(image.size().height(), 100);
  image.update(good, 600, cache);
  EXPECT_DOUBLE_EQ(image.size().height(), 150);

  ImageComponentViewModel bad(QStringLiteral("b"), std::nullopt, path("data/broken.png"));
  ImageComponent failed;
  failed.update(bad, 200, cache);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return cache.request(bad.imageUrl) == ImageCache::State::failed; }));
  failed.update(bad, 200, cache);
  EXPECT_TRUE(failed.showsFailure());
  // One fetch for the good file and one for the broken one, however often they were requested; a
  // failed load is not tried again.
  EXPECT_EQ(cache.fetchCount(), 2);
}

}  // namespace
}  // namespace tellwick::editor
