/*
 * Checks how designed pages are set into the flowing text of a book, and how text and pages are
 * traced back to their source nodes. The placement test sends a small two-chapter book and a set
 * of laid-out documents through placeLaidOutPages, then reduces the resulting pieces to a short
 * string that can be compared. Further tests read stored documents into paragraphs for flow frames
 * and build the frame chains for a proof of one page. The last one turns tagged placements into
 * the first and last node of each page. The block list and its chunk boundaries describe the same
 * book and must change together.
 */
#include <gtest/gtest.h>

#include "features/export/domain/usecases/pdf/pdf_laid_out_pages.h"

namespace tellwick::export_pdf {
namespace {

using exporting::ExportBlock;
using exporting::ExportBlockType;
using page_layout::LayoutElement;
using page_layout::LayoutPage;

ExportBlock tagged(ExportBlockType type, const QString& text, const QString& document, const QString& node) {
  ExportBlock b(type, text);
  b.sourceDocumentId = document;
  b.sourceNodeId = node;
  return b;
}

// 40 numbered words, "a1w0" to "a1w39", come to 229 characters, enough for a short frame to stop
// inside the paragraph. No word repeats within the book, so the tail of a paragraph shows where
// the text resumed.
QString sentence(const QString& node) {
  QStringList words;
  for (int i = 0; i < 40; ++i) words << QStringLiteral("%1w%2").arg(node).arg(i);
  return words.join(QLatin1Char(' '));
}

// Chapter A (a heading and three paragraphs), then chapter B (three).
std::vector<ExportBlock> bookBlocks() {
  std::vector<ExportBlock> out{tagged(ExportBlockType::heading1, QStringLiteral("One"), "A", QString())};
  for (const char* n : {"a0", "a1", "a2"}) out.push_back(tagged(ExportBlockType::paragraph, sentence(n), "A", n));
  for (const char* n : {"b0", "b1", "b2"}) out.push_back(tagged(ExportBlockType::paragraph, sentence(n), "B", n));
  return out;
}

// The counts follow bookBlocks(): 4 is the heading plus a0 to a2, 3 is b0 to b2. Together they
// must cover the 7 blocks.
const std::vector<PdfChunkBoundary> kBoundaries{{4, QStringLiteral("One")}, {3, QStringLiteral("Two")}};

// At x 36 a width of 360 leaves an equal margin of 36 on the 432 wide page used below. The default
// style names no chain, so such a frame stands alone.
LayoutElement frame(const QString& id, double height, const QString& style = QStringLiteral("{}")) {
  LayoutElement e;
  e.id = id;
  e.type = page_layout::LayoutElementType::flowContent;
  e.x = e.y = 36;
  e.width = 360;
  e.height = height;
  e.flowOrder = 0;
  e.styleJson = style;
  return e;
}

// The anchor makes the page take over the flow at that node; the document's text before it stays
// flowed.
exporting::LaidOutDocument promoted(const QString& document, const QString& anchor, double height) {
  LayoutPage page;
  page.id = QStringLiteral("p-") + anchor;
  page.documentId = document;
  page.contentAnchor = page_layout::ContentAnchor{document, anchor};
  return {document, {page}, {{frame(QStringLiteral("f-") + anchor, height)}}};
}

// Without an anchor the layout takes the place of the whole document, and the frame's style names
// the document its chain draws text from.
exporting::LaidOutDocument replaced(const QString& document, const QString& source, double height) {
  LayoutPage page;
  page.id = QStringLiteral("r-") + document;
  page.documentId = document;
  const QString style = QStringLiteral(R"({"flowChainId":"k","sourceDocumentId":"%1"})").arg(source);
  return {document, {page}, {{frame(QStringLiteral("f-") + document, height, style)}}};
}

// The pieces as "page" or "first..last(count)" by node (h: the heading), with
// "+" where a flowed piece begins inside a block.
QString shape(const std::vector<PdfBookPiece>& pieces, const std::vector<ExportBlock>& blocks) {
  QStringList out;
  for (const PdfBookPiece& p : pieces) {
    if (p.page) {
      out << QStringLiteral("page");
      continue;
    }
    auto name = [](const ExportBlock& b) { return b.sourceNodeId.isEmpty() ? QStringLiteral("h") : b.sourceNodeId; };
    // A piece counts as partial when no input block has both the node and the text of its first
    // block, which happens once the start of a paragraph has been cut off.
    const bool partial = std::none_of(blocks.begin(), blocks.end(), [&](const ExportBlock& b) {
      return b.sourceNodeId == p.blocks.front().sourceNodeId && b.text == p.blocks.front().text;
    });
    // The number is summed from the piece's boundaries, not from its blocks, so the expected
    // strings also check that the boundaries were split along with the text.
    int counted = 0;
    for (const PdfChunkBoundary& b : p.boundaries) counted += b.blockCount;
    out << QStringLiteral("%1%2..%3(%4)")
               .arg(partial ? QStringLiteral("+") : QString(), name(p.blocks.front()), name(p.blocks.back()))
               .arg(counted);
  }
  return out.join(QLatin1Char(' '));
}

TEST(PdfLaidOutPages, PagesBreakTheFlowAndTheTextResumesWhereTheirFramesStopped) {
  struct Case {
    const char* name;
    std::vector<exporting::LaidOutDocument> documents;
    QString expected;
  };
  // With a frame of 560 at a1, a1 and a2 fit on the page and the flow resumes at b0: 2 and 3 of
  // the 7 blocks remain. With 60 the frame stops inside a1, whose rest opens a piece of 5. An
  // unknown anchor or document adds no page. If the chain's source is missing, the page is still
  // placed and chapter B follows it in full, so no text is lost.
  const std::vector<Case> cases = {
      {"no laid-out pages", {}, "h..b2(7)"},
      {"promoted at a1, a frame holding the rest of the chapter", {promoted("A", "a1", 560)}, "h..a0(2) page b0..b2(3)"},
      {"promoted at a1, a frame of two lines", {promoted("A", "a1", 60)}, "h..a0(2) page +a1..b2(5)"},
      {"an anchor the compile does not hold", {promoted("A", "zz", 560)}, "h..b2(7)"},
      {"chapter B laid out, its chain overrunning", {replaced("B", "B", 60)}, "h..a2(4) page +b0..b2(3)"},
      {"chapter B laid out, its chain's source missing", {replaced("B", "gone", 560)}, "h..a2(4) page b0..b2(3)"},
      {"a layout of a document not in the compile", {replaced("C", "C", 560)}, "h..b2(7)"},
  };
  const std::vector<ExportBlock> blocks = bookBlocks();
  pdf::PdfPageFormat trim;
  trim.width = 432;
  trim.height = 648;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exporting::LaidOutBook book;
    book.documents = c.documents;
    const auto pieces =
        placeLaidOutPages(blocks, kBoundaries, book, workspace::DesignTheme{}, trim, pdf::PdfTextTheme::basic());
    EXPECT_EQ(shape(pieces, blocks).toStdString(), c.expected.toStdString());
    // A piece that resumes a paragraph holds its end: what the frames did not.
    for (const PdfBookPiece& p : pieces) {
      if (p.page || p.blocks.empty()) continue;
      const ExportBlock& first = p.blocks.front();
      // The heading has an empty node id, and so does no other block, so this lookup finds the
      // right one for it too.
      const auto whole = std::find_if(blocks.begin(), blocks.end(),
                                      [&](const ExportBlock& b) { return b.sourceNodeId == first.sourceNodeId; });
      ASSERT_NE(whole, blocks.end());
      EXPECT_TRUE(whole->text.endsWith(first.text));
      // The space at the point where the frame stopped is dropped, so the resumed text opens with
      // a word.
      EXPECT_FALSE(first.text.startsWith(QLatin1Char(' ')));
    }
  }
}

TEST(PdfLaidOutPages, AStoredDocumentBecomesAChainSourceThroughTheCompilesReader) {
  const std::string content = R"({"version":1,"nodes":[
      {"id":"h","type":"header1","text":{"text":"Harbour","spans":[]}},
      {"id":"e","type":"paragraph","text":{"text":"   ","spans":[]}},
      {"id":"p","type":"paragraph","text":{"text":"A bold word.","spans":[{"start":2,"end":5,"attribution":{"type":"bold"}}]}}]})";
  const auto source = pdfFlowSourceOf(content);
  ASSERT_TRUE(source);
  ASSERT_EQ(source->size(), 2u);  // the blank paragraph holds no text for a frame
  EXPECT_EQ((*source)[0], (page_layout::FlowParagraph{"h", "Harbour", {}, true}));
  const page_layout::FlowParagraph& p = (*source)[1];
  EXPECT_EQ(p.nodeId, QStringLiteral("p"));
  EXPECT_EQ(p.text, QStringLiteral("A bold word."));
  EXPECT_FALSE(p.heading);
  ASSERT_EQ(p.runs.size(), 1u);
  // The stored span includes its end: characters 2 to 5 are "bold", which makes a run of length 4.
  EXPECT_EQ(p.runs[0].start, 2);
  EXPECT_EQ(p.runs[0].length, 4);
  EXPECT_TRUE(p.runs[0].bold);
  EXPECT_EQ(pdfFlowSourceOf("older plain text")->front().text, QStringLiteral("older plain text"));
}

