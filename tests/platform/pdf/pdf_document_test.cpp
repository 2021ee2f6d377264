// The document as readers that did not come from us see it: qpdf accepts
// it, poppler reads its metadata, fonts, images and text back.

#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_join.h"

#include <QBuffer>
#include <QDir>
#include <QFuture>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>
#include <zlib.h>

#include <thread>

#include "platform/fonts/font_registry.h"
#include "platform/pdf/pdf_canvas.h"
#include "platform/pdf/pdf_join.h"
#include "platform/pdf/pdf_layout_elements.h"
#include "platform/pdf/pdf_rich_text.h"
#include "platform/pdf/pdf_stream_compression.h"
#include "platform/pdf/pdf_tools.h"

namespace tellwick::pdf {
namespace {

using testing::pdfPageText;
using testing::runPdfTool;

// All but the size keeps the style's defaults, so callers name a size only where a head, foot or
// title differs from 12.
PdfElementPtr text(const QString& s, double size = 12) {
  PdfTextStyle style;
  style.fontSize = size;
  return std::make_shared<PdfText>(s, style);
}

// A face that cannot be loaded marks the test as failed but still yields the basic font, so the
// caller can go on with a usable value.
PdfFont shippedFont(const QString& file) {
  auto font = PdfFont::fromFile(QDir(fonts::defaultFontsDir()).filePath(file));
  EXPECT_TRUE(font.ok()) << file.toStdString();
  return font.ok() ? *font : PdfFont::basic();
}

// Most tests save through here, which adds a qpdf check of the whole file wherever that tool is
// installed. A failed save is recorded and gives empty bytes. Tests that expect a failure call
// doc.save() themselves.
QByteArray save(PdfDocument& doc) {
  auto bytes = doc.save();
  EXPECT_TRUE(bytes.ok());
  if (!bytes.ok()) return {};
  if (testing::hasPdfTool(QStringLiteral("qpdf"))) {
    EXPECT_TRUE(runPdfTool(QStringLiteral("qpdf"), {QStringLiteral("--check")}, *bytes).has_value());
  }
  return *bytes;
}

// `count` pages of content in a flow whose feet show the page number.
PdfMultiPage numberedFlow(int count) {
  PdfMultiPage flow;
  flow.header = [](const PdfPageContext&) { return text(QStringLiteral("Running head"), 10); };
  // The foot carries the number in the document and the body the place in the flow. When other
  // pages come first the two differ, and a test can tell them apart.
  flow.footer = [](const PdfPageContext& page) {
    return std::make_shared<PdfCenter>(text(QStringLiteral("page-%1").arg(page.pageNumber), 10));
  };
  for (int i = 0; i < count; ++i) {
    // Breaks stand between bodies, not before the first, so 3 gives body, break, body, break,
    // body: three pages. A count of 0 leaves the flow without children for callers that add their
    // own.
    if (i > 0) flow.children.push_back(std::make_shared<PdfPageBreak>());
    flow.children.push_back(text(QStringLiteral("Body %1").arg(i + 1)));
  }
  return flow;
}

TEST(PdfDocumentTest, MetadataAndPageSizeReadBack) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdfinfo"));
  // The ampersand and angle brackets need escaping in the XML metadata, so a title or author
  // written there raw would show up below.
  PdfDocument doc({QStringLiteral("The Harbour & the Tide"), QStringLiteral("Ada <Quill>")});
  doc.addPage({PdfPageFormat::letter(), text(QStringLiteral("Hello"))});
  const QByteArray pdf = save(doc);

  const auto info = runPdfTool(QStringLiteral("pdfinfo"), {}, pdf);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->contains(QStringLiteral("612 x 792 pts"))) << info->toStdString();
  EXPECT_TRUE(info->contains(QStringLiteral("The Harbour & the Tide"))) << info->toStdString();
  // This prints the XMP packet as it is stored, so the author is looked for with its brackets as
  // entities, unlike the title in the plain listing above.
  const auto meta = runPdfTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta")}, pdf);
  ASSERT_TRUE(meta);
  EXPECT_TRUE(meta->contains(QStringLiteral("Ada &lt;Quill&gt;"))) << meta->toStdString();
}

TEST(PdfDocumentTest, AuthorIsLeftOutWhenAbsent) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdfinfo"));
  PdfDocument doc({QStringLiteral("Untitled"), std::nullopt});
  const QByteArray pdf = save(doc);  // no pages: one blank page
  const auto meta = runPdfTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta")}, pdf);
  ASSERT_TRUE(meta);
  EXPECT_FALSE(meta->contains(QStringLiteral("dc:creator")));
  EXPECT_FALSE(runPdfTool(QStringLiteral("pdfinfo"), {}, pdf).value_or(QString()).contains(QStringLiteral("Author:")));
  // The report counts the blank page as well, so it agrees with the file and not with the number
  // of pages added.
  EXPECT_EQ(doc.report().pages().size(), 1u);
}

TEST(PdfDocumentTest, ThreePageFlowNumbersItsFeet) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  PdfDocument doc;
  doc.addMultiPage(numberedFlow(3));
  const QByteArray pdf = save(doc);
  // The report is read after the save, which is what lays the flow out and fills it.
  ASSERT_EQ(doc.report().pages().size(), 3u);
  for (int page = 1; page <= 3; ++page) {
    const auto t = pdfPageText(pdf, page);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->contains(QStringLiteral("page-%1").arg(page))) << t->toStdString();
    EXPECT_TRUE(t->contains(QStringLiteral("Body %1").arg(page))) << t->toStdString();
  }
}

