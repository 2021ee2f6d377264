#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPdfView>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>
#include <zlib.h>

#include "features/research/presentation/research_viewers.h"
#include "features/research/presentation/scaled_png_reader.h"

namespace tellwick::research {
namespace {

class ResearchViewersTest : public ::testing::Test {
 protected:
  QString file(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  static QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  }
  // A PNG written by hand: `rows` are the filtered scan lines as the file
  // stores them; `before` are chunks that go ahead of the picture data.
  static QByteArray handPng(quint32 width, quint32 height, int bitDepth, int colorType, bool interlaced,
                            const QByteArray& rows, const QList<QPair<QByteArray, QByteArray>>& before = {}) {
    const auto chunk = [](const char* type, const QByteArray& data) {
      QByteArray out;
      const auto be = [&out](quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.append(char((v >> shift) & 0xFF));
      };
      be(quint32(data.size()));
      const QByteArray body = QByteArray(type, 4) + data;
      out += body;
      be(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
      return out;
    };
    QByteArray header;
    for (quint32 v : {width, height}) {
      for (int shift = 24; shift >= 0; shift -= 8) header.append(char((v >> shift) & 0xFF));
    }
    header += char(bitDepth);
    header += char(colorType);
    header += QByteArray("\x00\x00", 2);
    header += char(interlaced ? 1 : 0);
    uLongf packed = compressBound(uLong(rows.size()));
    QByteArray idat(qsizetype(packed), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef*>(idat.data()), &packed, reinterpret_cast<const Bytef*>(rows.constData()), uLong(rows.size()));
    idat.resize(qsizetype(packed));
    QByteArray out = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header);
    for (const auto& [type, data] : before) out += chunk(type.constData(), data);
    return out + chunk("IDAT", idat) + chunk("IEND", {});
  }
  // An 8-bit grey PNG written by hand.
  static QByteArray greyPng(quint32 width, quint32 height, bool interlaced, const QByteArray& rows) {
    return handPng(width, height, 8, 0, interlaced, rows);
  }
  // The largest channel difference between our row-by-row decode within `bound` and Qt's reader scaled smoothly to it.
  static int worstDifferenceFromQt(const QString& path, QSize bound, QSize expected) {
    const QImage ours = readScaledPng(path, bound, 256);
    EXPECT_EQ(ours.size(), expected);
    if (ours.size() != expected) return 255;
    const QImage theirs = QImageReader(path)
                              .read()
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .scaled(ours.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(ours.format());
    int worst = 0;
    for (int y = 0; y < ours.height(); ++y) {
      for (int x = 0; x < ours.width(); ++x) {
        const QRgb a = ours.pixel(x, y);
        const QRgb b = theirs.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
      }
    }
    return worst;
  }
  static QByteArray pdf(int pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
      if (i) writer.newPage();
      painter.drawText(100, 100, QStringLiteral("Page %1").arg(i + 1));
    }
    painter.end();
    return bytes;
  }
  template <class Viewer>
  static void waitFor(Viewer& viewer) {
    QSignalSpy finished(&viewer, &Viewer::finished);
    if (!viewer.isFinished()) {
      ASSERT_TRUE(finished.wait(30000));
    }
  }
  QTemporaryDir dir;
};

TEST_F(ResearchViewersTest, ImagesZoomWithinTheirBoundsAndResetAfterAPan) {
  QImage image(1600, 1200, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  ResearchImageViewer viewer(file(QStringLiteral("photo.png"), png(image)));
  viewer.resize(400, 300);
  viewer.show();
  waitFor(viewer);
  ASSERT_TRUE(viewer.isLoaded());
  for (int i = 0; i < 10; ++i) viewer.zoomInButton()->click();
  EXPECT_DOUBLE_EQ(viewer.scale(), 5.0);
  viewer.resetButton()->click();
  for (int i = 0; i < 3; ++i) viewer.zoomOutButton()->click();
  EXPECT_DOUBLE_EQ(viewer.scale(), 0.5);

  viewer.resetButton()->click();
  const QPoint centred(viewer.view()->horizontalScrollBar()->value(), viewer.view()->verticalScrollBar()->value());
  viewer.zoomInButton()->click();
  viewer.zoomInButton()->click();
  viewer.view()->horizontalScrollBar()->setValue(viewer.view()->horizontalScrollBar()->minimum());
  viewer.view()->verticalScrollBar()->setValue(viewer.view()->verticalScrollBar()->minimum());
  viewer.resetButton()->click();
  EXPECT_DOUBLE_EQ(viewer.scale(), 1.0);
  EXPECT_EQ(QPoint(viewer.view()->horizontalScrollBar()->value(), viewer.view()->verticalScrollBar()->value()), centred);
  // Scale 1 fits the whole image inside.
  const QRectF shown = viewer.view()->transform().mapRect(QRectF(QPointF(), QSizeF(image.size())));
  EXPECT_LE(shown.width(), viewer.view()->viewport()->width() + 1);
  EXPECT_LE(shown.height(), viewer.view()->viewport()->height() + 1);
}

TEST_F(ResearchViewersTest, HostileImagesEndOnAMessageOrScaledWithinTheLimit) {
  QImage small(64, 64, QImage::Format_RGB32);
  small.fill(Qt::red);
  const QByteArray whole = png(small);
  // 12,000 x 12,000 would decode through 576 MB, past the limit: read row by row and scaled instead.
  QImage huge(12000, 12000, QImage::Format_Mono);
  huge.fill(1);
  const QByteArray hugePng = png(huge);
  // Wider than the largest side but within the limit: scaled on decode.
  QImage wide(9000, 4000, QImage::Format_Mono);
  wide.fill(0);
  const struct {
    QString name;
    QByteArray bytes;
    QString message;
  } cases[] = {
      {QStringLiteral("truncated.png"), whole.left(whole.size() / 2), QStringLiteral("Failed to load image")},
      {QStringLiteral("empty.png"), QByteArray(), QStringLiteral("Failed to load image")},
      {QStringLiteral("lies.png"), QByteArray("plain text, not an image"), QStringLiteral("Failed to load image")},
      {QStringLiteral("huge.png"), hugePng, QString()},
      {QStringLiteral("huge-truncated.png"), hugePng.left(2000), QStringLiteral("Failed to load image")},
      // 60,000 x 60,000 in a few bytes: refused before any row is read.
      {QStringLiteral("claims.png"), greyPng(60000, 60000, false, QByteArray(64, '\0')), QStringLiteral("Failed to load image")},
      {QStringLiteral("wide.png"), png(wide), QString()},
      // A GIF that claims 65,535 x 65,535 pixels in a few bytes.
      {QStringLiteral("bomb.gif"),
       QByteArray("GIF89a\xff\xff\xff\xff\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                  "\x2c\x00\x00\x00\x00\xff\xff\xff\xff\x00\x02\x02\x44\x01\x00\x3b", 35),
       QStringLiteral("Failed to load image")},
  };
  for (const auto& c : cases) {
    ResearchImageViewer viewer(file(c.name, c.bytes));
    waitFor(viewer);
    EXPECT_EQ(viewer.message(), c.message) << c.name.toStdString();
    if (c.message.isEmpty()) {
      ASSERT_TRUE(viewer.isLoaded()) << c.name.toStdString();
      EXPECT_LE(std::max(viewer.imageSize().width(), viewer.imageSize().height()), kMaxImageSide);
    }
  }
  const QString gone = file(QStringLiteral("gone.png"), whole);
  QFile::remove(gone);
  ResearchImageViewer missing(gone);
  waitFor(missing);
  EXPECT_EQ(missing.message(), QStringLiteral("Image file not found"));
}

// The rows of a picture too large to decode whole are averaged down as read:
// colours, transparency and an interlaced file's last pass come through.
TEST_F(ResearchViewersTest, APictureTooLargeToDecodeWholeKeepsItsContent) {
  QImage halves(10000, 100, QImage::Format_ARGB32);
  halves.fill(Qt::transparent);
  QPainter(&halves).fillRect(0, 0, 5000, 100, QColor(200, 40, 10));
  const DecodedImage decoded = decodeResearchImage(file(QStringLiteral("halves.png"), png(halves)));
  ASSERT_TRUE(decoded.error.isEmpty());
  EXPECT_EQ(decoded.image.size(), QSize(8192, 81));
  EXPECT_EQ(decoded.image.pixel(10, 40), qRgb(200, 40, 10));
  EXPECT_EQ(qAlpha(decoded.image.pixel(8000, 40)), 0);
  EXPECT_EQ(qAlpha(decoded.image.pixel(4000, 40)), 255);

  // 9,000 x 16, black above white, interlaced: its last pass holds the odd rows.
  QByteArray rows;
  const int passColumns[7] = {(9000 + 7) / 8, (9000 + 3) / 8, (9000 + 3) / 4, (9000 + 1) / 4, (9000 + 1) / 2, 9000 / 2, 9000};
  const int passRows[7][2] = {{0, 8}, {0, 8}, {4, 8}, {0, 4}, {2, 4}, {0, 2}, {1, 2}};
  for (int pass = 0; pass < 7; ++pass) {
    for (int y = passRows[pass][0]; y < 16; y += passRows[pass][1]) {
      rows += '\0';
      rows += QByteArray(passColumns[pass], y < 8 ? '\0' : '\xFF');
    }
  }
  const DecodedImage interlaced = decodeResearchImage(file(QStringLiteral("interlaced.png"), greyPng(9000, 16, true, rows)));
  ASSERT_TRUE(interlaced.error.isEmpty());
  ASSERT_EQ(interlaced.image.width(), 8192);
  EXPECT_EQ(interlaced.image.pixel(100, 0), qRgb(0, 0, 0));
  EXPECT_EQ(interlaced.image.pixel(100, interlaced.image.height() - 1), qRgb(255, 255, 255));
}

// Averaged as the rows come, by whole 4 x 4 boxes, a picture is the one Qt's
// own reader gives scaled smoothly to the same size: opaque and with
// transparency, at every pixel.
TEST_F(ResearchViewersTest, ARowByRowDecodeEqualsQtsReaderScaledTheSameWay) {
  for (const bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "with transparency" : "opaque");
    QImage source(1024, 768, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(source.scanLine(y));
      for (int x = 0; x < source.width(); ++x) {
        line[x] = qRgba((x * 7 + y * 3) & 255, (x * y / 64) & 255, (x ^ y) & 255, alpha ? ((x + 2 * y) & 255) | 0x40 : 255);
      }
    }
    const QString path = file(alpha ? QStringLiteral("boxes-alpha.png") : QStringLiteral("boxes.png"), png(source));
    // Rounding alone: a box a column or a row off moves a channel by 7 or more.
    EXPECT_LE(worstDifferenceFromQt(path, QSize(256, 256), QSize(256, 192)), 3);
  }
}

// Palette and low-bit grey rows are summed packed, each index looked up: the
// same picture as Qt's reader gives, transparency included, also past 8 bits
// of runs (an uneven 1,000 px wide scale) and interlaced.
TEST_F(ResearchViewersTest, PackedPaletteAndGreyRowsDecodeAsQtsReaderDoes) {
  struct Case {
    const char* name;
    int bitDepth;
    int colorType;  // 0 grey, 3 palette
    bool transparency;
    bool interlaced;
  };
  const Case cases[] = {
      {"1-bit grey", 1, 0, false, false}, {"1-bit grey interlaced", 1, 0, false, true},
      {"2-bit grey, one level clear", 2, 0, true, false}, {"4-bit grey", 4, 0, false, false},
      {"1-bit palette", 1, 3, false, false}, {"2-bit palette, clear entries", 2, 3, true, false},
      {"4-bit palette", 4, 3, false, false}, {"8-bit palette, clear entries", 8, 3, true, false},
      {"8-bit palette interlaced", 8, 3, false, true},
  };
  const int width = 1000, height = 768;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int entries = 1 << c.bitDepth;
    const auto index = [entries](int x, int y) { return ((x / 3 + y / 5) ^ (x * y >> 6) ^ (x + 2 * y)) % entries; };
    // One packed, filter-less scan line of the columns x0, x0 + step, ... of row y.
    const auto line = [&](int y, int x0, int step) {
      QByteArray out(1, '\0');
      int bits = 0;
      unsigned byte = 0;
      for (int x = x0; x < width; x += step) {
        byte = (byte << c.bitDepth) | unsigned(index(x, y));
        bits += c.bitDepth;
        if (bits == 8) {
          out += char(byte);
          bits = 0;
          byte = 0;
        }
      }
      if (bits) out += char(byte << (8 - bits));
      return out;
    };
    QByteArray rows;
    if (c.interlaced) {
      const int starts[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4}, {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
      for (const auto& [x0, dx, y0, dy] : starts) {
        if (x0 >= width) continue;
        for (int y = y0; y < height; y += dy) rows += line(y, x0, dx);
      }
    } else {
      for (int y = 0; y < height; ++y) rows += line(y, 0, 1);
    }
    QList<QPair<QByteArray, QByteArray>> before;
    if (c.colorType == 3) {
      QByteArray plte;
      for (int i = 0; i < entries; ++i) for (const int v : {i * 37, 255 - i * 11, i * i * 5}) plte += char(v & 0xFF);
      before.append({"PLTE", plte});
      if (c.transparency) {
        QByteArray trns;
        for (int i = 0; i < entries; ++i) trns += char(i % 3 == 0 ? 255 : i * 29 % 256);
        before.append({"tRNS", trns});
      }
    } else if (c.transparency) {
      before.append({"tRNS", QByteArray("\x00\x01", 2)});
    }
    const QString path = file(QStringLiteral("packed.png"), handPng(width, height, c.bitDepth, c.colorType, c.interlaced, rows, before));
    // 1,000 -> 250 is four whole columns a pixel; an interlaced picture has only its odd rows summed.
    if (!c.interlaced) {
      EXPECT_LE(worstDifferenceFromQt(path, QSize(250, 250), QSize(250, 192)), 3);
    }
    const QImage whole = QImageReader(path).read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(whole.isNull());
    const int srcRows = c.interlaced ? height / 2 : height;
    // 12 px: boxes of about 84 x 85 pixels, past the 1-bit masks' eight bytes and the table of box colours.
    for (const int side : {250, 640, 12}) {
      if (c.interlaced && side == 640) continue;
      const QImage ours = readScaledPng(path, QSize(side, side), 256);
      ASSERT_EQ(ours.width(), side);
      const int tw = ours.width(), th = ours.height();
      // An output pixel is the mean of its box of source pixels: a few, against that mean.
      for (const auto& [ox, oy] : {std::pair{0, 0}, std::pair{tw / 2 + 1, th / 3}, std::pair{tw - 1, th - 1}, std::pair{tw / 7, th - 2}}) {
        const int sx0 = (ox * width + tw - 1) / tw, sx1 = ((ox + 1) * width + tw - 1) / tw;
        const int sy0 = (oy * srcRows + th - 1) / th, sy1 = ((oy + 1) * srcRows + th - 1) / th;
        double r = 0, g = 0, b = 0, a = 0;
        for (int sy = sy0; sy < sy1; ++sy) {
          const int y = c.interlaced ? 2 * sy + 1 : sy;
          for (int x = sx0; x < sx1; ++x) {
            const QRgb p = whole.pixel(x, y);
            r += qRed(p) * qAlpha(p);
            g += qGreen(p) * qAlpha(p);
            b += qBlue(p) * qAlpha(p);
            a += qAlpha(p);
          }
        }
        const double n = double(sx1 - sx0) * (sy1 - sy0);
        ASSERT_GT(n, 0);
        // The output is premultiplied, as pixel() gives it.
        const QRgb got = ours.pixel(ox, oy);
        EXPECT_NEAR(qAlpha(got), a / n, 1.0) << side << ": " << ox << "," << oy;
        EXPECT_NEAR(qRed(got), r / n / 255.0, 1.0) << side << ": " << ox << "," << oy;
        EXPECT_NEAR(qGreen(got), g / n / 255.0, 1.0) << side << ": " << ox << "," << oy;
        EXPECT_NEAR(qBlue(got), b / n / 255.0, 1.0) << side << ": " << ox << "," << oy;
      }
    }
  }
}

TEST_F(ResearchViewersTest, PdfsShowTheirPagesOrTheCard) {
  ResearchPdfViewer pages(file(QStringLiteral("chart.pdf"), pdf(3)), QStringLiteral("Chart"));
  waitFor(pages);
  EXPECT_EQ(pages.shown(), QStringLiteral("pages"));
  EXPECT_EQ(pages.pageCount(), 3);
  ASSERT_TRUE(pages.pdfView());
  EXPECT_EQ(pages.pdfView()->pageMode(), QPdfView::PageMode::MultiPage);

  // Stored under an id; named as the writer imported it.
  ResearchPdfViewer damaged(file(QStringLiteral("5d0c7f2a-91b4-4e1e-8c55-0a6f3b2d9e11.pdf"),
                                 QByteArray("%PDF-1.4\n garbage \x01\x02 no objects")),
                            QStringLiteral("tide-tables"));
  waitFor(damaged);
  EXPECT_EQ(damaged.shown(), QStringLiteral("failed"));
  QStringList texts;
  for (QLabel* label : damaged.findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("This PDF could not be opened."))) << texts.join(" | ").toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("PDF Document")));
  EXPECT_TRUE(texts.contains(QStringLiteral("tide-tables.pdf"))) << texts.join(" | ").toStdString();

