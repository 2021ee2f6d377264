/*
 * Checks how text runs through a chain of linked frames, from the computed positions up to the
 * printed proof. The helpers build frames that share one chain and a source of numbered
 * paragraphs; a position is a paragraph index with an offset into its text, and one frame's end is
 * the next one's start. Most tests compare these positions with the source, so lost or repeated
 * words show up. The last test prints a page and reads it back with outside programs, which have
 * to be installed for it to pass.
 */
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <gmock/gmock.h>

#include "features/page_layout/data/proof/proof_renderer.h"
#include "features/page_layout/domain/usecases/flow_text_layout.h"
#include "features/page_layout/layout_fixture_pages.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "platform/pdf/pdf_font.h"
#include "support/outside_programs.h"
#include "support/test_support.h"

namespace tellwick::page_layout {
namespace {

using namespace fixtures;

// The content places each frame in chain "c1", so frames made here are linked unless a test leaves
// some out. Without an order the frame sorts behind the numbered ones.
LayoutElement flowFrame(const QString& id, double x, double y, double w, double h, std::optional<std::int64_t> order,
                        const QString& pageId = QStringLiteral("pg")) {
  LayoutElement e = fixtureElement(LayoutElementType::flowContent, x, y, w, h,
                                   QStringLiteral(R"({"flowChainId":"c1","sourceDocumentId":"d1"})"));
  e.id = id;
  e.pageId = pageId;
  e.flowOrder = order;
  return e;
}

// `count` words in paragraphs of about 60, each with a node id.
std::vector<FlowParagraph> source(int count) {
  const QStringList all = words(count).split(QLatin1Char(' '));
  std::vector<FlowParagraph> out;
  // The node id is taken from the list's size before the paragraph is added, so numbering starts
  // at n0. For example, 200 words give n0 to n2 with 60 words each and n3 with 20.
  for (int i = 0; i < all.size(); i += 60) {
    FlowParagraph p;
    p.nodeId = QStringLiteral("n%1").arg(out.size());
    p.text = all.mid(i, 60).join(QLatin1Char(' '));
    out.push_back(p);
  }
  return out;
}

FlowTextStyle style() {
  FlowTextStyle s;
  // At 11 points, a line height of 1.5 leaves a gap of 0.5 × 11 = 5.5 points between lines; the
  // check for a full frame below uses the same figure.
  s.fontSize = 11;
  s.lineHeight = 1.5;
  return s;
}

// The source text from `from` to `to`, words separated by single spaces.
QString textBetween(const std::vector<FlowParagraph>& src, FlowPosition from, FlowPosition to) {
  QStringList parts;
  // The end is exclusive and may lie one past the last paragraph, so {size, 0} means the end of
  // the source; the bound on the size keeps that from being read as an index.
  for (int p = from.paragraph; p < int(src.size()) && p <= to.paragraph; ++p) {
    const QString& text = src[std::size_t(p)].text;
    const int start = p == from.paragraph ? from.offset : 0;
    const int end = p == to.paragraph ? to.offset : int(text.size());
    if (end > start) parts << text.mid(start, end - start);
  }
  // Collapsing the spaces makes it irrelevant on which side of a break a space was counted.
  return parts.join(QLatin1Char(' ')).simplified();
}

QString allText(const std::vector<FlowParagraph>& src) {
  return textBetween(src, {0, 0}, {int(src.size()), 0});
}

TEST(FlowTextLayout, AChainFillsItsFramesInOrderAndMarksWhatNoFrameHolds) {
  struct Case {
    const char* name;
    int words;
    bool secondHoldsText;
    bool overset;
  };
  const Case cases[] = {
      {"short text stays in the first frame", 40, false, false},
      {"longer text continues in the second", 120, true, false},
      {"600 words overrun both frames", 600, true, true},
  };
  const std::vector<LayoutElement> frames = {flowFrame(QStringLiteral("f1"), 72, 72, 288, 216, 0),
                                             flowFrame(QStringLiteral("f2"), 72, 360, 288, 216, 1)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto src = source(c.words);
    const auto chain = layoutFlowChain(frames, src, style());
    ASSERT_EQ(chain->segments().size(), 2u);
    const FrameTextSegment& first = chain->segments()[0];
    const FrameTextSegment& second = chain->segments()[1];
    EXPECT_EQ(first.elementId, QStringLiteral("f1"));
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(first.start, (FlowPosition{0, 0}));
    EXPECT_EQ(first.firstNodeId, QStringLiteral("n0"));
    EXPECT_EQ(!second.isEmpty(), c.secondHoldsText);
    EXPECT_EQ(chain->overset(), c.overset);
    // Only the last frame of the chain carries the mark, even though the first is full as well.
    EXPECT_EQ(second.overset, c.overset);
    EXPECT_FALSE(first.overset);
    if (c.secondHoldsText) {
      // The second frame starts where the first stopped, and the first is
      // full: its 200 points inside the padding hold n lines and the gaps
      // between them, and not one more.
      EXPECT_EQ(second.start, first.end);
      // The metrics come from the PDF font on the PDF measuring device, since screen metrics could
      // differ and give another line count.
      const QFontMetricsF metrics(pdf::PdfFont::basic().qfont(11), pdf::pdfMeasureDevice());
      const double line = metrics.ascent() + metrics.descent();
      const double gap = 0.5 * 11;
      // With lines of 13 points, say, 11 lines take 143 + 55 = 198 and fit, while 12 would take
      // 156 + 60.5 = 216.5. The extra 0.01 absorbs floating-point error.
      EXPECT_LE(first.lineCount * line + (first.lineCount - 1) * gap, 200.01);
      EXPECT_GT((first.lineCount + 1) * line + first.lineCount * gap, 200.01);
    }
    // Every word once: the frames' text, then what no frame holds, is the source.
    const QString held = (textBetween(src, first.start, first.end) + QLatin1Char(' ') +
                          (second.isEmpty() ? QString() : textBetween(src, second.start, second.end)) +
                          QLatin1Char(' ') + textBetween(src, chain->oversetAt(), {int(src.size()), 0}))
                             .simplified();
    EXPECT_EQ(held, allText(src));
  }
}

TEST(FlowTextLayout, UnlinkingTheSecondFrameLeavesTheFirstAsItWas) {
  const auto src = source(600);
  const LayoutElement f1 = flowFrame(QStringLiteral("f1"), 72, 72, 288, 216, 0);
  const LayoutElement f2 = flowFrame(QStringLiteral("f2"), 72, 360, 288, 216, 1);
  const auto linked = layoutFlowChain({f1, f2}, src, style());
  const auto alone = layoutFlowChain({f1}, src, style());
  ASSERT_EQ(alone->segments().size(), 1u);
  FrameTextSegment before = linked->segments()[0];
  FrameTextSegment after = alone->segments()[0];
  EXPECT_TRUE(after.overset);
  // On its own the first frame is also the last, so it takes over the overset mark. That flag is
  // evened out so that the remaining fields can be compared as a whole.
  after.overset = before.overset;
  EXPECT_EQ(after, before);
  // The text left over begins exactly where the unlinked frame used to take it up.
  EXPECT_EQ(alone->oversetAt(), before.end);
}

TEST(FlowTextLayout, FramesAreTakenByFlowOrderAndNarrowOrTinyFramesAreSkipped) {
  const auto src = source(200);
  // Given in page order, but the lower frame is first in the chain.
  const auto chain = layoutFlowChain({flowFrame(QStringLiteral("late"), 72, 72, 288, 216, 1),
                                      flowFrame(QStringLiteral("tiny"), 72, 300, 288, 20, 0),
                                      flowFrame(QStringLiteral("early"), 72, 360, 288, 216, std::nullopt)},
                                     src, style());
  // The result follows the flow order and not the order given: "tiny" has 0, "late" has 1, and
  // "early", which has none, comes last.
  ASSERT_EQ(chain->segments().size(), 3u);
  EXPECT_EQ(chain->segments()[0].elementId, QStringLiteral("tiny"));
  EXPECT_TRUE(chain->segments()[0].isEmpty());  // 4 points inside its padding: no line fits
  EXPECT_EQ(chain->segments()[1].elementId, QStringLiteral("late"));
  // The tiny frame keeps its segment but uses up no text, so the next frame still begins at the
  // very start.
  EXPECT_EQ(chain->segments()[1].start, (FlowPosition{0, 0}));
  EXPECT_EQ(chain->segments()[2].elementId, QStringLiteral("early"));
  EXPECT_EQ(chain->segments()[2].start, chain->segments()[1].end);
  // No source: every frame empty, nothing overset.
  const auto empty = layoutFlowChain({flowFrame(QStringLiteral("f"), 0, 0, 288, 216, 0)}, {}, style());
  EXPECT_TRUE(empty->segments()[0].isEmpty());
  EXPECT_FALSE(empty->overset());
}

TEST(FlowTextLayout, ChainsGroupByChainIdAcrossPages) {
  LayoutElement loose = fixtureElement(LayoutElementType::flowContent, 0, 0, 100, 100);
  LayoutElement text = fixtureElement(LayoutElementType::textFrame, 0, 0, 100, 100);
  // Each inner list is one page. The text frame is left out, "b" joins the chain opened on the
  // first page, and the frame without a chain id forms a chain of its own, placed after "c1" in
  // order of first appearance.
  const auto chains = groupFlowChains({{flowFrame(QStringLiteral("a"), 0, 0, 10, 10, 0), text},
                                       {loose, flowFrame(QStringLiteral("b"), 0, 0, 10, 10, 1, QStringLiteral("pg2"))}});
  ASSERT_EQ(chains.size(), 2u);
  EXPECT_EQ(chains[0].chainId, QStringLiteral("c1"));
  ASSERT_EQ(chains[0].frames.size(), 2u);
  EXPECT_EQ(chains[0].frames[1].id, QStringLiteral("b"));
  EXPECT_EQ(chains[1].frames.front().id, loose.id);
}

class FlowTextPdfTest : public testing::TempDirTest {
 protected:
  QString write(const char* name, const QByteArray& bytes) {
    const QString file = path(QString::fromLatin1(name));
    // The file is closed when this object goes out of scope, so its bytes are on disk before an
    // outside program opens the returned path.
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return file;
  }
};

// The automatic layout's page: one frame inside the margins of a 6 × 9 in page.
TEST_F(FlowTextPdfTest, TheProofOfAnAutomaticallyLaidPagePrintsTheDocumentsFirstWords) {
  const auto src = source(600);
  // The page measures 432 by 648 points; margins of 72 on every side leave 288 by 504.
  const LayoutElement frame = flowFrame(QStringLiteral("auto"), 72, 72, 288, 504, 0);
  LayoutToPdf renderer;
  const auto bytes =
      ProofRenderer::pagePdf(renderer, fixturePage(), {frame}, workspace::classicTheme(), {},
                             {FlowChainInput{QStringLiteral("c1"), {frame}, src, true}});
  ASSERT_TRUE(bytes);
  const QString file = write("auto.pdf", *bytes);
  // Line breaks in the printed text become single spaces, so it can be compared with the source
  // whatever the line width.
  const QString text = testing::pdfText(file).simplified();
  const QStringList first = src.front().text.split(QLatin1Char(' ')).mid(0, 12);
  EXPECT_TRUE(text.startsWith(first.join(QLatin1Char(' ')))) << text.left(200).toStdString();

  // Without the chain the frame prints nothing.
  const auto bare = ProofRenderer::pagePdf(renderer, fixturePage(), {frame}, workspace::classicTheme(), {}, {});
  ASSERT_TRUE(bare);
  EXPECT_EQ(testing::pdfText(write("bare.pdf", *bare)).trimmed(), QString());

  // The sharp proof is the PDF as the printer chain's rasteriser draws it.
  const QString stem = file.chopped(4);
  const auto raster = testing::runOutsideProgram(
      QStringLiteral("pdftoppm"),
      {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"), QStringLiteral("-singlefile"), file, stem},
      QStringLiteral("poppler-utils"));
  ASSERT_TRUE(raster && raster->exitCode == 0);
  // The proof has to come out at the same pixel size as pdftoppm's page at 150 dpi, 900 by 1350,
  // for the two to be compared pixel by pixel.
  const ProofImagePtr proof = ProofRenderer::rasterise(*bytes, 0, proofDpi(ProofQuality::high));
  ASSERT_TRUE(proof);
  const QString proofFile = stem + QStringLiteral("-proof.png");
  ASSERT_TRUE(proof->image().convertToFormat(QImage::Format_RGB32).save(proofFile));
  const auto compared = testing::runOutsideProgram(
      QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), QStringLiteral("-fuzz"),
                                  QStringLiteral("10%"), stem + QStringLiteral(".png"), proofFile, QStringLiteral("null:")},
      QStringLiteral("imagemagick"));
  // Only the start is checked, not the exit code, because compare also exits with a nonzero code
  // when the images merely differ.
  ASSERT_TRUE(compared);
  bool ok = false;
  // The compare tool writes its count to the error stream, and some releases add a second figure
  // in brackets, so only the first field is read. The bound below works out at 1215 of 1,215,000
  // pixels; the 10% fuzz already ignores slight colour differences.
  const double differing = QString::fromUtf8(compared->errors).trimmed().section(QLatin1Char(' '), 0, 0).toDouble(&ok);
  ASSERT_TRUE(ok) << compared->errors.toStdString();
  // The proof is drawn by the same renderer as the printer chain's, so the
  // two match pixel for pixel; the bound only leaves room for a renderer
  // release that shades a few glyph edges differently.
  EXPECT_LT(differing, 0.001 * 900 * 1350);
}

}  // namespace
}  // namespace tellwick::page_layout