// The token is looked at before each page: cancelled while page 2 is made,
// the save ends before page 3 with no bytes; cancelled before, it makes none.
TEST(PdfDocumentTest, CancellingStopsBetweenPagesWithNoBytes) {
  // The flow's foot holds a copy of this token and save() is given another. Cancelling through one
  // is seen through the other, so the copies share their state.
  CancelToken cancel;
  PdfDocument doc;
  doc.addPage({PdfPageFormat::letter(), text(QStringLiteral("Title page"))});
  PdfMultiPage flow = numberedFlow(5);
  flow.footer = [cancel](const PdfPageContext& page) {
    // The title page is number 1, so this fires on the flow's first page, while that page is still
    // being made.
    if (page.pageNumber == 2) cancel.cancel();
    return text(QStringLiteral("foot"));
  };
  doc.addMultiPage(std::move(flow));
  auto bytes = doc.save(cancel);
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error().code, PdfErrorCode::Cancelled);
  EXPECT_EQ(bytes.error().toString(), QStringLiteral("cancelled"));
  // The page in progress is completed and reported: the title page and the first of the five flow
  // pages.
  EXPECT_EQ(doc.report().pages().size(), 2u);

  PdfDocument before;
  before.addPage({PdfPageFormat::letter(), text(QStringLiteral("Title page"))});
  // The token stays cancelled after the first save, so using it again covers a save that is
  // cancelled before it begins.
  auto none = before.save(cancel);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().code, PdfErrorCode::Cancelled);
  EXPECT_TRUE(before.report().pages().empty());
}

TEST(PdfDocumentTest, FlowAfterASinglePageCountsThatPage) {
  PdfDocument doc;
  doc.addPage({PdfPageFormat::letter(), text(QStringLiteral("Title page"))});
  std::vector<PdfPageContext> seen;
  PdfMultiPage flow = numberedFlow(2);
  // Replaces only the head; the foot from numberedFlow stays and prints the page number looked for
  // at the end. The head refers to `seen`, which therefore has to outlive the save.
  flow.header = [&seen](const PdfPageContext& page) {
    seen.push_back(page);
    return text(QStringLiteral("head"));
  };
  doc.addMultiPage(std::move(flow));
  const QByteArray pdf = save(doc);
  // Two contexts for two pages: on one flow the head is built once a page.
  ASSERT_EQ(seen.size(), 2u);
  // pageNumber counts from 1 over the whole document, flowIndex from 0 within the flow. The flow's
  // first page is therefore number 2 with index 0.
  EXPECT_EQ(seen[0].pageNumber, 2);
  EXPECT_EQ(seen[0].flowIndex, 0);
  EXPECT_EQ(seen[1].pageNumber, 3);
  EXPECT_EQ(seen[1].flowIndex, 1);
  if (testing::hasPdfTool(QStringLiteral("pdftotext"))) {
    EXPECT_TRUE(pdfPageText(pdf, 2)->contains(QStringLiteral("page-2")));
  }
}

// Pages printed before the document (a title page left out of a preview)
// count in its numbers and in which side a page falls on, on one thread or
// several.
TEST(PdfDocumentTest, PagesBeforeCountInTheNumbersAndTheSides) {
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    // The last value is the count of pages before. With 1, the two flows of two pages are numbered
    // 2, 3, 4 and 5.
    PdfDocument doc({QStringLiteral("The Tide"), std::nullopt, 1});
    doc.setThreads(threads);
    std::vector<std::pair<int, double>> seen;
    for (int flows = 0; flows < 2; ++flows) {
      PdfMultiPage flow = numberedFlow(2);
      PdfPageFormat format = PdfPageFormat::letter();
      // In a mirrored format the left margin is the inside one, as on a right-hand page. A
      // left-hand page swaps the two, so its left margin is 40.
      format.marginLeft = 90;
      format.marginRight = 40;
      format.mirrored = true;
      flow.format = format;
      // Looked at on one thread only: on two each run's heads are built twice.
      if (threads == 1) {
        flow.header = [&seen](const PdfPageContext& page) {
          seen.emplace_back(page.pageNumber, page.format.marginLeft);
          return text(QStringLiteral("head"));
        };
      }
      doc.addMultiPage(std::move(flow));
    }
    const QByteArray pdf = save(doc);
    // The recording head is set only for one thread, so with two nothing is recorded and the loop
    // below has no work; the printed feet then carry the check.
    ASSERT_EQ(seen.size(), threads == 1 ? 4u : 0u);
    for (size_t i = 0; i < seen.size(); ++i) {
      const int number = int(i) + 2;
      EXPECT_EQ(seen[i].first, number);
      // Even pages are left-hand: the inside margin on the right.
      EXPECT_EQ(seen[i].second, number % 2 == 0 ? 40 : 90) << number;
    }
    if (testing::hasPdfTool(QStringLiteral("pdftotext"))) {
      // pdftotext counts the pages in the file, the foot counts those before it too: the file's
      // page 1 prints 2 and its page 4 prints 5.
      EXPECT_TRUE(pdfPageText(pdf, 1)->contains(QStringLiteral("page-2")));
      EXPECT_TRUE(pdfPageText(pdf, 4)->contains(QStringLiteral("page-5")));
    }
  }
}

