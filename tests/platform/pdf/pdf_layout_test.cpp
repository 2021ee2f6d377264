// Page breaking and element layout, read through the layout report.

#include <gtest/gtest.h>

#include "platform/log/debug_log.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_layout_elements.h"
#include "platform/pdf/pdf_rich_text.h"
#include "platform/pdf/pdf_tools.h"

namespace tellwick::pdf {
namespace {

// Letter with 1-inch margins: a text area of 468 x 648 points.
constexpr double kBodyHeight = 648;

// Hands back the same pointer with its concrete type, so an element can be tagged in the middle of
// an initializer list. The tag is the key under which Laid::of finds the element's placements.
template <class E>
std::shared_ptr<E> tagged(std::shared_ptr<E> e, const QString& tag) {
  e->setTag(tag);
  return e;
}

// Empty space 100 points wide. Only the height varies, so a test can add up heights against
// kBodyHeight by hand.
PdfElementPtr block(double height, const QString& tag = {}) {
  return tagged(std::make_shared<PdfSpace>(100, height), tag);
}

// What one run leaves behind. report() refers into the document, so it can be read only while doc
// is alive; of() returns its own vector. An element that continues over pages has one placement
// for each piece.
struct Laid {
  std::unique_ptr<PdfDocument> doc;
  QByteArray pdf;
  const PdfLayoutReport& report() const { return doc->report(); }
  std::vector<PdfLayoutReport::Placement> of(const QString& tag) const { return report().placementsOf(tag); }
};

// Lays the children out as the only flow of a new document and saves it, so the report is read
// after layout has run. A failed save marks the test as failed but does not stop it, and leaves
// pdf empty.
Laid layOut(std::vector<PdfElementPtr> children) {
  Laid laid{std::make_unique<PdfDocument>(), {}};
  PdfMultiPage flow;
  flow.children = std::move(children);
  laid.doc->addMultiPage(std::move(flow));
  auto bytes = laid.doc->save();
  EXPECT_TRUE(bytes.ok());
  if (bytes.ok()) laid.pdf = *bytes;
  return laid;
}

PdfElementPtr column(std::vector<PdfElementPtr> children, const QString& tag = {}) {
  std::vector<PdfFlexChild> flex(children.begin(), children.end());
  return tagged(std::make_shared<PdfColumn>(std::move(flex)), tag);
}

TEST(PdfLayoutTest, KeepTogetherMovesWholeOrSplits) {
  struct Case {
    const char* name;
    bool canBreak;
    std::vector<int> pages;  // where the two halves of the card land
  };
  const std::vector<Case> cases = {
      {"kept together", false, {1, 1}},
      {"allowed to break", true, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 500 points used; the 200-point card does not fit in the 148 left.
    Laid laid = layOut({block(500), std::make_shared<PdfKeepTogether>(
                                        column({block(100, "first"), block(100, "second")}, "card"), c.canBreak)});
    ASSERT_EQ(laid.of("first").size(), 1u);
    ASSERT_EQ(laid.of("second").size(), 1u);
    // When the card may break, its first half of 100 points still fits in the 148 left and only
    // the second moves on, hence {0, 1}. Kept together, both halves go to page 1.
    EXPECT_EQ(laid.of("first")[0].pageIndex, c.pages[0]);
    EXPECT_EQ(laid.of("second")[0].pageIndex, c.pages[1]);
    EXPECT_EQ(laid.report().pages().size(), 2u);
    if (!c.canBreak) {
      // 72 is the one-inch top margin: the moved card starts right at the top of the new page.
      EXPECT_DOUBLE_EQ(laid.of("first")[0].rect.top(), 72);
    }
  }
}

// The card is 1200 points high against a body of 648, so no page can hold it and keeping it
// together has to give way. Each 400-point block leaves 248 points, too little for the next, so
// the blocks land one to a page.
TEST(PdfLayoutTest, KeepTogetherTallerThanAPageBreaks) {
  Laid laid = layOut({std::make_shared<PdfKeepTogether>(
      column({block(400, "a"), block(400, "b"), block(400, "c")}))});
  EXPECT_EQ(laid.of("a")[0].pageIndex, 0);
  EXPECT_EQ(laid.of("b")[0].pageIndex, 1);
  EXPECT_EQ(laid.of("c")[0].pageIndex, 2);
}

TEST(PdfLayoutTest, ConditionalBreakActsOnlyWhenTooLittleIsLeft) {
  struct Case {
    const char* name;
    double used;
    double minHeight;
    int expectedPage;
  };
  // The break acts only when the room left is strictly less than asked. With 448 points used
  // exactly 200 are left and nothing happens; with 500 used the 148 left are too few. The last row
  // asks for more than any page has, and since a new page could not help, a break at the top of
  // one has to do nothing.
  const std::vector<Case> cases = {
      {"more than enough left", 400, 200, 0},
      {"exactly enough left", kBodyHeight - 200, 200, 0},
      {"less than asked", 500, 200, 1},
      {"at the top of a page it does nothing", 0, 10000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PdfElementPtr> children;
    // With nothing used there is no leading block at all, so the conditional break is the first
    // child of the flow.
    if (c.used > 0) children.push_back(block(c.used));
    children.push_back(std::make_shared<PdfConditionalBreak>(c.minHeight));
    children.push_back(block(10, "after"));
    Laid laid = layOut(std::move(children));
    ASSERT_EQ(laid.of("after").size(), 1u);
    EXPECT_EQ(laid.of("after")[0].pageIndex, c.expectedPage);
  }
}

TEST(PdfLayoutTest, ElementTallerThanAPageIsPlacedAndClipped) {
  // Set up before the layout runs, because the message looked for at the end is logged along the
  // way.
  LogCapture log;
  Laid laid = layOut({block(50, "before"), block(2000, "huge"), block(10, "after")});
  ASSERT_EQ(laid.of("huge").size(), 1u);
  EXPECT_EQ(laid.of("before")[0].pageIndex, 0);
  // The huge block leaves the page that already holds something and gets a fresh one. It is placed
  // once and clipped there, neither split nor dropped, and what follows starts on the page after
  // it.
  EXPECT_EQ(laid.of("huge")[0].pageIndex, 1);
  EXPECT_DOUBLE_EQ(laid.of("huge")[0].rect.top(), 72);
  EXPECT_EQ(laid.of("after")[0].pageIndex, 2);
  ASSERT_EQ(laid.report().clipped().size(), 1u);
  EXPECT_TRUE(log.contains(QStringLiteral("100.0 x 2000.0 pt")));
}

// The first break finds page 0 still empty and does nothing. Of the two in a row, the first opens
// page 1 and the second finds that page empty, so three breaks give two pages and not four.
TEST(PdfLayoutTest, PageBreaksStartNewPagesButNotEmptyOnes) {
  Laid laid = layOut({std::make_shared<PdfPageBreak>(), block(10, "a"), std::make_shared<PdfPageBreak>(),
                      std::make_shared<PdfPageBreak>(), block(10, "b")});
  EXPECT_EQ(laid.of("a")[0].pageIndex, 0);
  EXPECT_EQ(laid.of("b")[0].pageIndex, 1);
  EXPECT_EQ(laid.report().pages().size(), 2u);
}

// Numbering makes each word different, so a line that is lost, repeated or out of order shows when
// the text read back is compared with the source.
QString numberedWords(int count) {
  QStringList words;
  for (int i = 1; i <= count; ++i) words << QStringLiteral("w%1").arg(i);
  return words.join(QLatin1Char(' '));
}

TEST(PdfLayoutTest, LongParagraphContinuesOnTheNextPageOnceAndInOrder) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  PdfRichTextOptions justified;
  justified.align = PdfTextAlign::justify;
  const QString words = numberedWords(900);
  Laid laid = layOut({block(300), tagged(std::make_shared<PdfText>(words, PdfTextStyle{}, justified), "para")});
  const auto parts = laid.of("para");
  // 300 points are used, so the paragraph begins in the 348 left on page 0 and the rest goes to
  // page 1: two placements under one tag.
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].pageIndex, 0);
  EXPECT_EQ(parts[1].pageIndex, 1);
  EXPECT_DOUBLE_EQ(parts[1].rect.top(), 72);