  // A file cut in half ends on the pages or the card, and the viewer goes away while one is opening.
  const QByteArray whole = pdf(3);
  ResearchPdfViewer truncated(file(QStringLiteral("truncated.pdf"), whole.left(whole.size() / 2)), QStringLiteral("Cut"));
  waitFor(truncated);
  EXPECT_TRUE(truncated.shown() == QLatin1String("pages") || truncated.shown() == QLatin1String("failed"));
  delete new ResearchPdfViewer(file(QStringLiteral("again.pdf"), whole), QStringLiteral("Again"));

  // Locked with a password (made with qpdf where it is installed): the card, never a prompt.
  const QString plain = file(QStringLiteral("plain.pdf"), whole);
  const QString locked = dir.filePath(QStringLiteral("locked.pdf"));
  if (QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QStringLiteral("user-secret"),
                                                 QStringLiteral("owner-secret"), QStringLiteral("256"),
                                                 QStringLiteral("--"), plain, locked}) == 0) {
    ResearchPdfViewer encrypted(locked, QStringLiteral("Locked"));
    waitFor(encrypted);
    EXPECT_EQ(encrypted.shown(), QStringLiteral("failed"));
  }

  // 200 MB behind a PDF header (sparse on disk): opened on a worker, ending on the card.
  const QString large = file(QStringLiteral("large.pdf"), QByteArray("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"));
  {
    QFile grow(large);
    ASSERT_TRUE(grow.open(QIODevice::ReadWrite));
    ASSERT_TRUE(grow.resize(200LL * 1024 * 1024));
  }
  ResearchPdfViewer huge(large, QStringLiteral("Large"));
  EXPECT_EQ(huge.shown(), QStringLiteral("loading"));
  waitFor(huge);
  EXPECT_EQ(huge.shown(), QStringLiteral("failed"));

  ResearchPdfViewer missing(dir.filePath(QStringLiteral("none.pdf")), QStringLiteral("None"));
  EXPECT_EQ(missing.shown(), QStringLiteral("missing"));
  texts.clear();
  for (QLabel* label : missing.findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("PDF file not found")));
}