// A flow's first page may keep its text in a box of its own (a hand-laid
// frame): the head and foot stay, the text stands in the box (mirrored on a
// left-hand page), and the paragraph it cuts goes on at the full width on
// the next page with every word once, in order.
TEST(PdfDocumentTest, AFirstPageBodyHoldsTheTextAndTheRestGoesOnOnce) {
  struct Case {
    const char* name;
    int pagesBefore;
    double left;  // where the box stands on the page
  };
  // The box is given for a right-hand page, 150 from the left and 200 wide. Mirrored on a page 612
  // wide, its left edge stands at 612 - 150 - 200 = 262.
  const Case cases[] = {{"a right-hand page", 0, 150}, {"a left-hand page", 1, 612 - 150 - 200}};
  QStringList words;
  // Every word is different, so one that is lost, repeated or out of order shows in the list
  // comparison at the end. 700 of them are more than the box can hold.
  for (int w = 0; w < 700; ++w) words << QStringLiteral("w%1").arg(w);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfDocument doc({QStringLiteral("The Tide"), std::nullopt, c.pagesBefore});
    PdfMultiPage flow = numberedFlow(0);
    PdfPageFormat format = PdfPageFormat::letter();
    format.mirrored = true;
    format.marginLeft = 90;
    format.marginRight = 50;
    flow.format = format;
    // Left, top, width and height from the page's corner, so the box ends at 150 + 300 = 450, the
    // bottom limit checked below.
    flow.firstPageBody = QRectF(150, 150, 200, 300);
    // The span overflow lets one paragraph be cut at the end of a page and go on; its pieces share
    // the tag and are reported one by one.
    auto paragraph = std::make_shared<PdfText>(words.join(QLatin1Char(' ')), PdfTextStyle{},
                                               PdfRichTextOptions{.overflow = PdfTextOverflow::span});
    paragraph->setTag(QStringLiteral("paragraph"));
    flow.children.push_back(paragraph);
    doc.addMultiPage(std::move(flow));
    const QByteArray pdf = save(doc);
    const auto placed = doc.report().placementsOf(QStringLiteral("paragraph"));
    ASSERT_GE(placed.size(), 2u);
    EXPECT_EQ(placed[0].pageIndex, 0);
    EXPECT_NEAR(placed[0].rect.left(), c.left, 0.01);
    EXPECT_GE(placed[0].rect.top(), 150 - 0.01);
    EXPECT_LE(placed[0].rect.bottom(), 450 + 0.01);
    EXPECT_LE(placed[0].rect.width(), 200 + 0.01);
    // The next page is the flow's own: its margins, its width.
    const double inside = (c.pagesBefore + 2) % 2 == 1 ? 90 : 50;
    // With no page before, the second page is number 2, a left-hand page whose left margin is 50.
    // With one before, it is number 3 and the margin is 90.
    EXPECT_NEAR(placed[1].rect.left(), inside, 0.01);
    // The flow's full width is 612 - 90 - 50 = 472, so anything over 400 cannot be the box's 200
    // carried over.
    EXPECT_GT(placed[1].rect.width(), 400);
    if (!testing::hasPdfTool(QStringLiteral("pdftotext"))) continue;
    const auto text = pdfPageText(pdf);
    ASSERT_TRUE(text);
    // Picks out only the numbered words, so the head and foot that pdftotext mixes into the text
    // do not disturb the comparison.
    static const QRegularExpression word(QStringLiteral(R"(\bw\d+\b)"));
    QStringList printed;
    for (auto it = word.globalMatch(*text); it.hasNext();) printed << it.next().captured(0);
    EXPECT_EQ(printed, words);
    EXPECT_TRUE(pdfPageText(pdf, 1)->contains(QStringLiteral("page-%1").arg(c.pagesBefore + 1)));
    EXPECT_TRUE(pdfPageText(pdf, 1)->contains(QStringLiteral("Running head")));
  }
}

// Fallback faces too: the Greek and the fleuron come from installed fonts.
TEST(PdfDocumentTest, EveryFontIsEmbeddedAlsoWithTheBasicFonts) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdffonts"));
  struct Case {
    const char* name;
    std::optional<PdfTextTheme> theme;
  };
  const PdfFont lora = shippedFont(QStringLiteral("Lora/Lora-Regular.woff"));
  const std::vector<Case> cases = {
      {"basic fonts", std::nullopt},
      {"shipped faces", PdfTextTheme::withFont(lora, shippedFont(QStringLiteral("Lora/Lora-Bold.woff")),
                                               shippedFont(QStringLiteral("Lora/Lora-Italic.woff")),
                                               shippedFont(QStringLiteral("Lora/Lora-BoldItalic.woff")))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a theme the document falls back on the basic fonts, the case where a writer could
    // name standard fonts and leave them out of the file.
    PdfDocument doc({}, c.theme);
    PdfTextStyle bold;
    bold.bold = true;
    PdfTextStyle italic;
    italic.italic = true;
    doc.addPage({PdfPageFormat::letter(),
                 std::make_shared<PdfRichText>(PdfTextSpan(QStringLiteral("Plain Λιμάνι ❧ "), std::nullopt,
                                                           {PdfTextSpan(QStringLiteral("bold "), bold),
                                                            PdfTextSpan(QStringLiteral("italic"), italic)}))});
    const auto fonts = runPdfTool(QStringLiteral("pdffonts"), {}, save(doc));
    ASSERT_TRUE(fonts);
    // The first two lines of the listing are its column names and a rule of dashes.
    const QStringList lines = fonts->split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    // At least the plain, bold and italic faces must be there; fallback faces for the Greek and
    // the fleuron may add more.
    ASSERT_GE(lines.size(), 3) << fonts->toStdString();
    for (const QString& line : lines) {
      // Columns: name type encoding emb sub uni object ID
      const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      // Counted from the end, because a font type such as "CID TrueType" has a space in it and
      // shifts the columns after it. The fifth from the end is always "emb".
      ASSERT_GE(cols.size(), 7);
      EXPECT_EQ(cols[cols.size() - 5], QStringLiteral("yes")) << line.toStdString();
    }
  }
}