  const auto text = testing::pdfPageText(laid.pdf);
  ASSERT_TRUE(text);
  // simplified() turns the line and page breaks of the extracted text into single spaces, so only
  // the words and their order are compared, not where the lines end.
  EXPECT_EQ(text->simplified(), words);
}

TEST(PdfLayoutTest, ColumnOfParagraphsContinuesWithNoLineLostOrRepeated) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  std::vector<PdfElementPtr> paragraphs;
  QStringList expected;
  for (int p = 0; p < 12; ++p) {
    QStringList words;
    // Each word names its paragraph and its place in it, from p0w0 to p11w119, which shows exactly
    // where a line was lost or set twice.
    for (int w = 0; w < 120; ++w) words << QStringLiteral("p%1w%2").arg(p).arg(w);
    expected << words.join(QLatin1Char(' '));
    paragraphs.push_back(std::make_shared<PdfText>(expected.back()));
  }
  // The column sits inside padding, so a page break has to carry through both of them down to the
  // paragraph that is cut, and all three have to resume at the same point.
  Laid laid = layOut({std::make_shared<PdfPadding>(PdfEdgeInsets::all(4), column(std::move(paragraphs), "col"))});
  EXPECT_GE(laid.of("col").size(), 2u);
  const auto text = testing::pdfPageText(laid.pdf);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->simplified(), expected.join(QLatin1Char(' ')));
}

