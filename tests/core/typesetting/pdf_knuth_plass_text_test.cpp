// The justified text element: its lines, blank lines, bounded heights, page
// continuation, and the words as a PDF reader finds them.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <map>

#include "core/typesetting/pdf_knuth_plass_text.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_layout_elements.h"
#include "platform/pdf/pdf_tools.h"

namespace tellwick::typesetting {
namespace {

using pdf::PdfBoxConstraints;
using pdf::PdfTextAlign;
using pdf::PdfTextOverflow;
using pdf::PdfTextSpan;
using pdf::PdfTextStyle;

// The layout context keeps only a pointer to the theme, so a function static gives it one that
// outlives every layout.
const pdf::PdfTextTheme& kptTheme() {
  static const pdf::PdfTextTheme theme;
  return theme;
}

PdfTextSpan spanOf(const QString& text, double size = 12, std::optional<double> lineSpacing = std::nullopt) {
  PdfTextStyle style;
  style.fontSize = size;
  style.lineSpacing = lineSpacing;
  return PdfTextSpan(text, style);
}

// The constraints are given as minimum width, maximum width, minimum height, maximum height. The
// element is returned already laid out, so callers can read its box, context and placed lines at
// once.
std::unique_ptr<KnuthPlassRichText> laidOut(const PdfTextSpan& span, PdfBoxConstraints c,
                                            PdfTextOverflow overflow = PdfTextOverflow::visible, bool atTop = false) {
  auto e = std::make_unique<KnuthPlassRichText>(span, PdfTextAlign::justify, overflow);
  pdf::PdfLayoutContext context{&kptTheme(), pdf::kPdfInfinity, atTop};
  e->layout(context, c);
  return e;
}

const QString kLorem = QStringLiteral(
    "The tide came in slowly over the flats while the gulls argued above the pier and the old boats "
    "leaned against their moorings, waiting for a wind that would not come before the evening bell rang "
    "across the harbour and the lamps were lit one by one along the crooked street that ran down to the sea.");

TEST(KnuthPlassRichText, EmptyOrWhiteSpaceGivesTheConstrainedZeroSize) {
  // The no-break space, the byte order mark and the em space count as white space here, just like
  // the blank and the tab.
  for (const QString& text : {QString(), QStringLiteral(" \t\u00a0\ufeff\u2003 ")}) {
    auto e = laidOut(spanOf(text), {10, 200, 5, 300});
    // With no words the box shrinks to the minimums, 10 by 5, and the maximums of 200 and 300 play
    // no part.
    EXPECT_EQ(e->box().size(), QSizeF(10, 5));
    EXPECT_EQ(e->context().endOffset, 0);
    EXPECT_EQ(e->context().endLine, 0);
  }
}

TEST(KnuthPlassRichText, ParagraphsAndBlankLines) {
  struct Case {
    const char* name;
    PdfTextSpan text;
    std::vector<int> words;        // per placed line
    std::vector<double> heights;   // of the blank lines, in order
  };
  // In the third case the first blank line is 20 high, the font size, and the next one 12. Line
  // feeds before the first word place no lines at all.
  std::vector<Case> cases = {
      {"word, two line feeds, word", spanOf(QStringLiteral("alpha\n\nbeta"), 20, 5), {1, 0, 1}, {20}},
      {"leading line feeds", spanOf(QStringLiteral("\n\nalpha")), {1}, {}},
      {"two blank lines", spanOf(QStringLiteral("alpha\n\n\nbeta"), 20), {1, 0, 0, 1}, {20, 12}},
      {"no-break space and BOM split words", spanOf(QStringLiteral("a\u00a0b\ufeffc\u3000d")), {4}, {}},
  };
  for (const Case& c : cases) {
    auto e = laidOut(c.text, {0, 400, 0, pdf::kPdfInfinity});
    const auto lines = e->placedLines();
    std::vector<int> words;
    std::vector<double> blanks;
    for (const auto& l : lines) {
      words.push_back(l.words);
      // A placed line without words is a blank line.
      if (l.words == 0) blanks.push_back(l.height);
    }
    EXPECT_EQ(words, c.words) << c.name;
    EXPECT_EQ(blanks, c.heights) << c.name;
  }
  // The blank line adds no line spacing after it; the line before it does.
  auto e = laidOut(spanOf(QStringLiteral("alpha\n\nbeta"), 20, 5), {0, 400, 0, pdf::kPdfInfinity});
  const auto l = e->placedLines();
  ASSERT_EQ(l.size(), 3u);
  // bandBottom minus height is a line's top. "beta" starts 25 below the bottom of "alpha": 5 of
  // line spacing after "alpha" and 20 for the blank line. Spacing after the blank line as well
  // would make it 30.
  EXPECT_NEAR(l[2].bandBottom - l[2].height, l[0].bandBottom + 5 + 20, 1e-9);
}

TEST(KnuthPlassRichText, BoundedHeightPlacesOnlyWholeBands) {
  // An unbounded layout supplies the true line positions, so the limits below need no font metrics
  // written into the test.
  auto all = laidOut(spanOf(kLorem), {0, 200, 0, pdf::kPdfInfinity});
  const auto lines = all->placedLines();
  ASSERT_GT(lines.size(), 3u);
  // The bottom of the second band is the least height that holds two lines.
  const double second = lines[1].bandBottom;
  // Within the tolerance the second line still fits; past it, not.
  EXPECT_EQ(laidOut(spanOf(kLorem), {0, 200, 0, second + 0.00005})->context().endLine, 2);
  // A shortfall of 0.01 is past the tolerance, so the second line is left out whole rather than
  // cut.
  EXPECT_EQ(laidOut(spanOf(kLorem), {0, 200, 0, second - 0.01})->context().endLine, 1);
  // Lower than one line: nothing off the top of a page, the first line on an empty page.
  EXPECT_EQ(laidOut(spanOf(kLorem), {0, 200, 0, 3})->context().endLine, 0);
  // The last argument marks the top of a page. There the first line is placed although 3 is too
  // low for it; otherwise an element that never fits could not make progress.
  EXPECT_EQ(laidOut(spanOf(kLorem), {0, 200, 0, 3}, PdfTextOverflow::visible, true)->context().endLine, 1);
}

TEST(KnuthPlassRichText, OneLineParagraphsAreNeverStretched) {
  auto e = laidOut(spanOf(QStringLiteral("short line\nsingle")), {0, 400, 0, pdf::kPdfInfinity});
  // A paragraph of one line is its own last line, and the last line of a justified paragraph keeps
  // its natural spacing.
  for (const auto& l : e->placedLines()) EXPECT_TRUE(l.isLastLine);
  // laidOut() uses the overflow mode visible by default, not span.
  EXPECT_FALSE(e->canSpan());
}

TEST(KnuthPlassRichText, RestoredContextStartsAboveTheBox) {
  KnuthPlassRichText e(spanOf(kLorem), PdfTextAlign::justify, PdfTextOverflow::span);
  // Stands for an earlier piece of the same text that ended after three lines, 40.5 down.
  KnuthPlassTextContext saved;
  saved.endLine = 3;
  saved.endOffset = 40.5;
  // Restoring has to come before layout(), which takes its starting line and offset from the
  // restored context.
  e.restoreContext(saved);
  pdf::PdfLayoutContext context{&kptTheme(), pdf::kPdfInfinity, false};
  e.layout(context, {0, 200, 0, 500});
  EXPECT_EQ(e.context().startOffset, -40.5);
  EXPECT_EQ(e.context().startLine, 3);
  const auto lines = e.placedLines();
  ASSERT_GT(lines.size(), 4u);
  // The text is placed again from its beginning, shifted up by the 40.5 already shown, so the
  // first line's top lies above the box.
  EXPECT_NEAR(lines[0].bandBottom - lines[0].height, -40.5, 1e-9);
  EXPECT_TRUE(e.canSpan());
  EXPECT_TRUE(e.context().toString().startsWith(QStringLiteral("KnuthPlassTextContext(offset: -40.5 -> ")))
      << e.context().toString().toStdString();
}

TEST(KnuthPlassRichText, OtherAlignmentsAreTheBuildersRichText) {
  for (PdfTextAlign align : {PdfTextAlign::left, PdfTextAlign::center, PdfTextAlign::right}) {
    KnuthPlassRichText e(spanOf(kLorem), align, PdfTextOverflow::span);
    // The reference element gets the same text, alignment, overflow and constraints, so any
    // difference in size comes from the wrapping element.
    pdf::PdfRichText builder(spanOf(kLorem), pdf::PdfRichTextOptions{align, std::nullopt, PdfTextOverflow::span, 0, std::nullopt});
    pdf::PdfLayoutContext context{&kptTheme(), pdf::kPdfInfinity, false};
    e.layout(context, {0, 200, 0, 40});
    builder.layout(context, {0, 200, 0, 40});
    EXPECT_EQ(e.box().size(), builder.box().size());
    EXPECT_EQ(e.hasMoreContent(), builder.hasMoreContent());
    // The delegate's context goes through this element's.
    auto saved = e.saveContext();
    // saveContext() returns a general context; the cast checks that it is this element's own type
    // and that it carries the delegate's context inside.
    auto* kp = dynamic_cast<KnuthPlassTextContext*>(saved.get());
    ASSERT_TRUE(kp && kp->delegate);
    e.restoreContext(*saved);
    // The builder goes through the same save and restore, so the second comparison covers the
    // continued layout of both.
    builder.restoreContext(*builder.saveContext());
    e.layout(context, {0, 200, 0, 40});
    builder.layout(context, {0, 200, 0, 40});
    EXPECT_EQ(e.box().size(), builder.box().size());
  }
}

struct KptWord {
  double xMin, yMin, xMax;
  QString text;
};

// Reads the word list that pdftotext prints with -bbox. The pattern also matches yMax but does not
// capture it, and a word's text is kept as written in the markup, with entities undecoded.
std::vector<KptWord> kptWords(const QString& bbox) {
  std::vector<KptWord> out;
  static const QRegularExpression re(QStringLiteral(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re"));
  auto it = re.globalMatch(bbox);
  while (it.hasNext()) {
    const auto m = it.next();
    out.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4)});
  }
  return out;
}

TEST(KnuthPlassRichText, JustifiedLinesEndAtTheFramesRightEdge) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  pdf::PdfDocument doc;
  pdf::PdfPage page;
  // The frame starts at 72 from the left, so full lines should end at 72 + 300 = 372.
  const double frameWidth = 300;
  page.content = std::make_shared<pdf::PdfSpace>(
      frameWidth, std::nullopt,
      std::make_shared<KnuthPlassRichText>(spanOf(kLorem + QStringLiteral("\n") + kLorem), PdfTextAlign::justify));
  doc.addPage(std::move(page));
  auto bytes = doc.save();
  ASSERT_TRUE(bytes.ok());
  auto bbox = pdf::testing::runPdfTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox")}, *bytes);
  ASSERT_TRUE(bbox);
  const std::vector<KptWord> words = kptWords(*bbox);
  ASSERT_FALSE(words.empty());
  // Lines by their top; each paragraph's last line is the one before "The".
  std::map<int, std::vector<KptWord>> lines;
  // Rounding the top puts words of one line under one key despite tiny differences. The map sorts
  // by that key, and y grows downwards in this output, so the lines come out from top to bottom.
  for (const KptWord& w : words) lines[int(std::lround(w.yMin))].push_back(w);
  std::vector<std::vector<KptWord>> ordered;
  for (auto& [y, l] : lines) ordered.push_back(l);
  int checked = 0;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    // Each paragraph opens with "The", and the capitalised word occurs nowhere else in the text,
    // so a line that wraps at "the" is not mistaken for a new paragraph.
    const bool paragraphEnd = i + 1 == ordered.size() || ordered[i + 1].front().text == QLatin1String("The");
    if (paragraphEnd) {
      // A last line must stay unstretched: it has to end before 367, at least 5 short of the edge.
      EXPECT_LT(ordered[i].back().xMax, 72 + frameWidth - 5);
      continue;
    }
    EXPECT_NEAR(ordered[i].back().xMax, 72 + frameWidth, 0.5) << ordered[i].back().text.toStdString();
    EXPECT_NEAR(ordered[i].front().xMin, 72, 1.0);
    ++checked;
  }
  // Guards against a pass in which hardly any full line was compared.
  EXPECT_GE(checked, 4);
}