TEST(PdfDocumentTest, MissingGlyphsComeFromAFallbackFace) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  // The shipped Merriweather file covers Latin only.
  const PdfFont latinOnly = shippedFont(QStringLiteral("Merriweather/Merriweather-Regular.woff"));
  PdfDocument doc;
  PdfTextStyle style;
  style.font = latinOnly;
  // Greek, Cyrillic and ornaments beside Latin in one line, so the face has to change several
  // times within a single run of text.
  const QString line = QStringLiteral("Harbour Λιμάνι Гавань ❧ ◆ ⁂ ✦ ———");
  doc.addPage({PdfPageFormat::letter(), std::make_shared<PdfText>(line, style)});
  const auto read = pdfPageText(save(doc));
  ASSERT_TRUE(read);
  // simplified() drops the page's closing form feed and turns a line break into a space. What is
  // left must equal the input, so a glyph drawn without its Unicode value fails here too.
  EXPECT_EQ(read->simplified(), line);
}

// A square of `side` dark green pixels as PNG bytes.
QByteArray greenPng(int side) {
  QImage picture(side, side, QImage::Format_RGB32);
  // One flat colour packs very small, so a large side gives a picture that is cheap to store but
  // costly to decode.
  picture.fill(Qt::darkGreen);
  QByteArray png;
  // The buffer writes straight into `png` and must be open before the picture is saved to it.
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return png;
}

TEST(PdfDocumentTest, DecodingByContentKeepsToItsAllocationLimit) {
  // 3000 × 3000 pixels of four bytes: 36 MB decoded, a few kilobytes stored.
  const QByteArray png = greenPng(3000);

  // The limit is in megabytes: 36 fits under 64 and is refused at 16.
  auto decoded = PdfImage::decodeByContent(png, 64);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->width(), 3000);
  auto refused = PdfImage::decodeByContent(png, 16);
  ASSERT_FALSE(refused.ok());
  // A picture over the limit gets the same code as bytes that are no picture, so callers cannot
  // tell the two apart by the code.
  EXPECT_EQ(refused.error().code, PdfErrorCode::NotAnImage);
  EXPECT_FALSE(PdfImage::decodeByContent(QByteArray("not a picture"), 64).ok());
  EXPECT_FALSE(PdfImage::decodeByContent(QByteArray(), 64).ok());
}

TEST(PdfDocumentTest, OneImageOnFiftyPagesIsEmbeddedOnce) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdfimages"));
  auto image = PdfImage::decode(greenPng(8));
  ASSERT_TRUE(image.ok());

  PdfDocument doc;
  PdfMultiPage flow;
  for (int i = 0; i < 50; ++i) {
    if (i > 0) flow.children.push_back(std::make_shared<PdfPageBreak>());
    // Every box is made from the same PdfImage, which is what lets the writer share one embedded
    // object among the pages.
    flow.children.push_back(std::make_shared<PdfImageBox>(*image, 100.0, 100.0));
  }
  doc.addMultiPage(std::move(flow));
  const QByteArray pdf = save(doc);
  EXPECT_EQ(doc.report().pages().size(), 50u);
  const auto list = runPdfTool(QStringLiteral("pdfimages"), {QStringLiteral("-list")}, pdf);
  ASSERT_TRUE(list);
  QSet<QString> objects;
  for (const QString& row : list->split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2)) {
    const QStringList cols = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_GE(cols.size(), 12);
    objects.insert(cols[10]);  // the image's object number
  }
  // The listing has a row for each use of an image, not for each object. Fifty rows with one
  // object number mean fifty drawings of a single embedded picture.
  EXPECT_EQ(list->split(QLatin1Char('\n'), Qt::SkipEmptyParts).size() - 2, 50);
  EXPECT_EQ(objects.size(), 1) << list->toStdString();
}

// Pictures are embedded at no more than 300 ppi of their frame, never
// enlarged; photos as JPEG, line art and pictures with alpha losslessly.
TEST(PdfDocumentTest, PicturesAreEmbeddedAtPrintResolutionInTheirKind) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdfimages"));
  QImage photo(2400, 2400, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y) {
    // Colours that change from pixel to pixel stand in for a photograph.
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * y) % 251, (x ^ y) % 256));
  }
  QImage lineArt(2400, 2400, QImage::Format_RGB32);
  lineArt.fill(Qt::white);
  // One black row in every 40 on white: two flat colours with hard edges, the kind JPEG would
  // smear.
  for (int y = 0; y < lineArt.height(); y += 40) {
    for (int x = 0; x < lineArt.width(); ++x) lineArt.setPixel(x, y, qRgb(0, 0, 0));
  }
  QImage withAlpha = photo.convertToFormat(QImage::Format_ARGB32);
  // Only the top row is transparent and the rest is the photo itself, so alpha alone must turn the
  // choice from JPEG to lossless.
  for (int x = 0; x < withAlpha.width(); ++x) withAlpha.setPixel(x, 0, qRgba(0, 0, 0, 0));
  // At 60 pixels it is below the 625 the frame could take, so it must keep its size.
  QImage small = photo.copy(0, 0, 60, 60);
  struct Case {
    const char* name;
    QImage image;
    int width;  // pixels embedded
    const char* encoding;
  };
  // A 150 x 150 pt frame at 300 ppi: 625 pixels.
  const Case cases[] = {
      {"photo", photo, 625, "jpeg"},
      {"line art", lineArt, 625, "image"},
      {"alpha", withAlpha, 625, "image"},
      {"small", small, 60, "jpeg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = PdfImage::fromImage(c.image);
    ASSERT_TRUE(image.ok());
    PdfDocument doc;
    PdfMultiPage flow;
    flow.children.push_back(std::make_shared<PdfImageBox>(*image, 150.0, 150.0));
    flow.children.push_back(std::make_shared<PdfImageBox>(*image, 150.0, 150.0));
    doc.addMultiPage(std::move(flow));
    const auto list = runPdfTool(QStringLiteral("pdfimages"), {QStringLiteral("-list")}, save(doc));
    ASSERT_TRUE(list);
    const QStringList rows = list->split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QSet<QString> objects;
    for (const QString& row : rows) {
      const QStringList cols = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      ASSERT_GE(cols.size(), 14);
      // The alpha channel is stored as an image of its own and listed in a separate row. Counted,
      // it would make two objects out of one picture.
      if (cols[2] == QStringLiteral("smask")) continue;
      objects.insert(cols[10]);
      // Counted from 0, column 3 is the width, 8 the encoding, 10 the object number and 12 the
      // horizontal resolution.
      EXPECT_EQ(cols[3].toInt(), c.width) << row.toStdString();
      EXPECT_EQ(cols[8], QString::fromLatin1(c.encoding)) << row.toStdString();
      // The small picture is left out: 60 pixels over 150 points come to only about 29 ppi.
      if (c.width == 625) EXPECT_NEAR(cols[12].toDouble(), 300, 2) << row.toStdString();
    }
    // Drawn twice at one size, embedded once.
    EXPECT_EQ(objects.size(), 1u) << list->toStdString();
  }
}