// The layout editor's proof fills a page's flow frames with the text the
// book sets there, per chain: "<chain>:<first node>..<last node>", "none"
// when its source cannot be read.
TEST(PdfLaidOutPages, TheProofsChainsHoldTheTextTheBookSetsInThem) {
  // Stands in for the document store: "gone" cannot be read, and another id such as "A" gives four
  // paragraphs with the nodes A0 to A3.
  const auto stored = [](const QString& documentId) -> std::optional<std::string> {
    if (documentId == QStringLiteral("gone")) return std::nullopt;
    const std::string id = documentId.toStdString();
    std::string nodes;
    for (int i = 0; i < 4; ++i) {
      if (i) nodes += ",";
      nodes += R"({"id":")" + id + std::to_string(i) + R"(","type":"paragraph","text":{"text":"Words )" +
               std::to_string(i) + R"(","spans":[]}})";
    }
    return R"({"version":1,"nodes":[)" + nodes + "]}";
  };
  const auto chains = [](const std::vector<page_layout::FlowChainInput>& in) {
    QStringList out;
    for (const auto& c : in) {
      out << c.chainId + QLatin1Char(':') +
                 (!c.sourceFound || c.source.empty() ? QStringLiteral("none")
                                                     : c.source.front().nodeId + QStringLiteral("..") + c.source.back().nodeId);
    }
    return out.join(QLatin1Char(' '));
  };
  LayoutPage page;
  page.id = QStringLiteral("p1");
  page.documentId = QStringLiteral("A");
  const LayoutElement linked = frame(QStringLiteral("f1"), 200, QStringLiteral(R"({"flowChainId":"k"})"));
  const LayoutElement next = frame(QStringLiteral("f2"), 200, QStringLiteral(R"({"flowChainId":"k"})"));
  const LayoutElement elsewhere = frame(QStringLiteral("f3"), 200, QStringLiteral(R"({"flowChainId":"m"})"));
  const LayoutElement other = frame(QStringLiteral("f4"), 200, QStringLiteral(R"({"sourceDocumentId":"B"})"));
  const LayoutElement missing = frame(QStringLiteral("f5"), 200, QStringLiteral(R"({"sourceDocumentId":"gone"})"));

  // A chain over two pages takes its frames from both; a chain wholly on
  // another page is not the shown page's.
  const std::vector<LayoutElement> shown{linked, other, missing};
  // Chain k names no source and so takes the page's own document, A. The frames for B and "gone"
  // have no chain id, yet they stay two separate chains rather than merging under the empty id.
  // Chain m is left out because it has no frame on the shown page.
  const auto laid = proofFlowChains(page, shown, {shown, {next, elsewhere}}, stored);
  EXPECT_EQ(chains(laid), QStringLiteral("k:A0..A3 :B0..B3 :none"));
  ASSERT_FALSE(laid.empty());
  EXPECT_EQ(laid.front().frames.size(), 2u);

  // A promoted page's frames start at its anchor and stop at their end node.
  page.contentAnchor = page_layout::ContentAnchor{QStringLiteral("A"), QStringLiteral("A1")};
  LayoutElement ending = frame(QStringLiteral("f6"), 200);
  // The end node is included: the text runs from A1 through A2, where the frame without it goes on
  // to A3.
  ending.contentJson = QStringLiteral(R"({"endNodeId":"A2"})");
  EXPECT_EQ(chains(proofFlowChains(page, {frame(QStringLiteral("f7"), 200)}, {}, stored)), QStringLiteral(":A1..A3"));
  EXPECT_EQ(chains(proofFlowChains(page, {ending}, {}, stored)), QStringLiteral(":A1..A2"));
  // If the anchored node no longer exists the chain has no text; it does not fall back to the
  // start of the document.
  page.contentAnchor = page_layout::ContentAnchor{QStringLiteral("A"), QStringLiteral("deleted")};
  EXPECT_EQ(chains(proofFlowChains(page, {ending}, {}, stored)), QStringLiteral(":none"));
}