TEST(KnuthPlassRichText, FrameLowerThanOneLineStillShowsItsFirstLine) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  pdf::PdfDocument doc;
  pdf::PdfPage page;
  // The box is 200 wide and only 4 high, less than one line of 12 point text.
  page.content = std::make_shared<pdf::PdfBox>(
      pdf::PdfBoxDecoration{}, pdf::PdfEdgeInsets{},
      std::make_shared<KnuthPlassRichText>(spanOf(kLorem), PdfTextAlign::justify), 200.0, 4.0);
  doc.addPage(std::move(page));
  auto bytes = doc.save();
  ASSERT_TRUE(bytes.ok());
  const auto text = pdf::testing::pdfPageText(*bytes);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->contains(QStringLiteral("The tide"))) << text->toStdString();
}

TEST(KnuthPlassRichText, SpansPagesWithNoLineLostOrRepeated) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  QString text;
  // The blank after the number is part of the marker; without it "Paragraph1" would also be found
  // in "Paragraph10".
  for (int i = 0; i < 60; ++i) text += QStringLiteral("Paragraph%1 ").arg(i) + kLorem + QLatin1Char('\n');
  pdf::PdfDocument doc;
  pdf::PdfMultiPage flow;
  flow.children.push_back(std::make_shared<KnuthPlassRichText>(spanOf(text), PdfTextAlign::justify, PdfTextOverflow::span));
  doc.addMultiPage(std::move(flow));
  auto bytes = doc.save();
  ASSERT_TRUE(bytes.ok());
  const auto all = pdf::testing::pdfPageText(*bytes);
  ASSERT_TRUE(all);
  // A marker or phrase may be broken across two lines, so each run of white space becomes one
  // blank before searching.
  const QString flat = QString(*all).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
  int last = -1;
  for (int i = 0; i < 60; ++i) {
    const QString marker = QStringLiteral("Paragraph%1 ").arg(i);
    EXPECT_EQ(flat.count(marker), 1) << i;
    const int at = int(flat.indexOf(marker));
    // Rising positions show that the paragraphs kept their order; starting from -1 lets the first
    // marker stand at position 0.
    EXPECT_GT(at, last);
    last = at;
  }
  // The phrase comes near the end of each paragraph, so this also catches lost or repeated lines
  // that hold no marker.
  EXPECT_EQ(flat.count(QStringLiteral("crooked street")), 60);
  EXPECT_GE(pdf::testing::pdfPageText(*bytes, 3).value_or(QString()).size(), 10);
}

}  // namespace
}  // namespace tellwick::typesetting