// The first page rendered by poppler at a low resolution.
QImage renderFirstPage(const QByteArray& pdf) {
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("doc.pdf")));
  file.open(QIODevice::WriteOnly);
  file.write(pdf);
  // Closing writes out what is still buffered, so pdftoppm, a separate process, finds the whole
  // file.
  file.close();
  const QString prefix = dir.filePath(QStringLiteral("page"));
  // 36 dots an inch make one pixel of two points. With -singlefile the output is the prefix plus
  // .png, with no page number in the name.
  QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-png"),
                                                 QStringLiteral("-singlefile"), file.fileName(), prefix});
  // The picture is loaded before the temporary folder is removed on return. If the tool wrote
  // nothing the result is a null image, which the caller has to check.
  return QImage(prefix + QStringLiteral(".png"));
}

TEST(PdfDocumentTest, BackgroundPaintsTheFullPageUnderTheContent) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftoppm"));
  PdfPageTheme theme;
  theme.background = [](PdfCanvas& canvas, QSizeF size) {
    canvas.setFillColor(PdfColor(255, 0, 0));
    canvas.fillRect(QRectF(QPointF(0, 0), size));
    // The blue and the half opacity must end with restoreState(). The strip drawn afterwards sets
    // no colour of its own and relies on getting the opaque red back.
    canvas.saveState();
    canvas.setFillOpacity(0.5);
    canvas.setFillColor(PdfColor(0, 0, 255));
    canvas.fillRect(QRectF(0, 0, size.width() / 2, size.height()));  // left half: half blue over red
    canvas.restoreState();
    canvas.fillRect(QRectF(0, size.height() - 36, size.width(), 36));  // bottom strip: red again, opaque
  };
  PdfDocument doc;
  PdfMultiPage flow;
  flow.format = theme;
  flow.children = {text(QStringLiteral("one")), std::make_shared<PdfPageBreak>(), text(QStringLiteral("two"))};
  doc.addMultiPage(std::move(flow));
  const QImage page = renderFirstPage(save(doc));
  ASSERT_FALSE(page.isNull());
  ASSERT_EQ(page.size(), QSize(306, 396));  // 612 x 792 points at half size
  // Pixels count two points each, so this one is 4 points from the corner. Half blue over red
  // gives about 128 of both, and 20 either way allows for rounding in the renderer.
  const QColor margin = page.pixelColor(2, 2);     // in the margin: painted, ignoring the margins
  const QColor right = page.pixelColor(300, 200);
  // The strip starts at 792 - 36 = 756 points, which is pixel 378, so row 390 is inside it. Column
  // 10 is in the left half, where leftover blue or opacity would show.
  const QColor strip = page.pixelColor(10, 390);
  EXPECT_NEAR(margin.red(), 128, 20);
  EXPECT_NEAR(margin.blue(), 128, 20);
  EXPECT_EQ(right, QColor(Qt::red));
  EXPECT_EQ(strip, QColor(Qt::red));
  EXPECT_EQ(doc.report().pages().size(), 2u);
}

// A small document of every kind of element, for comparing two builds.
QByteArray buildSample() {
  PdfDocument doc({QStringLiteral("Sample"), QStringLiteral("Author")});
  PdfMultiPage flow = numberedFlow(2);
  flow.children.push_back(std::make_shared<PdfKeepTogether>(std::make_shared<PdfBox>(
      PdfBoxDecoration{PdfColor(255, 255, 0), PdfBorder::all(1, PdfColor::black()), PdfCornerRadii::all(4)},
      PdfEdgeInsets::all(6), text(QStringLiteral("Boxed text in a card")))));
  flow.children.push_back(std::make_shared<PdfRow>(std::vector<PdfFlexChild>{
      text(QStringLiteral("Left")), pdfExpanded(text(QStringLiteral("Right side wraps when it needs to")))}));
  doc.addMultiPage(std::move(flow));
  // Saves directly and makes no test expectations, so it can run on a pool thread; a failed save
  // comes back as empty bytes.
  auto bytes = doc.save();
  return bytes.ok() ? *bytes : QByteArray();
}