TEST(PdfLayoutTest, PositionedChildStandsInTheMarginUnclipped) {
  // A number 54 points left of the text column: drawn at x = 18 on the page.
  // A revision mark whose right edge stands 18 points right of the column.
  auto number = tagged(std::make_shared<PdfText>(QStringLiteral("3")), "number");
  auto mark = tagged(std::make_shared<PdfText>(QStringLiteral("*")), "mark");
  Laid laid = layOut({std::make_shared<PdfStack>(
      std::vector<PdfStackChild>{
          PdfStackChild(tagged(std::make_shared<PdfText>(QStringLiteral("INT. HARBOUR - NIGHT")), "heading")),
          PdfStackChild::at(number, -54.0, 0.0), PdfStackChild::at(mark, std::nullopt, 0.0, -18.0)},
      true)});
  ASSERT_EQ(laid.of("number").size(), 1u);
  // A negative offset points out of the stack. The column begins at 72, and 72 - 54 = 18.
  EXPECT_DOUBLE_EQ(laid.of("number")[0].rect.left(), 18);
  // An offset from the right works the same way: the column ends at 72 + 468 = 540, and -18 puts
  // the mark's right edge at 558, inside the margin.
  EXPECT_NEAR(laid.of("mark")[0].rect.right(), 72 + 468 + 18, 1e-9);
  EXPECT_DOUBLE_EQ(laid.of("number")[0].rect.top(), laid.of("heading")[0].rect.top());
  EXPECT_TRUE(laid.report().clipped().empty());
  // Only this last check needs the outside tool, so the positions are tested even where it is not
  // installed.
  if (testing::hasPdfTool(QStringLiteral("pdftotext"))) {
    EXPECT_TRUE(testing::pdfPageText(laid.pdf)->contains(QStringLiteral("3")));
  }
}

TEST(PdfLayoutTest, RowsShareTheRoomTheFixedChildrenLeave) {
  auto fixed = tagged(std::make_shared<PdfSpace>(100, 20), "fixed");
  auto flexA = tagged(std::make_shared<PdfSpace>(0, 10), "a");
  auto flexB = tagged(std::make_shared<PdfSpace>(0, 10), "b");
  Laid laid = layOut({std::make_shared<PdfRow>(
      std::vector<PdfFlexChild>{fixed, pdfExpanded(flexA, 1), pdfExpanded(flexB, 2)},
      PdfMainAxisAlignment::start, PdfCrossAxisAlignment::center)});
  // The fixed child takes 100 of the 468 points and the other 368 are shared 1 to 2. The first
  // flexible child gets about 122.67, so the second starts at 72 + 100 + 122.67 = 294.67.
  EXPECT_DOUBLE_EQ(laid.of("a")[0].rect.width(), (468 - 100) / 3.0);
  EXPECT_DOUBLE_EQ(laid.of("b")[0].rect.left(), 72 + 100 + (468 - 100) / 3.0);
  EXPECT_DOUBLE_EQ(laid.of("a")[0].rect.top(), 72 + 5);  // centred on the 20-point row
}