TEST(PdfLaidOutPages, NodeTagsReadBackAndPagesTakeTheirFirstAndLastNode) {
  // The node id contains a colon to show that such an id survives the round trip.
  EXPECT_EQ(pdfNodeFromTag(pdfNodeTag(QStringLiteral("doc-1"), QStringLiteral("n:7"))),
            (std::pair{QStringLiteral("doc-1"), QStringLiteral("n:7")}));
  EXPECT_FALSE(pdfNodeFromTag(QStringLiteral("heading")));
  pdf::PdfLayoutReport report;
  report.addPage({1, 0, QSizeF(10, 10)});
  report.addPage({2, 1, QSizeF(10, 10)});
  report.addPage({3, 2, QSizeF(10, 10)});
  report.addPlacement({pdfNodeTag("A", "a0"), 0, QRectF()});
  report.addPlacement({QStringLiteral("other"), 0, QRectF()});
  report.addPlacement({pdfNodeTag("A", "a1"), 0, QRectF()});
  report.addPlacement({pdfNodeTag("A", "a1"), 1, QRectF()});
  const std::vector<PdfPageNodes> pages = pdfPageNodes(report);
  // There is one entry per page, even for the third, which has no placements and stays empty. The
  // untagged "other" is passed over. Node a1 runs on to the second page, so it is the last node of
  // the first page and both first and last of the second.
  EXPECT_EQ(pages, (std::vector<PdfPageNodes>{{"A", "a0", "a1"}, {"A", "a1", "a1"}, {}}));
}

}  // namespace
}  // namespace tellwick::export_pdf