// A book of a title page and `chapters` flows of paragraphs that cross pages,
// every head and foot naming its page; with `headFollowsParity` the head of
// an odd page is two lines, so a run's page count depends on where it starts.
PdfDocument* buildBook(PdfDocument& doc, int chapters, bool headFollowsParity) {
  // The title page has no head or foot, so numbers first appear in print from page 2. The document
  // stays the caller's; it is returned only so that setThreads can be chained.
  doc.addPage({PdfPageFormat::letter(), text(QStringLiteral("The Title Page"), 24)});
  const QString words = QStringLiteral("The tide came in over the flats and the gulls rose from the mud. ").repeated(30);
  for (int c = 0; c < chapters; ++c) {
    PdfMultiPage flow;
    flow.header = [headFollowsParity](const PdfPageContext& page) -> PdfElementPtr {
      // A flow's opening page has no head: a null element stands for none.
      if (page.flowIndex == 0) return nullptr;
      // A two-line head leaves less room for the body. The same chapter may then break differently
      // when it starts on an odd page than on an even one, and a thread cannot know its page count
      // without its first page number.
      const bool tall = headFollowsParity && page.pageNumber % 2 == 1;
      return text(tall ? QStringLiteral("Head %1\nSecond line of the head").arg(page.pageNumber)
                       : QStringLiteral("Head %1").arg(page.pageNumber), 10);
    };
    flow.footer = [](const PdfPageContext& page) {
      return std::make_shared<PdfCenter>(text(QStringLiteral("page-%1").arg(page.pageNumber), 10));
    };
    PdfElementPtr title = text(QStringLiteral("Chapter %1").arg(c + 1), 20);
    // The tags put the chapter titles into the report's placements, where saves on one and on
    // several threads are compared.
    title->setTag(QStringLiteral("chapter-%1").arg(c + 1));
    flow.children.push_back(title);
    // Chapters of different lengths, each paragraph spanning pages.
    for (int p = 0; p < 2 + c % 3; ++p) {
      auto paragraph = std::make_shared<PdfText>(QStringLiteral("%1.%2 ").arg(c + 1).arg(p + 1) + words,
                                                 PdfTextStyle{}, PdfRichTextOptions{.overflow = PdfTextOverflow::span});
      flow.children.push_back(std::make_shared<PdfPadding>(PdfEdgeInsets{0, 0, 0, 6}, paragraph));
    }
    doc.addMultiPage(std::move(flow));
  }
  return &doc;
}

// The zlib header of every deflated stream in `pdf`: its second byte names
// the level class (0x01 fastest, 0x5E fast, 0x9C default, 0xDA best).
std::vector<unsigned char> deflatedStreamLevels(const QByteArray& pdf) {
  std::vector<unsigned char> levels;
  for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at + 1)) {
    // "endstream" ends in the same letters, so the search finds it too; the three bytes before
    // tell them apart.
    if (at >= 3 && pdf.mid(at - 3, 3) == "end") continue;
    // The stream's dictionary lies between its " obj" and the keyword. Only streams that name
    // FlateDecode there are looked at, so pictures stored as plain JPEG do not count.
    const qsizetype objectStart = pdf.lastIndexOf(" obj", at);
    if (objectStart < 0 || !pdf.mid(objectStart, at - objectStart).contains("/FlateDecode")) continue;
    // Seven is the length of "stream\n"; the zlib header starts right after it.
    const qsizetype data = at + 7;
    if (data + 2 > pdf.size()) continue;
    EXPECT_EQ(static_cast<unsigned char>(pdf[data]), 0x78) << "a deflated stream without a zlib header";
    levels.push_back(static_cast<unsigned char>(pdf[data + 1]));
  }
  return levels;
}

// The level class zlib writes for a stream begun with deflateInit at its
// default level on this thread.
unsigned char defaultLevelHere() {
  // Zeroed, the structure has null allocators, which tells zlib to use its own.
  z_stream stream{};
  if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) return 0;
  const char input[] = "The tide came in over the flats.";
  unsigned char output[128];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input));
  stream.avail_in = sizeof input;
  stream.next_out = output;
  stream.avail_out = sizeof output;
  // The output is larger than so short an input can need, so one call finishes the stream. If it
  // did not, the result is 0, which matches neither level the test looks for.
  const int status = deflate(&stream, Z_FINISH);
  deflateEnd(&stream);
  return status == Z_STREAM_END ? output[1] : 0;
}

// The engine's streams are deflated at the fast level in every save (one
// thread or several), and only there: the same thread after the save, and
// another thread during it, keep zlib's own default.
TEST(PdfDocumentTest, StreamsAreDeflatedFastInASaveAndOnlyThere) {
  constexpr unsigned char fast = 0x5E;  // levels 2 to 5
  constexpr unsigned char zlibDefault = 0x9C;
  // The header has only two bits for the level and writes the same value for 2 to 5. The byte
  // compared below stands for the engine's level only while it stays in that range.
  static_assert(kPdfFastStreamLevel >= 2 && kPdfFastStreamLevel <= 5);
  struct Case {
    const char* name;
    int threads;
  };
  for (const Case& c : {Case{"one thread", 1}, Case{"three threads", 3}}) {
    SCOPED_TRACE(c.name);
    PdfDocument doc({QStringLiteral("The Tide"), QStringLiteral("A. Writer")});
    buildBook(doc, 4, false)->setThreads(c.threads);
    const QByteArray bytes = save(doc);
    // Read from the finished file, so with three threads this also covers streams written by the
    // workers and carried through the join.
    const std::vector<unsigned char> levels = deflatedStreamLevels(bytes);
    // Every page's content and the embedded font files.
    ASSERT_GE(levels.size(), doc.report().pages().size());
    for (unsigned char level : levels) EXPECT_EQ(level, fast);
    if (testing::hasPdfTool(QStringLiteral("pdftotext"))) {
      EXPECT_TRUE(pdfPageText(bytes).value_or(QString()).contains(QStringLiteral("Chapter 4")));
    }
  }
  // Checked after both saves: the thread that called save() must not be left in the fast mode.
  EXPECT_FALSE(pdfFastStreamsActive());
  EXPECT_EQ(defaultLevelHere(), zlibDefault);
  {
    // The fast mode lasts as long as this object does and holds for the thread that made it.
    const PdfFastStreams inside;
    EXPECT_EQ(defaultLevelHere(), fast);
    {
      // The end of an inner scope must not switch the mode off while the outer one is still open.
      const PdfFastStreams nested;
    }
    EXPECT_TRUE(pdfFastStreamsActive());
    unsigned char elsewhere = 0;
    std::thread other([&elsewhere] { elsewhere = defaultLevelHere(); });
    // Joined before the value is read, so the two threads do not touch it at the same time.
    other.join();
    EXPECT_EQ(elsewhere, zlibDefault);
  }
  EXPECT_EQ(defaultLevelHere(), zlibDefault);
}