TEST(PdfLayoutTest, FixedWidthCellKeepsItsContentsHeight) {
  auto label = tagged(std::make_shared<PdfText>(QStringLiteral("STR")), "label");
  // Only the width is fixed. With nullopt for the height, the cell takes it from the label.
  auto cell = tagged(std::make_shared<PdfSpace>(96, std::nullopt, label), "cell");
  auto value = tagged(std::make_shared<PdfText>(numberedWords(80)), "value");
  Laid laid = layOut({std::make_shared<PdfRow>(std::vector<PdfFlexChild>{cell, pdfExpanded(value)},
                                               PdfMainAxisAlignment::start, PdfCrossAxisAlignment::start)});
  EXPECT_DOUBLE_EQ(laid.of("cell")[0].rect.width(), 96);
  EXPECT_GT(laid.of("label")[0].rect.height(), 10);
  EXPECT_DOUBLE_EQ(laid.of("value")[0].rect.left(), 72 + 96);
  EXPECT_LE(laid.of("value")[0].rect.width(), 468 - 96);
  // Eighty words do not fit on one line of the 372 points left, so this text wraps to more than
  // three times the height of the one-line label.
  EXPECT_GT(laid.of("value")[0].rect.height(), 3 * laid.of("label")[0].rect.height());
}