TEST_F(ResearchViewersTest, TextShowsAsStoredOrTheReadingError) {
  auto* markdown = ResearchTextViewer::forFile(file(QStringLiteral("notes.md"), "# Tides\n\n*spring* tides"));
  waitFor(*markdown);
  EXPECT_EQ(markdown->editor()->toPlainText(), QStringLiteral("# Tides\n\n*spring* tides"));
  EXPECT_TRUE(markdown->editor()->isReadOnly());
  delete markdown;

  auto* latin = ResearchTextViewer::forFile(file(QStringLiteral("latin.txt"), QByteArray("caf\xe9")));
  waitFor(*latin);
  EXPECT_EQ(latin->message(), QStringLiteral("Error reading file: the file is not UTF-8 text"));
  delete latin;

  // Numbered lines: a part lost or doubled where the text goes in piece by piece would show.
  QByteArray lines;
  for (int n = 0; lines.size() < 20 * 1024 * 1024; ++n) lines += QByteArray::number(n).rightJustified(9, '0') + QByteArray(70, 'x') + '\n';
  lines.truncate(20 * 1024 * 1024);
  auto* big = ResearchTextViewer::forFile(file(QStringLiteral("big.txt"), lines));
  int shownFirst = -1;
  QObject::connect(big, &ResearchTextViewer::textShown, big, [&] { shownFirst = big->editor()->document()->characterCount(); });
  waitFor(*big);
  const QString shown = big->editor()->toPlainText();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("Showing the first 10 MB of 20.0 MB.")));
  const QString body = shown.left(shown.lastIndexOf(QStringLiteral("Showing"))).trimmed();
  EXPECT_GT(body.size(), 10 * 1000 * 1000);
  EXPECT_TRUE(QString::fromLatin1(lines).startsWith(body));
  // The first screens were shown before the rest went in.
  EXPECT_GT(shownFirst, 0);
  EXPECT_LT(shownFirst, shown.size() / 10);
  delete big;

  auto* clip = ResearchTextViewer::forText(QStringLiteral("<b>kept</b> as typed"));
  EXPECT_EQ(clip->editor()->toPlainText(), QStringLiteral("<b>kept</b> as typed"));
  delete clip;
}

}  // namespace
}  // namespace tellwick::research