TEST(PdfDocumentTest, ThreadsGiveTheSamePagesAsOneThread) {
  struct Case {
    const char* name;
    int threads;
    bool headFollowsParity;
  };
  const Case cases[] = {
      {"two threads", 2, false},
      {"five threads", 5, false},
      {"three threads, counts that move with the first page", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfDocument one({QStringLiteral("The Tide"), QStringLiteral("A. Writer")});
    // The one-thread save is the reference, built from the same input as the other.
    buildBook(one, 7, c.headFollowsParity)->setThreads(1);
    PdfDocument many({QStringLiteral("The Tide"), QStringLiteral("A. Writer")});
    buildBook(many, 7, c.headFollowsParity)->setThreads(c.threads);
    const QByteArray a = save(one);
    const QByteArray b = save(many);
    ASSERT_FALSE(b.isEmpty());

    ASSERT_EQ(one.report().pages().size(), many.report().pages().size());
    // With more pages than that there is work to share out, even among five threads.
    ASSERT_GT(one.report().pages().size(), 8u);
    for (size_t i = 0; i < one.report().pages().size(); ++i) {
      EXPECT_EQ(one.report().pages()[i].number, many.report().pages()[i].number) << i;
      EXPECT_EQ(one.report().pages()[i].flowIndex, many.report().pages()[i].flowIndex) << i;
    }
    ASSERT_EQ(one.report().placements().size(), many.report().placements().size());
    for (size_t i = 0; i < one.report().placements().size(); ++i) {
      // Compared by position, so the joined report must also list its placements in document
      // order, not in the order the threads finished.
      const auto& x = one.report().placements()[i];
      const auto& y = many.report().placements()[i];
      EXPECT_EQ(x.tag, y.tag);
      EXPECT_EQ(x.pageIndex, y.pageIndex) << x.tag.toStdString();
      EXPECT_EQ(x.rect, y.rect) << x.tag.toStdString();
    }

    if (!testing::hasPdfTool(QStringLiteral("pdftotext"))) continue;
    const int pages = int(one.report().pages().size());
    const auto x = pdfPageText(a);
    const auto y = pdfPageText(b);
    ASSERT_TRUE(x && y);
    // The text ends each page with a form feed.
    const QStringList onOne = x->split(QLatin1Char('\f'));
    const QStringList onMany = y->split(QLatin1Char('\f'));
    // The form feed after the last page leaves an empty piece at the end, hence one more than the
    // pages.
    ASSERT_EQ(onMany.size(), pages + 1);
    ASSERT_EQ(onOne.size(), onMany.size());
    for (int page = 1; page <= pages; ++page) {
      EXPECT_EQ(onOne[page - 1], onMany[page - 1]) << "page " << page;
      // The title page comes from addPage and has no foot to look for.
      if (page > 1) { EXPECT_TRUE(onMany[page - 1].contains(QStringLiteral("page-%1").arg(page))) << "page " << page; }
    }
  }
}

// The author is in the document information that readers show, saved on one
// thread or joined from several, and the file stays sound.
TEST(PdfDocumentTest, TheInformationNamesTheAuthor) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdfinfo"));
  // Brackets and backslashes have a meaning in PDF strings, and a backslash at the very end could
  // swallow the closing bracket. The Chinese character does not fit a one-byte encoding.
  const QString author = QStringLiteral("Zo\u00EB (\u674E) Quill\\");
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    PdfDocument doc({QStringLiteral("The Tide"), author});
    buildBook(doc, 7, false)->setThreads(threads);
    const QByteArray pdf = save(doc);
    const auto info = runPdfTool(QStringLiteral("pdfinfo"), {}, pdf);
    ASSERT_TRUE(info);
    // The spaces are pdfinfo's own column padding, so the whole line is matched from its label to
    // the end of the author.
    EXPECT_TRUE(info->contains(QStringLiteral("Author:          ") + author)) << info->toStdString();
    EXPECT_TRUE(info->contains(QStringLiteral("Title:           The Tide"))) << info->toStdString();
    EXPECT_TRUE(info->contains(QStringLiteral("Pages:           %1").arg(doc.report().pages().size())));
    if (testing::hasPdfTool(QStringLiteral("qpdf"))) {
      EXPECT_TRUE(runPdfTool(QStringLiteral("qpdf"), {QStringLiteral("--check")}, pdf));
    }
  }
  // What is not one of the writer's files comes back as it was.
  EXPECT_EQ(pdfWithAuthor(QByteArray("not a pdf"), author), QByteArray("not a pdf"));
}

// Cancelled from a page's foot while every thread is at work, the save ends
// with no bytes (no thread waits for ever on another).
TEST(PdfDocumentTest, CancellingOnThreadsEndsTheSaveWithNoBytes) {
  CancelToken cancel;
  PdfDocument doc;
  buildBook(doc, 6, false)->setThreads(3);
  PdfMultiPage last = numberedFlow(6);
  last.footer = [cancel](const PdfPageContext& page) {
    // Goes by the place in the last flow, since the page number depends on how the chapters before
    // it break. Index 3 is the fourth of its six pages.
    if (page.flowIndex == 3) cancel.cancel();
    return text(QStringLiteral("foot"));
  };
  doc.addMultiPage(std::move(last));
  auto bytes = doc.save(cancel);
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error().code, PdfErrorCode::Cancelled);
}