// NaN needs rows of its own next to the negative sizes: each ordered comparison with NaN is false,
// so a plain test for less than zero does not catch it.
TEST(PdfLayoutTest, BadSizesAreClampedToZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    PdfElementPtr element;
  };
  const std::vector<Case> cases = {
      {"negative space", std::make_shared<PdfSpace>(-5, -10)},
      {"nan space", std::make_shared<PdfSpace>(nan, nan)},
      {"negative padding", std::make_shared<PdfPadding>(PdfEdgeInsets::all(-20), std::make_shared<PdfSpace>(0, 0))},
      {"nan box", std::make_shared<PdfBox>(PdfBoxDecoration{}, PdfEdgeInsets::all(nan), nullptr, nan, -1.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.element->setTag("e");
    Laid laid = layOut({c.element});
    ASSERT_EQ(laid.of("e").size(), 1u);
    EXPECT_EQ(laid.of("e")[0].rect.size(), QSizeF(0, 0));
  }
}

TEST(PdfLayoutTest, TextMeasuresItsLinesAndAligns) {
  PdfTextStyle style;
  style.fontSize = 20;
  PdfRichTextOptions centred;
  centred.align = PdfTextAlign::center;
  auto left = tagged(std::make_shared<PdfText>(QStringLiteral("Word"), style), "left");
  auto centre = tagged(std::make_shared<PdfText>(QStringLiteral("Word"), style, centred), "centre");
  Laid laid = layOut({left, centre});
  const QRectF l = laid.of("left")[0].rect;
  const QRectF c = laid.of("centre")[0].rect;
  // Left-aligned text is only as wide as its line. Four letters at 20 points should come to
  // between one and four times the font size.
  EXPECT_GT(l.width(), 20);
  EXPECT_LT(l.width(), 80);
  EXPECT_DOUBLE_EQ(c.width(), 468);  // aligned within the whole width
  // A line is about 1.15 times the font size, here 23 points. The 6 points of tolerance leave room
  // for the metrics of the face.
  EXPECT_NEAR(l.height(), 20 * 1.15, 20 * 0.3);
}

// Double spacing is one pitch everywhere: from line to line inside a
// paragraph and from a paragraph to the next, one-line paragraphs included.
TEST(PdfLayoutTest, LineSpacingKeepsOnePitchAcrossParagraphs) {
  PdfTextStyle style;
  style.fontSize = 12;
  style.lineSpacing = 12;
  const QString longText = QStringLiteral("word ").repeated(200).trimmed();
  Laid laid = layOut({tagged(std::make_shared<PdfText>(QStringLiteral("One line."), style), "a"),
                      tagged(std::make_shared<PdfText>(QStringLiteral("Another."), style), "b"),
                      tagged(std::make_shared<PdfText>(longText, style), "c"),
                      tagged(std::make_shared<PdfText>(QStringLiteral("Last."), style), "d")});
  const QRectF a = laid.of("a")[0].rect;
  const QRectF b = laid.of("b")[0].rect;
  const QRectF c = laid.of("c")[0].rect;
  const QRectF d = laid.of("d")[0].rect;
  // Two one-line paragraphs give the pitch, and the long paragraph is then measured against it.
  // Expected is 12 * 1.15 + 12 = 25.8 points, give or take 3.6.
  const double pitch = b.top() - a.top();
  EXPECT_NEAR(pitch, 12 * 1.15 + 12, 12 * 0.3);
  // Rounding gives the number of lines, and the narrow tolerance below then asks for an exact
  // multiple. If the last line went without its 12 points of spacing, the count would round to the
  // same number but the height would be 12 short.
  const double lines = std::round(c.height() / pitch);
  ASSERT_GT(lines, 2);
  EXPECT_NEAR(c.height(), lines * pitch, 0.01);  // each of its lines, the last one too
  // Subtracting the tops means something only while both paragraphs are on one page, so the long
  // text must stay short enough for that.
  EXPECT_NEAR(d.top() - c.top(), lines * pitch, 0.01);
}

// A spanning element of someone else's making that never moves on.
class StuckElement : public PdfSpanningElement {
 public:
  class Context : public PdfWidgetContext {
   public:
    void apply(const PdfWidgetContext&) override {}
    std::shared_ptr<PdfWidgetContext> clone() const override { return std::make_shared<Context>(); }
    QString toString() const override { return QStringLiteral("stuck"); }
  };
  void layout(const PdfLayoutContext&, const PdfBoxConstraints& c) override {
    // Fills all the height it is offered, or 5000 points when there is no bound, so nothing can
    // follow it on a page.
    setSize(QSizeF(10, c.hasBoundedHeight() ? c.maxHeight : 5000));
  }
  void paint(PdfPaintContext&) override {}
  bool canSpan() const override { return true; }
  // Claims forever that more is to come. As the saved context holds no state and restoring it does
  // nothing, each new page would start at the same point, which is the endless loop the flow has
  // to notice.
  bool hasMoreContent() const override { return true; }
  std::shared_ptr<PdfWidgetContext> saveContext() override { return std::make_shared<Context>(); }
  void restoreContext(const PdfWidgetContext&) override {}
  void rewind() override {}
};

TEST(PdfLayoutTest, FlowThatMakesNoProgressStopsAndSaysSo) {
  LogCapture log;
  Laid laid = layOut({std::make_shared<StuckElement>()});
  // A ceiling and not an exact count: what matters is that the flow gives up after a few pages,
  // not how many it tries first.
  EXPECT_LE(laid.report().pages().size(), 4u);
  EXPECT_TRUE(log.contains(QStringLiteral("made no progress")));
}

TEST(PdfLayoutTest, BreakableCardContinuesInsideItsBox) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  const QString words = numberedWords(700);
  auto card = tagged(std::make_shared<PdfBox>(
                         PdfBoxDecoration{std::nullopt, PdfBorder::all(1.5, PdfColor(255, 0, 0)), PdfCornerRadii::all(6)},
                         PdfEdgeInsets::all(9),
                         column({std::make_shared<PdfText>(QStringLiteral("Title")), std::make_shared<PdfText>(words)}),
                         kPdfInfinity),
                     "card");
  // 400 of the 648 points are used, so the card starts in the remaining 248 and goes on in a
  // second piece of the same box.
  Laid laid = layOut({block(400), std::make_shared<PdfKeepTogether>(card, true)});
  const auto parts = laid.of("card");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].pageIndex, 0);
  EXPECT_EQ(parts[1].pageIndex, 1);
  // The box asks for kPdfInfinity as its width and is held to the 468 points of the column.
  EXPECT_DOUBLE_EQ(parts[0].rect.width(), 468);
  const auto text = testing::pdfPageText(laid.pdf);
  ASSERT_TRUE(text);
  // The title comes out once, so the second piece resumes the column where it stopped and does not
  // begin it again.
  EXPECT_EQ(text->simplified(), QStringLiteral("Title ") + words);
}

TEST(PdfLayoutTest, LetterSpacingWidensTextByItsAmountPerCharacter) {
  PdfTextStyle spaced;
  spaced.letterSpacing = 2;
  auto plain = tagged(std::make_shared<PdfText>(QStringLiteral("HARBOUR")), "plain");
  auto wide = tagged(std::make_shared<PdfText>(QStringLiteral("HARBOUR"), spaced), "wide");
  Laid laid = layOut({plain, wide});
  // Seven letters at 2 points each make 14, the last letter included. The spacing of a style is in
  // points, unlike the one given to stringMetrics, which is a fraction of the font size.
  EXPECT_NEAR(laid.of("wide")[0].rect.width() - laid.of("plain")[0].rect.width(), 14, 0.1);
}

}  // namespace
}  // namespace tellwick::pdf
