// Pages of a PDF written here drawn as pictures: sizes at a resolution, the
// picture itself, what cannot be drawn, and drawing on two threads at once.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <thread>
#include <vector>

#include "platform/pdf/pdf_rasterizer.h"

namespace tellwick::pdf {
namespace {

// A 6 × 9 in page per band: page n has a black band (n + 1) tenths high at the top.
QByteArray bandedPdf(int pages) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(6, 9), QPageSize::Inch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
      if (page > 0) writer.newPage();
      painter.fillRect(QRectF(0, 0, 432, 64.8 * (page + 1)), Qt::black);
    }
  }
  return out;
}

TEST(PdfRasterizer, DrawsEachPageAtTheAskedResolutionOnWhitePaper) {
  const QByteArray bytes = bandedPdf(2);
  const auto rasterizer = PdfRasterizer::open(bytes);
  ASSERT_TRUE(rasterizer);
  EXPECT_EQ(rasterizer->pageCount(), 2);
  EXPECT_EQ(rasterizer->pagePointSize(1), QSizeF(432, 648));
  EXPECT_TRUE(rasterizer->pagePointSize(2).isEmpty());
  struct Case {
    int page;
    int dpi;
    QSize size;  // empty: nothing drawn
  };
  for (const Case& c : {Case{0, 150, {900, 1350}}, Case{1, 75, {450, 675}}, Case{1, 72, {432, 648}},
                        Case{2, 150, {}}, Case{-1, 150, {}}, Case{0, 0, {}}}) {
    SCOPED_TRACE(::testing::Message() << "page " << c.page << " at " << c.dpi);
    const QImage image = rasterizer->render(c.page, c.dpi);
    if (c.size.isEmpty()) {
      EXPECT_TRUE(image.isNull());
      continue;
    }
    ASSERT_EQ(image.size(), c.size);
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    // The band reaches (page + 1) tenths down: black above, white paper below.
    const int edge = c.size.height() * (c.page + 1) / 10;
    EXPECT_EQ(image.pixel(c.size.width() / 2, edge - 5), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(c.size.width() / 2, edge + 5), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(c.size.width() - 1, c.size.height() - 1), qRgb(255, 255, 255));
  }
}

TEST(PdfRasterizer, BytesThatAreNoPdfGiveNothing) {
  for (const QByteArray& bytes : {QByteArray(), QByteArray("not a pdf")}) {
    EXPECT_FALSE(PdfRasterizer::open(bytes));
    EXPECT_TRUE(rasterisePdfPage(bytes, 0, 150).isNull());
  }
  // A file cut short may open as a repaired document, but has no page to draw.
  EXPECT_TRUE(rasterisePdfPage(bandedPdf(1).left(200), 0, 150).isNull());
}

// The proof opens a document per pass, on whichever worker runs it: several
// at once each draw their own pages right.
TEST(PdfRasterizer, DocumentsOnSeparateThreadsDrawAtOnce) {
  const QByteArray bytes = bandedPdf(4);
  std::vector<QImage> drawn(8);
  std::vector<std::thread> threads;
  for (std::size_t slot = 0; slot < drawn.size(); ++slot) {
    threads.emplace_back([&bytes, &drawn, slot] { drawn[slot] = rasterisePdfPage(bytes, int(slot % 4), 150); });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t slot = 0; slot < drawn.size(); ++slot) {
    SCOPED_TRACE(slot);
    ASSERT_EQ(drawn[slot].size(), QSize(900, 1350));
    const int edge = 135 * (int(slot % 4) + 1);
    EXPECT_EQ(drawn[slot].pixel(450, edge - 5), qRgb(0, 0, 0));
    EXPECT_EQ(drawn[slot].pixel(450, edge + 5), qRgb(255, 255, 255));
  }
}

}  // namespace
}  // namespace tellwick::pdf