TEST(PdfDocumentTest, JoinedFileHasOneTreeOfEveryPageAndItsOwnFonts) {
  // Three files of one writer, of 1, 2 and 3 pages, joined.
  std::vector<QByteArray> parts;
  // Part n has n pages, so the whole has 1 + 2 + 3 = 6.
  for (int n = 1; n <= 3; ++n) {
    PdfDocument doc({QStringLiteral("Part %1").arg(n), std::nullopt});
    doc.addMultiPage(numberedFlow(n));
    // On one thread each part is written in one go, not itself joined from pieces.
    doc.setThreads(1);
    parts.push_back(save(doc));
  }
  auto joined = joinPdfParts(parts);
  ASSERT_TRUE(joined.ok()) << joined.error().detail.toStdString();
  if (testing::hasPdfTool(QStringLiteral("qpdf"))) {
    EXPECT_TRUE(runPdfTool(QStringLiteral("qpdf"), {QStringLiteral("--check")}, *joined).has_value());
    const auto pages = runPdfTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages")}, *joined);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->trimmed(), QStringLiteral("6"));
  }
  if (testing::hasPdfTool(QStringLiteral("pdfinfo"))) {
    // The first part's document information stands for the whole.
    const auto info = runPdfTool(QStringLiteral("pdfinfo"), {}, *joined);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->contains(QStringLiteral("Part 1"))) << info->toStdString();
  }
  if (testing::hasPdfTool(QStringLiteral("pdftotext"))) {
    const auto all = pdfPageText(*joined);
    ASSERT_TRUE(all);
    // pdftotext ends every page with a form feed, so counting them counts the pages.
    EXPECT_EQ(all->count(QLatin1Char('\f')), 6);
    for (const char* expected : {"Body 1", "Body 3"}) EXPECT_TRUE(all->contains(QLatin1String(expected)));
    // Page 4 opens the third part.
    const auto fourth = pdfPageText(*joined, 4);
    // Parts 1 and 2 take up pages 1 to 3, and each part numbers its bodies from 1 again. "Body 1"
    // here shows that the order of the parts was kept.
    ASSERT_TRUE(fourth);
    EXPECT_TRUE(fourth->contains(QStringLiteral("Body 1"))) << fourth->toStdString();
  }
  if (testing::hasPdfTool(QStringLiteral("pdffonts"))) {
    const auto fonts = runPdfTool(QStringLiteral("pdffonts"), {}, *joined);
    ASSERT_TRUE(fonts);
    const QStringList lines = fonts->split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    // One font at least from each of the three parts.
    ASSERT_GE(lines.size(), 3) << fonts->toStdString();
    QStringList names;
    for (const QString& line : lines) {
      const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      ASSERT_GE(cols.size(), 7);
      EXPECT_EQ(cols[cols.size() - 5], QStringLiteral("yes")) << line.toStdString();
    }
  }
  // Each part's subsets keep names of their own.
  QStringList tags;
  // Latin-1 turns every byte into one character, so the binary streams pass through and positions
  // stay the same.
  const QString all = QString::fromLatin1(*joined);
  for (qsizetype at = all.indexOf(QStringLiteral("/FontName /")); at >= 0;
       at = all.indexOf(QStringLiteral("/FontName /"), at + 1)) {
    // Skips the 11 characters of the search text and takes 7: the six letters that mark a subset
    // and the plus sign after them. Two parts with the same mark could have their different glyph
    // sets taken for one font.
    tags.push_back(all.mid(at + 11, 7));
  }
  ASSERT_EQ(tags.size(), 3);
  tags.removeDuplicates();
  EXPECT_EQ(tags.size(), 3);
}

TEST(PdfDocumentTest, JoiningRefusesWhatTheWriterDidNotWrite) {
  PdfDocument doc;
  doc.addMultiPage(numberedFlow(1));
  const QByteArray good = save(doc);
  // Bytes that are no PDF, and a file cut in half, which loses the cross-reference data at its
  // end. The third keeps its length, so its offsets still hold and only the page tree's key is
  // wrong.
  const QByteArray cases[] = {QByteArray("not a pdf"), good.left(good.size() / 2),
                              QByteArray(good).replace("/Kids", "/Kidz")};
  for (const QByteArray& bad : cases) {
    // The sound part comes first, so one bad part must refuse the whole join instead of giving a
    // file of the good pages.
    auto joined = joinPdfParts({good, bad});
    ASSERT_FALSE(joined.ok());
    EXPECT_EQ(joined.error().code, PdfErrorCode::WriteFailed);
  }
}

TEST(PdfDocumentTest, WorkerThreadAndMainThreadGiveTheSameText) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  QThreadPool pool;
  // Started before the main thread builds its own copy, so the two may run at the same time;
  // result() then waits for the worker.
  QFuture<QByteArray> worker = QtConcurrent::run(&pool, buildSample);
  const QByteArray onMain = buildSample();
  const QByteArray onWorker = worker.result();
  ASSERT_FALSE(onWorker.isEmpty());
  const auto a = pdfPageText(onMain);
  const auto b = pdfPageText(onWorker);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->contains(QStringLiteral("Boxed text in a card")));
  // The text is compared, not the bytes, so differences in the files that do not reach the reader
  // are allowed.
  EXPECT_EQ(*a, *b);
}

}  // namespace
}  // namespace tellwick::pdf
