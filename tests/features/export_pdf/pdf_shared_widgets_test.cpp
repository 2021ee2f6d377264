// The shared page elements: chunks, page formats, heads and footers, the
// title page and the page background.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "features/export/domain/usecases/pdf/pdf_shared_widgets.h"
#include "platform/json/json.h"
#include "platform/pdf/pdf_layout_elements.h"
#include "platform/pdf/pdf_rich_text.h"
#include "features/export_pdf/export_pdf_test_tools.h"
#include "platform/pdf/pdf_tools.h"

namespace tellwick::export_pdf {
namespace {

using exporting::ExportBlock;
using exporting::ExportBlockType;

// The boundary type handed to pdfChunksByBoundaries(): how many blocks a chunk takes, and its
// title.
struct TestBoundary {
  int blockCount;
  QString title;
};

// Six blocks, a number the boundary cases below count on. A heading opens a chunk when its
// metadata has a sectionType key, even one holding null; "Plain heading" has no such key and stays
// in the chunk of "One".
std::vector<ExportBlock> sharedBlocks() {
  return {ExportBlock(ExportBlockType::paragraph, "front"),
          ExportBlock(ExportBlockType::heading1, "One", Json::parse(R"({"sectionType":"chapter"})")),
          ExportBlock(ExportBlockType::paragraph, "a"),
          ExportBlock(ExportBlockType::heading1, "Plain heading"),
          ExportBlock(ExportBlockType::heading1, "Two", Json::parse(R"({"sectionType":null})")),
          ExportBlock(ExportBlockType::paragraph, "b")};
}

// Reduces chunks to title and block count, which compare with == and show whether blocks were lost
// or doubled. A chunk without a title keeps nullopt, which differs from an empty title.
std::vector<std::pair<std::optional<QString>, int>> shape(const std::vector<PdfChapterChunk>& chunks) {
  std::vector<std::pair<std::optional<QString>, int>> out;
  for (const auto& c : chunks) out.emplace_back(c.title, int(c.blocks.size()));
  return out;
}

TEST(PdfSharedWidgets, Chunks) {
  using Shape = std::vector<std::pair<std::optional<QString>, int>>;
  // "front" comes before the first section heading and forms an untitled chunk. "One" counts its
  // heading, "a" and the plain heading: 3.
  EXPECT_EQ(shape(pdfChunksBySectionHeadings(sharedBlocks())),
            (Shape{{std::nullopt, 1}, {QString("One"), 3}, {QString("Two"), 2}}));
  EXPECT_TRUE(pdfChunksBySectionHeadings({}).empty());
  struct Case {
    const char* name;
    std::vector<TestBoundary> boundaries;
    Shape expected;
  };
  // Traced over the six blocks: A takes 2 and B asks for 1 but, being last, gets the other 4. In
  // the second case A takes 5, B's 9 is cut to the 1 left, and C, with nothing left, makes no
  // chunk at all.
  const std::vector<Case> cases = {
      {"counts short of the blocks: the last takes the rest", {{2, "A"}, {1, "B"}}, {{QString("A"), 2}, {QString("B"), 4}}},
      {"counts above the blocks left are clamped", {{5, "A"}, {9, "B"}, {1, "C"}}, {{QString("A"), 5}, {QString("B"), 1}}},
      {"a count of 0 yields nothing", {{0, "A"}, {3, "B"}, {3, "C"}}, {{QString("B"), 3}, {QString("C"), 3}}},
  };
  for (const Case& c : cases) EXPECT_EQ(shape(pdfChunksByBoundaries(sharedBlocks(), c.boundaries)), c.expected) << c.name;
}

TEST(PdfSharedWidgets, PageFormatFromPresetAndTheme) {
  const auto* a4 = exporting::getPresetById(u"prose_manuscript_a4");
  ASSERT_TRUE(a4);
  // Presets hold inches and a PDF page is in points, 72 to the inch: 8.27 * 72 = 595.44, 11.69 *
  // 72 = 841.68 and 1.18 * 72 = 84.96. These products are not exact in binary, hence the
  // tolerance.
  const pdf::PdfPageFormat f = pdfPageFormatFor(*a4, nullptr);
  EXPECT_NEAR(f.width, 595.44, 0.01);
  EXPECT_NEAR(f.height, 841.68, 0.01);
  EXPECT_NEAR(f.marginLeft, 84.96, 0.01);
  workspace::DesignTheme theme;
  theme.pageWidth = 6;
  theme.marginInside = 0.875;
  theme.marginOutside = 0.5;
  // The theme's width and margins win over the preset's: 6 * 72 = 432, inside 0.875 * 72 = 63 on
  // the left, outside 0.5 * 72 = 36 on the right. These fractions are exact in binary, so plain
  // equality holds.
  const pdf::PdfPageFormat t = pdfPageFormatFor(exporting::defaultLayoutPreset(), &theme);
  EXPECT_EQ(t.width, 432);
  EXPECT_EQ(t.height, 792);
  EXPECT_EQ(t.marginLeft, 63);
  EXPECT_EQ(t.marginRight, 36);
  EXPECT_EQ(t.marginTop, 72);
}

// Lays out "Body1" to "Body3" on a page each, with a break before the second and third. The
// builders have run by the time this returns, so callers may capture locals by reference. A null
// builder means no head or no foot.
QByteArray threePages(pdf::PdfPageElementBuilder head, pdf::PdfPageElementBuilder foot) {
  pdf::PdfDocument doc;
  pdf::PdfMultiPage flow;
  flow.header = std::move(head);
  flow.footer = std::move(foot);
  for (int i = 0; i < 3; ++i) {
    if (i > 0) flow.children.push_back(std::make_shared<pdf::PdfPageBreak>());
    flow.children.push_back(std::make_shared<pdf::PdfText>(QStringLiteral("Body%1").arg(i + 1)));
  }
  doc.addMultiPage(std::move(flow));
  auto bytes = doc.save();
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? *bytes : QByteArray();
}

// Pages count from 1. simplified() turns line breaks and column gaps into single spaces, so
// expectations don't depend on the exact layout.
QString pageText(const QByteArray& pdf, int page) {
  return pdf::testing::pdfPageText(pdf, page).value_or(QString()).simplified();
}

TEST(PdfSharedWidgets, HeadsAndFooters) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  const PdfSharedWidgets w(true);
  const std::optional<QString> author = QStringLiteral("Ann Writer");
  // Plain head with and without page numbers; the plain footer.
  QByteArray plain = threePages(
      [&](const pdf::PdfPageContext& p) { return w.buildBlockHeader(p, "The Tide", author); },
      [&](const pdf::PdfPageContext& p) { return w.buildBlockFooter(p); });
  // The second page is read, so a number that never advanced would show. The first 2 belongs to
  // the head, the last one to the footer.
  EXPECT_EQ(testing::pdfLayoutLines(plain, 2), (QStringList{"Ann Writer The Tide 2", "Body2", "2"}));
  QByteArray noNumbers = threePages(
      [&](const pdf::PdfPageContext& p) { return w.buildBlockHeader(p, "The Tide", author, false); }, nullptr);
  EXPECT_EQ(testing::pdfLayoutLines(noNumbers, 2), (QStringList{"Ann Writer The Tide", "Body2"}));
  // Design theme: no head on the flow's first page, chapter title right.
  workspace::DesignTheme theme;
  theme.headerLeft = workspace::RunningContentType::bookTitle;
  theme.headerRight = workspace::RunningContentType::chapterTitle;
  // The caller decides what counts as the first page, here by flowIndex, which starts at 0. So
  // page 1 has only its body and footer, while page 3 has the head as well.
  QByteArray themed = threePages(
      [&](const pdf::PdfPageContext& p) { return w.buildDesignThemeHeader(author, "Chapter One", theme, p.flowIndex == 0, "The Tide"); },
      [&](const pdf::PdfPageContext& p) { return w.buildDesignThemeFooter(p, theme); });
  EXPECT_EQ(testing::pdfLayoutLines(themed, 1), (QStringList{"Body1", "1"}));
  EXPECT_EQ(testing::pdfLayoutLines(themed, 3), (QStringList{"The Tide Chapter One", "Body3", "3"}));
  theme.headerLeft = theme.headerRight = workspace::RunningContentType::none;
  theme.footer = workspace::FooterContentType::none;
  // The first-page flag is false here, so the missing head is due to the none settings and not to
  // the first-page rule.
  QByteArray bare = threePages(
      [&](const pdf::PdfPageContext&) { return w.buildDesignThemeHeader(author, "C", theme, false, "T"); },
      [&](const pdf::PdfPageContext& p) { return w.buildDesignThemeFooter(p, theme); });
  EXPECT_EQ(testing::pdfLayoutLines(bare, 2), QStringList{"Body2"});
}

TEST(PdfSharedWidgets, TitlePageInBothForms) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  const PdfSharedWidgets w(true);
  auto render = [&](const std::optional<exporting::TitlePageData>& data) {
    pdf::PdfDocument doc;
    pdf::PdfPage page;
    page.content = w.buildTitlePage("The Tide", QStringLiteral("Ann Writer"), data, exporting::defaultLayoutPreset());
    doc.addPage(std::move(page));
    auto bytes = doc.save();
    EXPECT_TRUE(bytes.ok());
    return pageText(bytes.ok() ? *bytes : QByteArray(), 1);
  };
  // Without title page data the byline reads "by"; with data, even partly filled, it reads
  // "Written by".
  EXPECT_EQ(render(std::nullopt), QStringLiteral("The Tide by Ann Writer"));
  exporting::TitlePageData data;
  data.draftDate = QStringLiteral("Draft 3");
  data.contactInfo = QStringLiteral("ann@example.com");
  data.agentInfo = QStringLiteral("Agent Smith");
  const QString text = render(data);
  // Only the order of title, author and draft date is pinned down; contact and agent details may
  // stand anywhere after them.
  EXPECT_TRUE(text.startsWith(QStringLiteral("The Tide Written by Ann Writer Draft 3"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("ann@example.com"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Agent Smith"))) << text.toStdString();
}

TEST(PdfSharedWidgets, BackgroundColourIsPaintedOpaque) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftoppm"));
  pdf::PdfDocument doc;
  pdf::PdfPageTheme theme;
  theme.background = [](pdf::PdfCanvas& canvas, QSizeF size) {
    // The fourth component, 0x40, must not show in the result. Blended over white at a quarter
    // strength, red would come out near 199 instead of 0x20, which is 32.
    paintPageBackground(canvas, size, pdf::PdfColor(0x20, 0x80, 0x40, 0x40), std::nullopt, 1);
  };
  pdf::PdfPage page;
  page.format = theme;
  doc.addPage(std::move(page));
  auto bytes = doc.save();
  ASSERT_TRUE(bytes.ok());
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("doc.pdf")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(*bytes);
  // Closed before pdftoppm runs, so that buffered bytes are on disk when the other process reads
  // the file.
  file.close();
  const QString prefix = dir.filePath(QStringLiteral("page"));
  // At 18 dpi a pixel covers 4 points, so the pixel checked below lies about 40 points in from the
  // top left corner. -singlefile keeps the page number out of the output name, which the next line
  // relies on. If the tool fails, the image is null and the test stops there.
  QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("18"), QStringLiteral("-png"),
                                                 QStringLiteral("-singlefile"), file.fileName(), prefix});
  const QImage image(prefix + QStringLiteral(".png"));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.pixelColor(10, 10), QColor(0x20, 0x80, 0x40));
}

}  // namespace
}  // namespace tellwick::export_pdf
