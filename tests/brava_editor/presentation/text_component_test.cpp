/*
 * Checks the components that lay out, measure and paint document blocks: text first, then
 * paragraphs, blockquotes, list items, rules, placeholders and inline images. A test fills a
 * values or view model object, passes it to update with a width, and only then asks for carets,
 * boxes, hit tests or pixels. Much of the text part compares two routes to one result: an
 * incremental layout against a fresh component, or a clipped repaint against a whole one. These
 * tests keep one component through a series of updates, because what it retains from earlier steps
 * is what they exercise.
 */
#include "brava_editor/core/editor_exception.h"
#include "brava_editor/presentation/image_component.h"
#include "brava_editor/presentation/text_component.h"
#include "presentation_fixture.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>

namespace tellwick::editor {
namespace {

// Sets nothing but the text, without attributions; the other fields keep their defaults until a
// test overrides them.
TextComponentValues valuesFor(const QString& text) {
  TextComponentValues values;
  values.text = SpannedText(text);
  return values;
}

// Lets a test measure text outside the component, for example to choose a width at which a phrase
// just fails to fit.
QFont baseFont() { return noStyleBuilder({}).toFont(); }

// A null position becomes -100, which no text offset can equal, so a refused move shows up as a
// plain mismatch. The cast is unchecked: a position that is not null has to be a text position.
int offsetOf(const NodePositionPtr& position) {
  return position ? static_cast<const TextNodePosition&>(*position).offset() : -100;
}

// The component painted through a clip of `exposed`, on white, 20 px of room
// on each side of its width.
QImage paintedThrough(const TextComponent& component, double width, QPointF origin, const QRectF& exposed,
                      std::optional<QColor> pen = std::nullopt, int below = 2) {
  // The 40 extra pixels leave room for the margin on both sides when the origin is at x = 20. The
  // extra rows at the bottom take up rounding and an origin that lies a fraction of a pixel down.
  QImage image(static_cast<int>(width) + 40, static_cast<int>(component.size().height()) + below,
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  // Two images that are to be compared need the same pen, or they could differ in ink and not in
  // what was drawn.
  if (pen) painter.setPen(*pen);
  // The clip is in image coordinates while paint takes the exposed rect in the component's own, so
  // just the clip is moved by the origin. Mixing up the two would expose one strip and ask for
  // another.
  painter.setClipRect(exposed.translated(origin));
  component.paint(painter, origin, exposed);
  return image;
}

QImage paintedWhole(const TextComponent& component, double width, QPointF origin,
                    std::optional<QColor> pen = std::nullopt, int below = 2) {
  // Goes through the same clipped path as a partial paint, with a rect that reaches 20 pixels past
  // the width on both sides, so that ink overhanging the text's edges is part of the reference.
  return paintedThrough(component, width, origin, QRectF(QPointF(-20, 0), QSizeF(width + 40, component.size().height())),
                        pen, below);
}

// Counts pixels in image coordinates, not component ones. The rectangle is first cut to the
// partial image, so an empty overlap counts as no difference; the whole image has to be at least
// as large as the partial one.
int differingPixels(const QImage& part, const QImage& whole, const QRect& pixels) {
  int differing = 0;
  const QRect inside = pixels.intersected(part.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) differing += part.pixel(x, y) != whole.pixel(x, y);
  }
  return differing;
}

TEST(TextComponentTest, ContiguousSelectionStopsAtLineFeeds) {
  TextComponent component;
  component.update(valuesFor(QStringLiteral("ab\ncd")), 400);
  // The line feed is character 2, so the second line covers offsets 3 to 5. Offset 2 stands just
  // before the feed and still belongs to "ab", which gives 0 to 2; the feed itself is in neither
  // selection.
  const TextNodeSelection at4 = component.getContiguousTextSelectionAt(TextNodePosition(4));
  EXPECT_EQ(at4.start(), 3);
  EXPECT_EQ(at4.end(), 5);
  const TextNodeSelection at2 = component.getContiguousTextSelectionAt(TextNodePosition(2));
  EXPECT_EQ(at2.start(), 0);
  EXPECT_EQ(at2.end(), 2);
  TextComponent empty;
  empty.update(valuesFor({}), 400);
  // With no characters to select, both ends are -1, which is different from a collapsed selection
  // at offset 0.
  EXPECT_EQ(empty.getContiguousTextSelectionAt(TextNodePosition(0)).baseOffset(), -1);
  EXPECT_EQ(empty.getContiguousTextSelectionAt(TextNodePosition(0)).extentOffset(), -1);
  // An empty text still has one line, so its caret stands at the top left with the full height of
  // the component.
  const QRectF caret = empty.getRectForPosition(TextNodePosition::at(0));
  EXPECT_EQ(caret.topLeft(), QPointF(0, 0));
  EXPECT_EQ(caret.height(), empty.size().height());
  EXPECT_GT(caret.height(), 0);
}

// The word under an offset, found with a scan of the whole text: what the
// component must answer, however little of the text it reads.
std::pair<int, int> wholeTextWordAt(const QString& text, int offset) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
  finder.setPosition(offset);
  int start = offset;
  // At the start of a word the offset itself is the answer. Anywhere else, including the end of a
  // word, the search goes back to the boundary before it.
  if (!(finder.isAtBoundary() && (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))) {
    const qsizetype before = finder.toPreviousBoundary();
    start = before < 0 ? 0 : static_cast<int>(before);
  }
  // Looking for the previous boundary moved the finder, so it is put back before searching
  // forward. Without this the next boundary could be the offset itself or one before it.
  finder.setPosition(offset);
  const qsizetype after = finder.toNextBoundary();
  // The finder answers -1 when there is no further boundary, which at the end of the text means
  // the text's own length.
  return {start, after < 0 ? static_cast<int>(text.size()) : static_cast<int>(after)};
}

TEST(TextComponentTest, TheWordAtEveryOffsetIsTheWholeTextsWord) {
  // The samples cover the places where word boundaries are hard to place: apostrophes, decimals,
  // hyphens, runs of spaces, a combining accent, Hebrew and Chinese letters, empty lines, a text
  // with no boundary inside and an empty text.
  const QStringList texts = {
      QStringLiteral("She said, \"don't\" -- twice.  Then 3.14 and e-mail,\tend"),
      QStringLiteral("   leading and trailing   "),
      QStringLiteral("caf\u00e9 na\u0308ive \u05e9\u05dc\u05d5\u05dd world \u4e2d\u6587 ok"),
      QStringLiteral("line one\nline two\n\nend"),
      QStringLiteral("nospacesatallinthisone"),
      QString(),
  };
  for (const QString& text : texts) {
    TextComponent component;
    component.update(valuesFor(text), 400);
    // The loop includes the offset after the last character, since a caret can stand there too.
    for (int offset = 0; offset <= text.size(); ++offset) {
      const TextNodeSelection word = component.getWordSelectionAt(TextNodePosition(offset));
      const auto expected = wholeTextWordAt(text, offset);
      EXPECT_EQ(std::make_pair(word.start(), word.end()), expected) << text.toStdString() << " at " << offset;
    }
  }
}

TEST(TextComponentTest, LineMovesLandBeforeTheWrapSpaceOnASoftBreakOrAtTheEnd) {
  const QString text = QStringLiteral("hello world again");
  TextComponent component;
  // Two pixels less than "hello world" needs, so the first line breaks after "hello " and "world"
  // starts the second line at offset 6.
  const double width = QFontMetricsF(baseFont()).horizontalAdvance(QStringLiteral("hello world")) - 2;
  component.update(valuesFor(text), width);
  ASSERT_GE(component.lineCount(), 2);
  // The wrap space is character 5, and the end of the line is the place before it. Landing on 6
  // would already be the start of the next line. From 13 the move reaches the end of the text at
  // 17, where there is no wrap space to stop at.
  EXPECT_EQ(offsetOf(component.movePositionRight(TextNodePosition::at(0), MovementModifier::line())), 5);
  EXPECT_EQ(offsetOf(component.movePositionRight(TextNodePosition::at(13), MovementModifier::line())), 17);
  EXPECT_EQ(offsetOf(component.movePositionLeft(TextNodePosition::at(8), MovementModifier::line())), 6);
  // Offset 6 is already the start of its line, so the move stays there instead of going up to the
  // line before.
  EXPECT_EQ(offsetOf(component.movePositionLeft(TextNodePosition::at(6), MovementModifier::line())), 6);
  // A move that would leave the text gives null, as do moves left at 0, right at 17 and up from
  // the first line.
  EXPECT_EQ(component.movePositionLeft(TextNodePosition::at(0)), nullptr);
  EXPECT_EQ(component.movePositionRight(TextNodePosition::at(17)), nullptr);
  EXPECT_EQ(offsetOf(component.movePositionRight(TextNodePosition::at(0), MovementModifier::word())), 5);
  EXPECT_EQ(component.movePositionUp(TextNodePosition::at(2)), nullptr);
  EXPECT_GE(offsetOf(component.movePositionDown(TextNodePosition::at(2))), 6);

  TextComponent soft;
  soft.update(valuesFor(QStringLiteral("ab\ncd")), 400);
  EXPECT_EQ(soft.lineCount(), 2);
  // A line feed ends the line just as a wrap does: the move stops at 2, before the feed, and a hit
  // at the left of the lower line gives 3, after it.
  EXPECT_EQ(offsetOf(soft.movePositionRight(TextNodePosition::at(0), MovementModifier::line())), 2);
  EXPECT_EQ(offsetOf(soft.getPositionAtOffset(QPointF(1, soft.size().height() - 1))), 3);
}

TEST(TextComponentTest, WrongPositionKindsRaiseOrAnswerNone) {
  TextComponent component;
  component.update(valuesFor(QStringLiteral("abc")), 400);
  // A position of the kind used by rules and images. Questions about geometry have no answer for
  // it and throw, while caret moves give null as if there were nowhere to go.
  const NodePositionPtr block = UpstreamDownstreamNodePosition::upstream();
  try {
    component.getRectForPosition(block);
    FAIL();
  } catch (const EditorException& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()),
              "Expected nodePosition of type TextNodePosition but received: " + block->toString());
  }
  EXPECT_THROW(component.getRectForSelection(block, TextNodePosition::at(1)), EditorException);
  EXPECT_EQ(component.movePositionLeft(block), nullptr);
  EXPECT_EQ(component.movePositionDown(block), nullptr);
}

TEST(TextComponentTest, EmptyTextHighlightIsTwentyWide) {
  TextComponent component;
  TextComponentValues values = valuesFor({});
  values.highlightWhenEmpty = true;
  values.selectionColor = QColor(Qt::blue);
  component.update(values, 200);
  // The image is taller than the line and wider than the highlight, so the samples at 10 and 19
  // fall inside the 20 pixel highlight and the one at 21 just past its edge.
  QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  component.paint(painter, QPointF(0, 0), QRectF(0, 0, 200, 40));
  // The painter has to finish before its pixels are read, and before a second painter opens on the
  // same image.
  painter.end();
  EXPECT_EQ(image.pixelColor(10, 5), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(19, 5), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(21, 5), QColor(Qt::white));

  // Glyphs take their run's colour.
  TextComponentValues red = valuesFor(QStringLiteral("MMMM"));
  // The colour comes from the run's own style and no pen is set, so red pixels can only come from
  // the style.
  red.textStyleBuilder = [](const AttributionSet&) {
    TextStyle style = noStyleBuilder({});
    style.color = QColor(Qt::red);
    return style;
  };
  component.update(red, 200);
  image.fill(Qt::white);
  QPainter again(&image);
  component.paint(again, QPointF(0, 0), QRectF(QPointF(0, 0), component.size()));
  again.end();
  int reddish = 0;
  for (int x = 0; x < 60; ++x) {
    for (int y = 0; y < 20; ++y) {
      const QColor c = image.pixelColor(x, y);
      // Edges of glyphs are blended with the white ground, so a pixel counts once it is clearly
      // red, and a handful of them is enough. An exact colour test would depend on the font and
      // its smoothing.
      if (c.red() > 200 && c.green() < 80) ++reddish;
    }
  }
  EXPECT_GT(reddish, 10);
}

// The text painted on white with `extra` over the base style, 300 x 60.
QImage paintedWith(TextComponent& component, const QString& text, const TextStyle& extra) {
  // The component is left laid out with this text and style, so callers can ask it for boxes that
  // match the returned image.
  TextComponentValues values = valuesFor(text);
  values.textStyleBuilder = [extra](const AttributionSet&) { return noStyleBuilder({}).merge(extra); };
  component.update(values, 300);
  QImage image(300, 60, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  component.paint(painter, QPointF(0, 0), QRectF(0, 0, 300, 60));
  return image;
}

// Antialiasing shifts colours a little, so each channel may be off by up to 39.
bool nearColour(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

TEST(TextComponentTest, BackgroundSpacingAndUnderlineStrokeAreDrawn) {
  const QColor tint(0, 200, 0);
  TextStyle background;
  background.backgroundColor = tint;
  TextComponent component;
  const QImage filled = paintedWith(component, QStringLiteral("a  b"), background);
  // The gap between the words is the background colour over the text's height.
  const QRectF gap = component.getBoxesForRange(1, 3).front();
  // Characters 1 and 2 are the two spaces, so no glyph ink lies at the centre of their box. The
  // plain image has the same layout and is white at that point, which shows that the tint comes
  // from the style.
  EXPECT_TRUE(nearColour(filled.pixelColor(gap.center().toPoint()), tint));
  const QImage plain = paintedWith(component, QStringLiteral("a  b"), TextStyle{});
  EXPECT_EQ(plain.pixelColor(gap.center().toPoint()), QColor(Qt::white));

  // Spacing widens the run: each character, or each space.
  const struct {
    const char* name;
    QString text;
    std::optional<double> letter;
    std::optional<double> word;
    // Expected change in width: four letters at 5 make 20, two spaces at 10 make 20, and four
    // letters at -1 make -4.
    double added;
  } spacing[] = {
      {"letters", QStringLiteral("abcd"), 5.0, std::nullopt, 20},
      {"words", QStringLiteral("a b c"), std::nullopt, 10.0, 20},
      {"negative letters", QStringLiteral("abcd"), -1.0, std::nullopt, -4},
  };
  for (const auto& c : spacing) {
    SCOPED_TRACE(c.name);
    TextStyle style;
    style.letterSpacing = c.letter;
    style.wordSpacing = c.word;
    // The image is thrown away; the call is made for the layout without spacing, whose width is
    // the one to compare with.
    paintedWith(component, c.text, TextStyle{});
    const double before = component.getBoxesForRange(0, c.text.size()).front().width();
    paintedWith(component, c.text, style);
    const double after = component.getBoxesForRange(0, c.text.size()).front().width();
    EXPECT_NEAR(after - before, c.added, 1.0);
  }

  // A coloured underline: dashed leaves gaps in its row, solid none; the
  // stroke has its own colour while the glyphs keep theirs.
  const QColor stroke(0, 0, 255);
  // Finds the row with the most stroke coloured pixels, which is where the underline runs, then
  // walks along it and counts the gaps. Searching for the row keeps the test independent of where
  // the font puts its underline.
  auto underlineRow = [&](std::optional<TextDecorationStyle> kind, int* gaps) {
    TextStyle style;
    style.decoration = TextDecorations(TextDecoration::underline);
    style.decorationStyle = kind;
    style.decorationColor = stroke;
    const QImage image = paintedWith(component, QStringLiteral("MMMMMMMM"), style);
    const QRectF box = component.getBoxesForRange(0, 8).front();
    int bestRow = -1;
    int bestCount = 0;
    for (int y = 0; y < image.height(); ++y) {
      int count = 0;
      for (int x = qRound(box.left()); x < qRound(box.right()); ++x) count += nearColour(image.pixelColor(x, y), stroke);
      if (count > bestCount) bestCount = count, bestRow = y;
    }
    *gaps = 0;
    // Without any stroke pixel there is no row to walk. The count is then 0, which fails the
    // caller's lower bound.
    if (bestRow < 0) return bestCount;
    bool inStroke = false;
    // Two pixels are left off at both ends, where the stroke may start or stop between pixels and
    // would look like a gap.
    for (int x = qRound(box.left()) + 2; x < qRound(box.right()) - 2; ++x) {
      const bool on = nearColour(image.pixelColor(x, bestRow), stroke);
      // A gap is counted when the stroke stops, not for each empty pixel: on, on, off, off, on is
      // one gap.
      if (inStroke && !on) ++*gaps;
      inStroke = on;
    }
    return bestCount;
  };
  int dashedGaps = 0;
  int solidGaps = 0;
  EXPECT_GT(underlineRow(TextDecorationStyle::dashed, &dashedGaps), 20);
  EXPECT_GE(dashedGaps, 3);
  EXPECT_GT(underlineRow(TextDecorationStyle::solid, &solidGaps), 40);
  EXPECT_EQ(solidGaps, 0);
}

// A pass paints only what was exposed, and may skip lines that lie beside
// it: inside the exposed strip the pixels are those of a whole paint.
TEST(TextComponentTest, APaintOfAStripDrawsWhatAWholePaintDrawsThere) {
  QString text;
  for (int i = 0; i < 24; ++i) text += QStringLiteral("Wide%1 fjord ").arg(i);
  const double width = 300;
  // The alignment decides where lines start and end, and so which of them a strip at the edge can
  // miss. Each one is compared with its own whole paint.
  for (const TextAlignment align : {TextAlignment::left, TextAlignment::center, TextAlignment::right, TextAlignment::justify}) {
    TextComponentValues values = valuesFor(text);
    values.textAlign = align;
    TextComponent component;
    component.update(values, width);
    ASSERT_GE(component.lineCount(), 3);
    const QImage whole = paintedWhole(component, width, QPointF(20, 0), std::nullopt, 1);
    // The strips start left of the text, lie across its left edge, inside it, across the right
    // edge at 300 and beyond it. The outer ones matter because a glyph's ink may reach past the
    // line it belongs to.
    for (const double left : {-6.0, 0.0, 3.0, 150.0, 290.0, 297.0, 302.0}) {
      SCOPED_TRACE(QStringLiteral("align %1 strip at %2").arg(static_cast<int>(align)).arg(left).toStdString());
      const QRectF strip(left, 0, 4, component.size().height());
      const QImage part = paintedThrough(component, width, QPointF(20, 0), strip, std::nullopt, 1);
      // The origin is 20 and the strips start on whole pixels, so their pixels can be named
      // exactly: the strip at -6 covers columns 14 to 17 of the image.
      EXPECT_EQ(differingPixels(part, whole, QRect(static_cast<int>(left) + 20, 0, 4, part.height())), 0);
    }
  }
}

// A narrow pass draws only the glyphs that can reach it, in their run's
// colour and font; runs the layout decorates along their length are drawn
// whole. Either way the strip shows what a whole paint shows there, also
// from an origin between pixels and under a highlight and underlines.
TEST(TextComponentTest, AStripOfStyledRunsDrawsWhatAWholePaintDrawsThere) {
  QString text;
  for (int i = 0; i < 12; ++i) text += QStringLiteral("Wave%1 fjord AV affix ").arg(i);
  const auto styled = testing::named("styled");
  struct Case {
    const char* name;
    std::function<void(TextStyle&)> style;
    std::function<void(TextComponentValues&)> values;
  };
  const std::vector<Case> cases = {
      {"plain", [](TextStyle&) {}, {}},
      {"a coloured run", [](TextStyle& s) { s.color = QColor(200, 30, 30); }, {}},
      {"bold and italic", [](TextStyle& s) { s.fontWeight = 700; s.italic = true; }, {}},
      {"a larger size", [](TextStyle& s) { s.fontSize = 24.0; }, {}},
      {"letter spacing", [](TextStyle& s) { s.letterSpacing = 3.0; }, {}},
      {"underlined", [](TextStyle& s) { s.decoration = TextDecoration::underline; }, {}},
      {"struck out", [](TextStyle& s) { s.decoration = TextDecoration::lineThrough; }, {}},
      {"a ground", [](TextStyle& s) { s.backgroundColor = QColor(250, 230, 120); }, {}},
      {"superscript", [](TextStyle& s) { s.verticalAlignment = TextVerticalAlignment::superscript; }, {}},
      {"a highlight and underlines", [](TextStyle&) {},
       [](TextComponentValues& v) {
         // The highlight and the underline overlap, and neither is made to begin or end with the
         // styled runs, so a strip may cut through several layers at once.
         v.selection = TextNodeSelection(30, 95);
         v.selectionColor = QColor(0, 0, 255, 77);
         v.underlines = {Underlines{defaultSpellingErrorUnderlineStyle(), {TextRange{50, 70}}}};
       }},
  };
  const double width = 300;
  // An origin between pixels makes glyph placement sensitive to rounding. A narrow pass that
  // placed glyphs even slightly differently would show in the antialiased edges.
  const QPointF origin(20.3, 0.45);
  for (const Case& c : cases) {
    TextComponentValues values;
    // Every other word of the text in the styled run.
    SpanSet spans;
    // The phrase is 21 characters long for one digit numbers and the step is 23, so the styled run
    // starts at a shifting place in the phrase and cuts through different words. The bound keeps
    // the last run inside the text.
    for (int at = 5; at + 9 < text.size(); at += 23) spans.addAttribution(styled, at, at + 9);
    values.text = SpannedText(text, spans);
    values.textStyleBuilder = [styled, style = c.style](const AttributionSet& attributions) {
      TextStyle s = noStyleBuilder(attributions);
      if (attributions.contains(*styled)) style(s);
      return s;
    };
    // Most cases change just the run's style and leave this function empty; calling an empty one
    // would throw.
    if (c.values) c.values(values);
    TextComponent component;
    component.update(values, width);
    ASSERT_GE(component.lineCount(), 3);
    const QColor ink(20, 20, 20);
    const QImage whole = paintedWhole(component, width, origin, ink);
    for (const double left : {-3.0, 2.0, 41.0, 97.0, 150.0, 203.0, 261.0, 290.0}) {
      for (const double stripWidth : {4.0, 30.0}) {
        SCOPED_TRACE(QStringLiteral("%1, strip at %2 of %3").arg(QString::fromLatin1(c.name)).arg(left).arg(stripWidth).toStdString());
        const QRectF strip(left, 0, stripWidth, component.size().height());
        const QImage part = paintedThrough(component, width, origin, strip, ink);
        // The pixels wholly inside the strip: its edges are cut through.
        const QRectF shown = strip.translated(origin);
        // A strip at 2 that is 4 wide is shown from 22.3 to 26.3. Columns 23 to 25 lie wholly
        // inside it and are compared; columns 22 and 26 are cut by the clip and would differ for
        // that reason alone.
        const QRect pixels(QPoint(static_cast<int>(std::ceil(shown.left())), 0),
                           QPoint(static_cast<int>(std::floor(shown.right())) - 1, part.height() - 1));
        EXPECT_EQ(differingPixels(part, whole, pixels), 0);
      }
    }
  }
}

// A repaint that reaches a pixel or a few into a line's top or bottom (the
// band beside a drag's changed line, widened a pixel) draws that line where
// its letters' ink reaches, measured in each run's own font: runs in fonts
// that differ from the paragraph's by size, weight or slant, met after the
// paragraph's font, reach as far as their own glyphs do.
TEST(TextComponentTest, ABandIntoALineOfRunsInOtherFontsDrawsWhatAWholePaintDrawsThere) {
  QString text;
  for (int i = 0; i < 10; ++i) text += QStringLiteral("Hold%1 fjord lake Tilt ").arg(i);
  const auto styled = testing::named("styled");
  struct Case {
    const char* name;
    std::function<void(TextStyle&)> style;
  };
  const std::vector<Case> cases = {
      {"a larger size", [](TextStyle& s) { s.fontSize = 30.0; }},
      {"a smaller size", [](TextStyle& s) { s.fontSize = 9.0; }},
      {"bold and larger", [](TextStyle& s) { s.fontWeight = 700; s.fontSize = 24.0; }},
      {"italic and larger", [](TextStyle& s) { s.italic = true; s.fontSize = 22.0; }},
  };
  const double width = 300;
  const QPointF origin(20.3, 0.45);
  for (const Case& c : cases) {
    TextComponentValues values;
    SpanSet spans;
    // The phrase is 22 characters long and the step 31, so styled runs fall on different words and
    // the paragraph's font is met before the first of them.
    for (int at = 7; at + 10 < text.size(); at += 31) spans.addAttribution(styled, at, at + 10);
    values.text = SpannedText(text, spans);
    values.textStyleBuilder = [styled, style = c.style](const AttributionSet& attributions) {
      TextStyle s = noStyleBuilder(attributions);
      if (attributions.contains(*styled)) style(s);
      return s;
    };
    TextComponent component;
    component.update(values, width);
    ASSERT_GE(component.lineCount(), 3);
    const QColor ink(20, 20, 20);
    const QImage whole = paintedWhole(component, width, origin, ink);
    // Top and bottom of each line. Boxes come line by line and those of one line share their top,
    // so a new top means a new line; the count is checked below against the component's own.
    std::vector<std::pair<double, double>> lines;
    for (const QRectF& box : component.getBoxesForRange(0, static_cast<int>(text.size()))) {
      if (lines.empty() || lines.back().first != box.top()) lines.emplace_back(box.top(), box.bottom());
    }
    ASSERT_EQ(static_cast<int>(lines.size()), component.lineCount());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      for (const double into : {1.0, 2.0, 3.0, 5.0}) {
        const auto [top, bottom] = lines[i];
        // One band comes from above and reaches a few pixels into the line, the other starts a few
        // pixels before its bottom and goes on below. For a line from 20 to 40 and a reach of 3
        // they are 0 to 23 and 37 to 60.
        for (const QRectF& band : {QRectF(-20, top - 20, width + 40, 20 + into), QRectF(-20, bottom - into, width + 40, 20 + into)}) {
          SCOPED_TRACE(QStringLiteral("%1, line %2, band %3 to %4").arg(QString::fromLatin1(c.name)).arg(i).arg(band.top()).arg(band.bottom()).toStdString());
          const QImage part = paintedThrough(component, width, origin, band, ink);
          const QRectF shown = band.translated(origin);
          // Just the top and bottom rows need trimming here, since the band spans the full width.
          // A band from 0 to 23 is shown from 0.45 to 23.45, which leaves rows 1 to 22 wholly
          // inside.
          const QRect pixels(QPoint(0, static_cast<int>(std::ceil(shown.top()))),
                             QPoint(part.width() - 1, static_cast<int>(std::floor(shown.bottom())) - 1));
          EXPECT_EQ(differingPixels(part, whole, pixels), 0);
        }
      }
    }
  }
}

// A line the selection's end was on, drawn in parts then, takes its boxes
// from the glyphs kept for those parts once the selection covers it whole:
// the boxes, and so the highlight, a fresh layout measures, also where runs
// of other styles meet on the line.
TEST(TextComponentTest, ALineDrawnInPartsThenSelectedWholeHasTheBoxesAFreshLayoutMeasures) {
  QString text;
  for (int i = 0; i < 12; ++i) text += QStringLiteral("Wave%1 fjord AV affix ").arg(i);
  const auto styled = testing::named("styled");
  struct Case {
    const char* name;
    std::function<void(TextStyle&)> style;
  };
  const std::vector<Case> cases = {
      {"plain", [](TextStyle&) {}},
      {"a coloured run", [](TextStyle& s) { s.color = QColor(200, 30, 30); }},
      {"bold and italic", [](TextStyle& s) { s.fontWeight = 700; s.italic = true; }},
      {"a larger size", [](TextStyle& s) { s.fontSize = 24.0; }},
  };
  const double width = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextComponentValues values;
    SpanSet spans;
    // The styled runs start at a shifting place in the phrase, so lines hold several boxes whose
    // joints fall at different places.
    for (int at = 5; at + 9 < text.size(); at += 23) spans.addAttribution(styled, at, at + 9);
    values.text = SpannedText(text, spans);
    values.textStyleBuilder = [styled, style = c.style](const AttributionSet& attributions) {
      TextStyle s = noStyleBuilder(attributions);
      if (attributions.contains(*styled)) style(s);
      return s;
    };
    values.selectionColor = QColor(0, 0, 255, 77);
    // The lines measured apart: a whole line's boxes are kept once asked.
    TextComponent measured;
    measured.update(values, width);
    ASSERT_GE(measured.lineCount(), 4);
    std::vector<QRectF> lines;
    for (const QRectF& box : measured.getBoxesForRange(0, static_cast<int>(text.size()))) {
      if (lines.empty() || lines.back().top() != box.top()) lines.push_back(box);
    }
    // Kept through the whole loop, so the selection's end travels down line by line as in a drag,
    // and each step meets what the earlier ones left behind.
    TextComponent drawn;
    drawn.update(values, width);
    QImage image(static_cast<int>(width) + 40, static_cast<int>(drawn.size().height()) + 2, QImage::Format_ARGB32_Premultiplied);
    // The first line is left out because the selection starts inside it and never covers it whole;
    // the last one because the end has to move on to a line below.
    for (std::size_t line = 1; line + 1 < lines.size(); ++line) {
      const double middle = lines[line].center().y();
      const int start = offsetOf(measured.getPositionAtOffset(QPointF(0, middle)));
      const int next = offsetOf(measured.getPositionAtOffset(QPointF(60, lines[line + 1].center().y())));
      // The end on the line, which a narrow repaint draws in part.
      TextComponentValues on = values;
      // Four characters into the line, so the line is covered in part and cannot be answered with
      // the boxes of the whole line.
      on.selection = TextNodeSelection(3, start + 4);
      drawn.update(on, width);
      image.fill(Qt::white);
      QPainter painter(&image);
      // A repaint 30 pixels wide draws only a piece of the line. That is what brings the component
      // to keep glyphs for parts of it.
      const QRectF part(90, lines[line].top(), 30, lines[line].height());
      painter.setClipRect(part);
      drawn.paint(painter, QPointF(), part);
      painter.end();
      // Then on the next line: this one is selected whole.
      TextComponentValues past = values;
      past.selection = TextNodeSelection(3, next);
      drawn.update(past, width);
      TextComponent fresh;
      fresh.update(past, width);
      // The comparison is exact and allows no tolerance: boxes taken from kept glyphs have to be
      // the same numbers that a new component measures.
      EXPECT_EQ(drawn.getBoxesForRange(3, next), fresh.getBoxesForRange(3, next)) << "line " << line;
      EXPECT_EQ(drawn.decorationsRect(), fresh.decorationsRect()) << "line " << line;
    }
  }
}

// The part of a line the selection's end is on, from a word's start to
// the next one's or to the line's end, as a drag asks for it at each step:
// its box runs from caret place to caret place, the line's end at the
// whole line's box, whether the line was drawn in parts before or not, in
// text whose glyphs are one a character and in text a font joins.
TEST(TextComponentTest, APartOfALineHasItsBoxBetweenItsCaretPlaces) {
  struct Case {
    const char* name;
    QString words;
    std::function<void(TextStyle&)> style;
    // Runs of another style here and there, none when empty.
    std::function<void(TextStyle&)> runs;
  };
  const auto none = [](TextStyle&) {};
  const std::vector<Case> cases = {
      {"kerned pairs and punctuation", QStringLiteral("AVATAR Wave, To \u201cYes\u201d \u2014 it\u2019s\u2026 "), none, {}},
      {"ligatures and accents", QStringLiteral("affix fjord office caf\u00e9 na\u00efve flow "), none, {}},
      {"bold and italic", QStringLiteral("Wave fjord AV Tally "), [](TextStyle& s) { s.fontWeight = 700; s.italic = true; }, {}},
      {"a larger size", QStringLiteral("Wave fjord AV Tally "), [](TextStyle& s) { s.fontSize = 24.0; }, {}},
      {"italic runs", QStringLiteral("said, really, then AV Wave "), none, [](TextStyle& s) { s.italic = true; }},
      {"coloured runs", QStringLiteral("said, really, then AV Wave "), none, [](TextStyle& s) { s.color = QColor(200, 30, 30); }},
  };
  const double width = 300;
  const auto styled = testing::named("styled");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString text;
    for (int i = 0; i < 10; ++i) text += c.words;
    TextComponentValues values;
    SpanSet spans;
    if (c.runs) {
      for (int at = 5; at + 9 < text.size(); at += 23) spans.addAttribution(styled, at, at + 9);
    }
    values.text = SpannedText(text, spans);
    values.textStyleBuilder = [styled, style = c.style, runs = c.runs](const AttributionSet& attributions) {
      TextStyle s = noStyleBuilder(attributions);
      style(s);
      if (runs && attributions.contains(*styled)) runs(s);
      return s;
    };
    values.selectionColor = QColor(0, 0, 255, 77);
    TextComponent measured;
    measured.update(values, width);
    ASSERT_GE(measured.lineCount(), 3);
    std::vector<QRectF> lines;
    for (const QRectF& box : measured.getBoxesForRange(0, static_cast<int>(text.size()))) {
      if (lines.empty() || lines.back().top() != box.top()) {
        lines.push_back(box);
      } else {
        // A line with runs of other styles has several boxes, and the whole line's rect is their
        // union. Taking the first box alone would put the right edge at the end of the first run.
        lines.back() = lines.back().united(box);
      }
    }
    std::vector<int> starts;
    for (const QRectF& line : lines) starts.push_back(offsetOf(measured.getPositionAtOffset(QPointF(0, line.center().y()))));
    // The end of the text closes the list, so the start after any line's own can be read for the
    // last line too.
    starts.push_back(static_cast<int>(text.size()));
    // A caret has its x at the left of its rect, which is the place the edges of the boxes have to
    // agree with.
    auto caretX = [](const TextComponent& component, int offset) {
      return component.getRectForPosition(TextNodePosition::at(offset)).left();
    };
    for (const bool drawnFirst : {false, true}) {
      SCOPED_TRACE(drawnFirst ? "drawn in parts first" : "asked first");
      for (std::size_t line = 0; line < lines.size(); ++line) {
        const int start = starts[line];
        const int end = starts[line + 1];
        // The word starts on the line: no font joins letters across a space.
        std::vector<int> places{start};
        for (int at = start + 1; at < end; ++at) {
          // A word starts after a space. For a line holding "Wave fjord AV " from offset 0 the
          // places are 0, 5, 11 and the line's end at 14.
          if (text.at(at - 1) == QLatin1Char(' ')) places.push_back(at);
        }
        places.push_back(end);
        for (std::size_t a = 0; a + 1 < places.size(); ++a) {
          // Each start is paired with the next word's start and with the end of the line. Near the
          // end both are the same range, which is merely checked twice.
          for (const std::size_t b : {a + 1, places.size() - 1}) {
            const int from = places[a];
            const int to = places[b];
            // A range that covers the whole line is not a part of it, and so not what this test is
            // about.
            if (to - from == end - start) continue;
            // A new component for each range, so that nothing kept from an earlier range can
            // answer for this one.
            TextComponent component;
            TextComponentValues selected = values;
            selected.selection = TextNodeSelection(0, from);
            component.update(selected, width);
            if (drawnFirst) {
              QImage image(static_cast<int>(width) + 40, static_cast<int>(component.size().height()) + 2,
                           QImage::Format_ARGB32_Premultiplied);
              image.fill(Qt::white);
              QPainter painter(&image);
              // Eight pixels around the selection's end, the kind of narrow repaint that follows a
              // moving caret. It makes the component draw the line in parts before it is asked for
              // boxes.
              const QRectF part(caretX(component, from) - 4, lines[line].top(), 8, lines[line].height());
              painter.setClipRect(part);
              component.paint(painter, QPointF(), part);
            }
            const std::vector<QRectF> boxes = component.getBoxesForRange(from, to);
            ASSERT_FALSE(boxes.empty());
            // At the end of a wrapped line the offset is also the start of the next line, where
            // its caret stands far to the left. The right edge is therefore taken from the line's
            // own box.
            const double right = to < end ? caretX(component, to) : lines[line].right();
            EXPECT_DOUBLE_EQ(boxes.front().left(), caretX(component, from)) << "line " << line << " from " << from;
            EXPECT_DOUBLE_EQ(boxes.back().right(), right) << "line " << line << " to " << to;
            for (std::size_t k = 0; k < boxes.size(); ++k) {
              EXPECT_EQ(boxes[k].top(), lines[line].top());
              EXPECT_EQ(boxes[k].height(), lines[line].height());
              // Boxes of runs side by side meet: no gap, no double highlight.
              if (k > 0) EXPECT_DOUBLE_EQ(boxes[k].left(), boxes[k - 1].right()) << "line " << line << " box " << k;
            }
          }
        }
      }
    }
  }
}

// Any two markers are equal, and the constant hash goes with that: objects that compare equal must
// have equal hashes.
class MarkerPlaceholder final : public InlinePlaceholder {
 public:
  bool equals(const InlinePlaceholder& other) const override { return dynamic_cast<const MarkerPlaceholder*>(&other); }
  std::size_t hash() const override { return 7; }
  QString toString() const override { return QStringLiteral("marker"); }
};

TEST(TextComponentTest, APlaceholderNothingDrawsTakesNoSpace) {
  TextComponentValues values;
  // The placeholder goes in at 1 and counts as a character of its own, so "ab" has length 3. The
  // carets before and after it, at 1 and 2, stand at the same x because no width is reserved for
  // it.
  values.text = SpannedText(QStringLiteral("ab"), {}, {{1, std::make_shared<MarkerPlaceholder>()}});
  ASSERT_EQ(values.text.length(), 3);
  TextComponent component;
  component.update(values, 400);
  EXPECT_NEAR(component.getOffsetForPosition(TextNodePosition::at(1)).x(),
              component.getOffsetForPosition(TextNodePosition::at(2)).x(), 0.01);
  EXPECT_EQ(component.getAllText(), QStringLiteral("a\uFFFCb"));
}

TEST(TextComponentTest, BlockTypeReachesEveryRunsStyle) {
  std::vector<AttributionSet> asked;
  TextComponentValues values;
  values.text = SpannedText(QStringLiteral("Title bold"),
                            SpanSet({{testing::named("bold"), 6, 9}}));
  values.blockType = testing::named("header1");
  // Records what the layout asks for. The vector is captured by reference and is declared before
  // the component, so it outlives it.
  values.textStyleBuilder = [&](const AttributionSet& set) {
    asked.push_back(set);
    return noStyleBuilder(set);
  };
  TextComponent component;
  component.update(values, 400);
  // The ends of a span are inclusive: 6 to 9 covers "bold" up to the last character, which leaves
  // the two runs "Title " and "bold". The block type has to reach both, also the one without any
  // span.
  ASSERT_EQ(asked.size(), 2u);
  for (const AttributionSet& set : asked) EXPECT_TRUE(set.contains(*testing::named("header1")));
}

TEST(TextComponentTest, RightToLeftTextRunsFromTheRight) {
  TextComponentValues values = valuesFor(QStringLiteral("  \u05E2\u05D1\u05E8\u05D9\u05EA"));
  // The direction comes from the text itself. The leading spaces have none of their own, so the
  // Hebrew letters after them decide.
  values.textDirection = getParagraphDirection(values.text.textWithPlaceholders());
  values.textAlign = TextAlignment::right;
  ASSERT_EQ(values.textDirection, TextDirection::rtl);
  TextComponent component;
  component.update(values, 300);
  const double start = component.getOffsetForPosition(TextNodePosition::at(2)).x();
  const double end = component.getOffsetForPosition(TextNodePosition::at(7)).x();
  // In right-to-left text a later offset lies further left. The word starts at 2, near the right
  // edge of the 300 wide component, and ends at 7.
  EXPECT_GT(start, end);
  EXPECT_GT(start, 200);
  // The range of the Hebrew letters is covered by its boxes and nothing else.
  QRectF covered;
  for (const QRectF& box : component.getBoxesForRange(2, 7)) covered = covered.united(box);
  EXPECT_NEAR(covered.left(), end, 1.0);
  EXPECT_NEAR(covered.right(), start, 1.0);
}

QImage paintedComponent(const TextComponent& component) {
  // One pixel more each way, because converting the size to whole pixels may round it down and cut
  // off the last row or column.
  QImage image(component.size().toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  component.paint(painter, QPointF(0, 0), QRectF(QPointF(0, 0), component.size()));
  return image;
}

// What an edit laid out from its line gives against a fresh layout of the
// whole text: lines, carets, line moves, boxes, hit tests and pixels.
void expectSameAsAWholeLayout(const TextComponent& component, const TextComponentValues& values, double width) {
  // The reference is laid out once, from nothing, with the same values and width. An ASSERT in
  // here ends just this helper, so callers that loop over many steps check for a fatal failure
  // themselves.
  TextComponent fresh;
  fresh.update(values, width);
  const int length = values.text.length();
  ASSERT_EQ(component.lineCount(), fresh.lineCount());
  EXPECT_EQ(component.size(), fresh.size());
  for (int offset = 0; offset <= length; ++offset) {
    // Where a line wraps, one offset can belong to the end of one line or the start of the next.
    // The affinity picks the side, so both are compared.
    for (TextAffinity affinity : {TextAffinity::downstream, TextAffinity::upstream}) {
      const auto at = std::make_shared<TextNodePosition>(offset, affinity);
      ASSERT_EQ(component.getRectForPosition(at), fresh.getRectForPosition(at)) << offset;
      ASSERT_EQ(offsetOf(component.movePositionDown(at)), offsetOf(fresh.movePositionDown(at))) << offset;
    }
  }
  // Three characters are left off at both ends, so the first and last lines are covered in part
  // and the ones between them whole.
  EXPECT_EQ(component.getBoxesForRange(3, length - 3), fresh.getBoxesForRange(3, length - 3));
  // A coarse grid of points is enough to meet each line and many of its glyphs; testing each pixel
  // would make the long edit sequences slow.
  for (double y = 1; y < fresh.size().height(); y += 7) {
    for (double x = 0; x < width; x += 23) {
      ASSERT_EQ(offsetOf(component.getPositionAtOffset(QPointF(x, y))), offsetOf(fresh.getPositionAtOffset(QPointF(x, y))));
    }
  }
  EXPECT_EQ(paintedComponent(component), paintedComponent(fresh));
}

// A component that let go of its shaped text keeps its size and lines, and
// shapes again as one whole layout when asked: also after edits laid out in
// pieces, a new selection, or a new text while let go.
TEST(TextComponentTest, ShapingLetGoComesBackAsTheWholeLayout) {
  QString text;
  for (int i = 0; i < 40; ++i) text += QStringLiteral("word%1 *lean* ").arg(i);
  TextComponentValues values = valuesFor(text);
  const auto italics = testing::named("italics");
  values.text = SpannedText(text, SpanSet({{italics, 10, 30}, {italics, 200, 260}}));
  values.textStyleBuilder = [italics](const AttributionSet& attributions) {
    TextStyle style = noStyleBuilder(attributions);
    if (attributions.contains(*italics)) style.italic = true;
    return style;
  };
  values.underlines = {Underlines{defaultSpellingErrorUnderlineStyle(), {TextRange{40, 52}}}};
  TextComponent component;
  component.update(values, 300);
  // Typing at the end lays out a piece of its own.
  values.text = SpannedText(text + QStringLiteral("more"), values.text.spans());
  component.update(values, 300);
  // The component has to hold more than one piece here, or the release below would not show that
  // pieces come back as a single layout.
  ASSERT_GT(component.pieceCount(), 1);
  const QSizeF size = component.size();
  const int lines = component.lineCount();

  EXPECT_TRUE(component.releaseShaping());
  EXPECT_FALSE(component.isShaped());
  // The first call let go of the shaped text; the second finds nothing to release and says so.
  // Size and line count are then answered without shaping again, as the component is still not
  // shaped.
  EXPECT_FALSE(component.releaseShaping());
  EXPECT_EQ(component.size(), size);
  EXPECT_EQ(component.lineCount(), lines);
  // Asking for carets and pixels shapes the text again, and as one layout: the piece count drops
  // back to 1.
  expectSameAsAWholeLayout(component, values, 300);
  EXPECT_TRUE(component.isShaped());
  EXPECT_EQ(component.pieceCount(), 1);

  struct Change {
    const char* name;
    std::function<void(TextComponentValues&)> apply;
  };
  // The changes add up, as they work on the same values: the letter is typed while the selection
  // is set, and the new width applies to both. The last one leaves the values alone and is told
  // apart by its name.
  const std::vector<Change> changes = {
      {"a selection", [](TextComponentValues& v) { v.selection = TextNodeSelection(15, 140); }},
      {"a letter typed", [](TextComponentValues& v) { v.text = SpannedText(v.text.plainText() + QLatin1Char('x'), v.text.spans()); }},
      {"a new width", [](TextComponentValues&) {}},
  };
  double width = 300;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    // Released before each change, so the update always meets a component without shaped text.
    component.releaseShaping();
    change.apply(values);
    if (std::string(change.name) == "a new width") width = 240;
    component.update(values, width);
    expectSameAsAWholeLayout(component, values, width);
  }
}

// Each edit is laid out from the line it touches; the result must be what a
// fresh layout of the whole text gives, line by line, caret by caret and pixel by pixel.
TEST(TextComponentTest, AnEditLaidOutFromItsLineIsTheWholeLayout) {
  QString text;
  for (int i = 0; i < 30; ++i) text += (i % 4 == 0 ? QStringLiteral("longerword%1 ") : QStringLiteral("(w%1) ")).arg(i);
  // Without the trailing space the first edit goes on from the last word instead of starting a new
  // one.
  text.chop(1);
  struct Edit {
    const char* name;
    std::function<void(QString&)> apply;
  };
  // The edits are applied one after another to the same text and rely on their order: "typed onto
  // it" continues the long word added just before, and those that search for a word need it to be
  // still there.
  const std::vector<Edit> edits = {
      {"type at the end", [](QString& t) { t += QLatin1Char('x'); }},
      {"type more at the end", [](QString& t) { t += QStringLiteral("yz"); }},
      {"a word at the end", [](QString& t) { t += QStringLiteral(" appended"); }},
      {"a space inside a later word", [](QString& t) { t.insert(t.indexOf(QStringLiteral("longerword20")) + 3, QLatin1Char(' ')); }},
      {"a later word goes", [](QString& t) { t.remove(t.indexOf(QStringLiteral("(w21) ")), 6); }},
      {"a long word in the middle", [](QString& t) { t.insert(t.indexOf(QStringLiteral("w13")), QStringLiteral("extraordinarilylongword ")); }},
      {"a soft break", [](QString& t) { t.insert(t.indexOf(QStringLiteral("w25")), QLatin1Char('\n')); }},
      {"a word longer than a line", [](QString& t) { t += QStringLiteral(" ") + QString(90, QLatin1Char('a')); }},
      {"typed onto it", [](QString& t) { t += QLatin1Char('b'); }},
      {"typed inside its last line", [](QString& t) { t.insert(t.size() - 3, QStringLiteral("cd")); }},
      {"a space inside its last line", [](QString& t) { t.insert(t.size() - 4, QLatin1Char(' ')); }},
      {"the end goes", [](QString& t) { t.chop(60); }},
      {"a Hebrew phrase", [](QString& t) { t.insert(t.indexOf(QStringLiteral("(w26)")), QStringLiteral("\u05E9\u05DC\u05D5\u05DD (w) \u05E2\u05D5\u05DC\u05DD ")); }},
      {"typed after it", [](QString& t) { t += QStringLiteral(" (x)"); }},
  };
  for (auto [align, direction] : {std::pair{TextAlignment::left, TextDirection::ltr},
                                  std::pair{TextAlignment::justify, TextDirection::ltr},
                                  std::pair{TextAlignment::right, TextDirection::rtl}}) {
    SCOPED_TRACE(static_cast<int>(align));
    TextComponent component;
    TextComponentValues values = valuesFor(text);
    values.textAlign = align;
    values.textDirection = direction;
    component.update(values, 300);
    ASSERT_GE(component.lineCount(), 6);
    QString edited = text;
    int pieces = 1;
    // One component takes the whole series, so every edit is laid out on top of whatever pieces
    // the earlier ones left.
    for (const Edit& edit : edits) {
      SCOPED_TRACE(edit.name);
      edit.apply(edited);
      values.text = SpannedText(edited);
      component.update(values, 300);
      pieces = std::max(pieces, component.pieceCount());
      expectSameAsAWholeLayout(component, values, 300);
    }
    // The edits at the end were laid out as pieces, not the whole text again;
    // a right-to-left paragraph orders its neutrals over the whole of it.
    EXPECT_EQ(pieces > 1, direction == TextDirection::ltr);
  }
}

// Letters typed one by one into the first word of a line, past its first
// letter, lay out from that line alone: the word only grows, so it cannot
// move up onto the line before. Each letter must give what a whole layout
// gives: a word that wraps to a line of its own, then outgrows the line
// and breaks anywhere, past the cap on pieces; kerned pairs and ligatures
// inside the word.
TEST(TextComponentTest, LettersTypedIntoALinesFirstWordAreTheWholeLayout) {
  QString words;
  for (int i = 0; i < 12; ++i) words += QStringLiteral("word%1 ").arg(i);
  struct Case {
    const char* name;
    QString text;
    // The line whose first word grows (its second letter on), or -1: the
    // end of the text.
    int line;
    QString letters;
    double width;
  };
  const std::vector<Case> cases = {
      {"a last word that wraps and outgrows its line", words + QStringLiteral("end"), -1, QString(150, QLatin1Char('a')), 120},
      {"the first word of a middle line", words + words, 2, QStringLiteral("abcdefghijklmnopqrstuvwxyz"), 160},
      {"kerned pairs", QStringLiteral("AVAWAY To Ta Vo ") + words + QStringLiteral("AVAWAY Yo To ") + words, 2,
       QStringLiteral("AVAWAYTVoy"), 150},
      {"ligatures", QStringLiteral("office fluffy ") + words + QStringLiteral("office affine ") + words, 2,
       QStringLiteral("ffiflffl"), 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextComponent component;
    TextComponentValues values = valuesFor(c.text);
    component.update(values, c.width);
    // The line to type into has to exist. When typing at the end, at least two lines are needed,
    // so that there is something before the last line to keep.
    ASSERT_GT(component.lineCount(), std::max(c.line, 1));
    QString text = c.text;
    int at = static_cast<int>(text.size());
    if (c.line >= 0) {
      // Half a line height below the top of the chosen line. This works because the text has a
      // single style and its lines are equally high.
      const double y = component.getRectForPosition(TextNodePosition::at(0)).height() * (c.line + 0.5);
      // The hit at x = 0 gives the start of the line; two further on is past the word's second
      // letter. Typing before the first letter could let the word move up to the line before.
      at = offsetOf(component.getPositionAtOffset(QPointF(0, y))) + 2;
    }
    int pieces = 1;
    for (const QChar letter : c.letters) {
      SCOPED_TRACE(text.toStdString());
      text.insert(at++, letter);
      values.text = SpannedText(text);
      component.update(values, c.width);
      pieces = std::max(pieces, component.pieceCount());
      expectSameAsAWholeLayout(component, values, c.width);
      if (HasFatalFailure()) return;
    }
    // More than one piece shows that the letters were not simply answered by laying out the whole
    // text each time, which would pass the comparisons as well.
    EXPECT_GT(pieces, 1);
    // Past the cap the piece before is laid out again, not the whole text.
    EXPECT_LE(pieces, 8);
    EXPECT_GT(component.pieceCount(), 1);
  }
}

// Letters typed after spans keep the spans' sets of attributions; a span
// that reaches the end, a changed span or a new block type does not: each
// step must style and lay out as a fresh component does.
TEST(TextComponentTest, RunsAfterSpansFollowEachTextAsAWholeLayout) {
  const auto italics = testing::named("italics");
  const auto bold = testing::named("bold");
  const auto heading = testing::named("heading");
  TextComponentValues values;
  values.textStyleBuilder = [=](const AttributionSet& attributions) {
    TextStyle style = noStyleBuilder(attributions);
    if (attributions.contains(*italics)) style.italic = true;
    if (attributions.contains(*bold)) style.fontWeight = 700;
    if (attributions.contains(*heading)) style.fontSize = 24;
    return style;
  };
  QString words;
  for (int i = 0; i < 20; ++i) words += QStringLiteral("word%1 ").arg(i);
  struct Step {
    const char* name;
    QString text;
    std::vector<SpanRun> spans;
    AttributionPtr blockType;
  };
  // Index of the "e" in "end". With "endxy" the "y" is at n + 4, so the bold span ending there
  // reaches the last character; in "endxyz" the "z" at n + 5 already lies outside it.
  const int n = static_cast<int>(words.size());
  const std::vector<Step> steps = {
      {"spans inside", words + QStringLiteral("end"), {{italics, 6, 11}, {bold, 20, 40}}, nullptr},
      {"a letter after them", words + QStringLiteral("endx"), {{italics, 6, 11}, {bold, 20, 40}}, nullptr},
      {"a span grown to the end", words + QStringLiteral("endxy"), {{italics, 6, 11}, {bold, 20, n + 4}}, nullptr},
      {"a letter after a span that reached the end", words + QStringLiteral("endxyz"), {{italics, 6, 11}, {bold, 20, n + 4}},
       nullptr},
      {"one more", words + QStringLiteral("endxyzw"), {{italics, 6, 11}, {bold, 20, n + 4}}, nullptr},
      {"a new block type", words + QStringLiteral("endxyzwv"), {{italics, 6, 11}, {bold, 20, n + 4}}, heading},
      {"a letter in it", words + QStringLiteral("endxyzwvu"), {{italics, 6, 11}, {bold, 20, n + 4}}, heading},
      {"a span gone", words + QStringLiteral("endxyzwvut"), {{bold, 20, n + 4}}, heading},
  };
  // One component goes through all the steps, so what it keeps of the earlier runs is put to the
  // test whenever the spans or the block type change.
  TextComponent component;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    values.text = SpannedText(step.text, SpanSet(step.spans));
    values.blockType = step.blockType;
    component.update(values, 300);
    expectSameAsAWholeLayout(component, values, 300);
  }
}

// Typing, deleting and breaking at random places, one edit after another,
// mostly going on where the last one was, as a writer types.
TEST(TextComponentTest, RandomEditsLaidOutFromTheirLinesAreTheWholeLayout) {
  // The string weights the choice: ten letters, six spaces, two punctuation marks and one line
  // feed. Frequent spaces keep words short and move the line breaks often.
  const QString letters = QStringLiteral("abcdefghij      ,.\n");
  for (auto [align, seed] : {std::pair{TextAlignment::left, 7}, std::pair{TextAlignment::left, 2},
                             std::pair{TextAlignment::justify, 7}}) {
    SCOPED_TRACE(static_cast<int>(align));
    SCOPED_TRACE(seed);
    // A fixed seed repeats the same edits on each run, and the seed and step in the trace lead
    // back to a failing one. The engine's numbers are set by the standard, those of the
    // distribution below are not, so another library may choose other places.
    std::mt19937 random(seed);
    QString text;
    for (int i = 0; i < 40; ++i) text += QStringLiteral("word%1 ").arg(i * 7 % 100);
    TextComponent component;
    TextComponentValues values = valuesFor(text);
    values.textAlign = align;
    component.update(values, 260);
    int typingAt = 0;
    for (int step = 0; step < 200; ++step) {
      SCOPED_TRACE(step);
      // About one step in eight jumps to a new place; the others go on from the last one.
      if (step == 0 || random() % 8 == 0) {
        typingAt = std::uniform_int_distribution<int>(0, static_cast<int>(text.size()))(random);
      }
      // Deletions may have made the text shorter than the remembered place, so it is held to the
      // end of the text.
      const int at = std::min(typingAt++, static_cast<int>(text.size()));
      if (random() % 3 == 0 && !text.isEmpty()) {
        // Takes out one to three characters, starting at the last one at the latest. Where fewer
        // are left, the removal stops at the end of the text.
        text.remove(std::min(at, static_cast<int>(text.size()) - 1), 1 + static_cast<int>(random() % 3));
      } else {
        text.insert(at, letters.at(static_cast<int>(random() % letters.size())));
      }
      values.text = SpannedText(text);
      component.update(values, 260);
      expectSameAsAWholeLayout(component, values, 260);
      // After the first mismatch the later steps would build on a broken state and just repeat the
      // failure.
      if (HasFatalFailure()) return;
    }
  }
}

// Letters typed well into a line keep the line's start as the glyphs it was
// drawn with and lay out only the rest. Each step must still be the whole
// layout, caret by caret and pixel by pixel, also in narrow repaints next
// to the caret, which draw only the glyphs near it; and the kept start must
// come into use.
TEST(TextComponentTest, LettersTypedIntoALongLineKeepItsStartAsTheWholeLayoutDrawsIt) {
  QString words;
  for (int i = 0; i < 14; ++i) words += QStringLiteral("word%1 ").arg(i);
  const auto styled = testing::named("styled");
  struct Case {
    const char* name;
    QString text;
    // The line typed into from its middle, or -1: the end of the text.
    int line;
    // Backspace deletes the character before.
    QString typed;
    double width;
    // A run styled from this many characters before the end, with a
    // highlight and an underline across it; 0: none.
    int styledFromEnd = 0;
  };
  // Four more than the twelve letters typed before them, so they also remove "end" and the space
  // in front of it and reach text that was there from the start.
  const QString backspaces(16, QLatin1Char('\b'));
  const std::vector<Case> cases = {
      {"words typed at the end", words + QStringLiteral("end"), -1,
       QStringLiteral(" the quick brown fox jumps over the lazy dog again"), 300},
      {"one long word typed at the end", words + QStringLiteral("end"), -1, QString(130, QLatin1Char('a')), 220},
      {"letters typed into a middle line", words + words, 2, QStringLiteral("abcdefghijklmnopqrstuv w x"), 260},
      {"kerned pairs and ligatures", words + QStringLiteral("AV"), -1,
       QStringLiteral("AVAWAYTo Ta office affine fluffy VAVAWAY"), 300},
      {"styled runs, a highlight and an underline before the letters", words + QStringLiteral("end"), -1,
       QStringLiteral("letters and more letters"), 300, 14},
      {"backspaces into the kept start", words + QStringLiteral("end"), -1, QStringLiteral("abcdefghijkl") + backspaces,
       300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextComponentValues values = valuesFor(c.text);
    QString text = c.text;
    SpanSet spans;
    if (c.styledFromEnd > 0) {
      const int n = static_cast<int>(text.size());
      // Offsets are counted back from the end of the initial text. With 14 the run starts at n -
      // 14, the selection covers n - 18 to n - 2 and the underline n - 20 to n - 3, so both begin
      // before the run. They stay where they are, because the letters are typed after them.
      spans.addAttribution(styled, n - c.styledFromEnd, n - c.styledFromEnd / 2);
      values.textStyleBuilder = [styled](const AttributionSet& attributions) {
        TextStyle style = noStyleBuilder(attributions);
        if (attributions.contains(*styled)) {
          style.italic = true;
          style.color = QColor(200, 30, 30);
        }
        return style;
      };
      values.selection = TextNodeSelection(n - c.styledFromEnd - 4, n - 2);
      values.selectionColor = QColor(0, 0, 255, 77);
      values.underlines = {Underlines{defaultSpellingErrorUnderlineStyle(), {TextRange{n - c.styledFromEnd - 6, n - 3}}}};
    }
    values.text = SpannedText(text, spans);
    TextComponent component;
    component.update(values, c.width);
    int at = static_cast<int>(text.size());
    if (c.line >= 0) {
      const double y = component.getRectForPosition(TextNodePosition::at(0)).height() * (c.line + 0.5);
      // Half way along the line, so there is a stretch in front of the caret worth keeping.
      at = offsetOf(component.getPositionAtOffset(QPointF(c.width / 2, y)));
    }
    int kept = 0;
    for (const QChar letter : c.typed) {
      SCOPED_TRACE(text.toStdString());
      if (letter == QLatin1Char('\b')) {
        // The place moves back first, so the character removed is the one before the caret, as a
        // backspace does.
        text.remove(--at, 1);
      } else {
        text.insert(at++, letter);
      }
      values.text = SpannedText(text, spans);
      component.update(values, c.width);
      // The highest count over all the steps, since a single step may well lay the line out
      // afresh.
      kept = std::max(kept, component.keptLineStarts());
      expectSameAsAWholeLayout(component, values, c.width);
      if (HasFatalFailure()) return;
      const QRectF caret = component.getRectForPosition(TextNodePosition::at(at));
      const QImage whole = paintedWhole(component, c.width, QPointF(20, 0));
      // Rounded down to a whole pixel, so the strips cut no pixel column. For a caret at 100.6
      // they start at 59, 83 and 97; each is 5 wide, and the last one takes in the caret's own
      // place.
      const double x = std::floor(caret.left());
      for (const double left : {x - 41, x - 17, x - 3}) {
        const QRectF strip(left, caret.top(), 5, caret.height());
        const QImage part = paintedThrough(component, c.width, QPointF(20, 0), strip);
        // Columns are shifted by the origin of 20, so a strip at 97 covers image columns 117 to
        // 121.
        const QRect pixels(QPoint(static_cast<int>(left) + 20, static_cast<int>(caret.top())),
                           QPoint(static_cast<int>(left) + 24, static_cast<int>(caret.bottom()) - 1));
        ASSERT_EQ(differingPixels(part, whole, pixels), 0) << "strip at " << left;
      }
    }
    EXPECT_GT(kept, 0);
    // Let go, the kept starts go with the shaping; the next letter starts over.
    component.releaseShaping();
    EXPECT_EQ(component.keptLineStarts(), 0);
    expectSameAsAWholeLayout(component, values, c.width);
    // Nothing of the line's start is kept after the release, so this letter is laid out on a
    // shaping that was made anew.
    text.insert(at, QLatin1Char('z'));
    values.text = SpannedText(text, spans);
    component.update(values, c.width);
    expectSameAsAWholeLayout(component, values, c.width);
  }
}

TEST(TextComponentTest, AKeystrokeRepaintsOneLineAndASelectionOnlyRepaints) {
  QString text;
  for (int i = 0; i < 40; ++i) text += QStringLiteral("word%1 ").arg(i);
  TextComponent component;
  const QRectF first = component.update(valuesFor(text), 300);
  // The first layout makes the whole component dirty, as nothing has been painted yet.
  EXPECT_EQ(first, QRectF(QPointF(0, 0), component.size()));
  ASSERT_GE(component.lineCount(), 4);
  // Taken as a base, so the checks below count the layouts caused by each later update.
  const int layouts = component.layoutCount();
  const double lineHeight = component.getRectForPosition(TextNodePosition::at(0)).height();

  // "word3" becomes "word3x" on the first line: unless the break moves, one line.
  QString typed = text;
  // Offset 5 is just after "word0", so the first word of the text gets one letter longer.
  typed.insert(5, QLatin1Char('x'));
  const QRectF dirty = component.update(valuesFor(typed), 300);
  EXPECT_EQ(component.layoutCount(), layouts + 1);
  // The dirty rect may be as high as one line, with half a pixel for rounding. A larger one would
  // mean that lines which did not change are painted again.
  EXPECT_LE(dirty.height(), lineHeight + 0.5) << dirty.top() << " " << dirty.height();
  EXPECT_GT(dirty.height(), 0);

  TextComponentValues selected = valuesFor(typed);
  selected.selection = TextNodeSelection(0, 3);
  selected.selectionColor = QColor(Qt::yellow);
  const QRectF highlight = component.update(selected, 300);
  // The count has not moved since the keystroke: a new selection changes what is painted over the
  // text, not where the glyphs are.
  EXPECT_EQ(component.layoutCount(), layouts + 1);
  EXPECT_LE(highlight.height(), lineHeight + 0.5);
  EXPECT_FALSE(highlight.isEmpty());
  // Same values again: nothing to repaint.
  EXPECT_TRUE(component.update(selected, 300).isEmpty());
}

// Whole-line boxes and the whole text's rect are kept between calls: after a
// new layout they must be the new lines', as a component laid out afresh gives them.
TEST(TextComponentTest, SelectionBoxesFollowARelayout) {
  QString text;
  for (int i = 0; i < 30; ++i) text += QStringLiteral("word%1 ").arg(i);
  // Takes the values by copy, so the case's own are left as they are. The selection covers the
  // whole text, the case in which boxes of whole lines are used.
  auto selectedAll = [](TextComponentValues values) {
    values.selection = TextNodeSelection(0, values.text.length());
    return values;
  };
  TextComponentValues centred = valuesFor(text);
  centred.textAlign = TextAlignment::center;
  TextComponentValues edited = valuesFor(QStringLiteral("a much longer first word ") + text);
  struct Case {
    const char* name;
    TextComponentValues after;
    double width;
  };
  // One change each of width, alignment and text. Any of them moves the lines, so boxes kept from
  // before would be wrong.
  const std::vector<Case> cases = {
      {"narrower", valuesFor(text), 180},
      {"centred", centred, 300},
      {"edited", edited, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextComponent component;
    component.update(selectedAll(valuesFor(text)), 300);
    // The results are not looked at: these two calls make the component fill what it keeps, so
    // that the next update has something to drop.
    component.getBoxesForRange(0, text.length());
    component.getRectForSelection(TextNodePosition::at(0), TextNodePosition::at(text.length()));
    component.update(selectedAll(c.after), c.width);
    TextComponent fresh;
    fresh.update(selectedAll(c.after), c.width);
    const int length = c.after.text.length();
    EXPECT_EQ(component.getBoxesForRange(0, length), fresh.getBoxesForRange(0, length));
    EXPECT_EQ(component.decorationsRect(), fresh.decorationsRect());
    EXPECT_EQ(component.getRectForSelection(TextNodePosition::at(0), TextNodePosition::at(length)),
              fresh.getRectForSelection(TextNodePosition::at(0), TextNodePosition::at(length)));
  }
}

}  // namespace
}  // namespace tellwick::editor

#include "brava_editor/presentation/paragraph_component.h"

namespace tellwick::editor {
namespace {

// The direction is found from the text and the alignment follows it, so a Hebrew sample is set
// from the right without further settings.
std::shared_ptr<ParagraphComponentViewModel> paragraphViewModel(const QString& text, int indent) {
  auto vm = std::make_shared<ParagraphComponentViewModel>(QStringLiteral("p"), std::nullopt, SpannedText(text));
  vm->indent = indent;
  vm->textStyleBuilder = noStyleBuilder;
  vm->textDirection = getParagraphDirection(text);
  vm->textAlignment = vm->textDirection == TextDirection::rtl ? TextAlignment::right : TextAlignment::left;
  return vm;
}

TEST(ParagraphComponentTest, IndentMovesTheTextAndTheProxyConvertsOffsets) {
  // One level is 38.4, so two make 76.8. A style without a font size gives the same step, and a
  // negative level counts as none.
  EXPECT_DOUBLE_EQ(defaultParagraphIndentCalculator(noStyleBuilder({}), 2), 76.8);
  EXPECT_DOUBLE_EQ(defaultParagraphIndentCalculator(TextStyle{}, 1), 38.4);
  EXPECT_DOUBLE_EQ(defaultParagraphIndentCalculator(noStyleBuilder({}), -3), 0);
  ParagraphComponent paragraph;
  paragraph.update(*paragraphViewModel(QStringLiteral("hello world"), 2), 500);
  EXPECT_DOUBLE_EQ(paragraph.textOrigin().x(), 76.8);
  EXPECT_DOUBLE_EQ(paragraph.getRectForPosition(TextNodePosition::at(0)).x(), 76.8);
  const auto viaProxy = paragraph.getPositionAtOffset(QPointF(100, 5));
  // The proxy takes the text's origin off a point before asking the inner text: 100 - 76.8 = 23.2.
  // Both routes have to end at the same position.
  const auto direct = paragraph.text().getPositionAtOffset(QPointF(100 - 76.8, 5));
  EXPECT_TRUE(viaProxy->equals(*direct));
  EXPECT_EQ(paragraph.movePositionLeft(TextNodePosition::at(0)), nullptr);

  // Right-to-left: the indent stands at the right, the text does not move.
  ParagraphComponent rtl;
  rtl.update(*paragraphViewModel(QStringLiteral("\u05E2\u05D1\u05E8\u05D9\u05EA"), 1), 500);
  EXPECT_DOUBLE_EQ(rtl.textOrigin().x(), 0);
  // An indent that would leave no room keeps 48 for the text.
  ParagraphComponent deep;
  deep.update(*paragraphViewModel(QStringLiteral("x"), 40), 300);
  // Forty levels would ask for 1536, far more than the 300 available. The indent is cut to 300 -
  // 48 = 252 so the text keeps its 48.
  EXPECT_DOUBLE_EQ(deep.textOrigin().x(), 252);
  EXPECT_DOUBLE_EQ(deep.text().size().width(), 48);
}

TEST(ParagraphComponentTest, BlockquoteTextStartsSixteenInsideAndIgnoresAlignment) {
  auto vm = std::make_shared<BlockquoteComponentViewModel>(QStringLiteral("q"), std::nullopt, SpannedText("Quote"));
  vm->textStyleBuilder = noStyleBuilder;
  vm->textAlignment = TextAlignment::center;
  vm->indent = 1;
  BlockquoteComponent quote;
  quote.update(*vm, 400);
  // The inset of 16 and one indent level of 38.4 add up to 54.4. The centre alignment set above
  // has no effect: the first caret stands at that same x and is not moved towards the middle.
  EXPECT_DOUBLE_EQ(quote.textOrigin().x(), 16 + 38.4);
  EXPECT_DOUBLE_EQ(quote.textOrigin().y(), 16);
  EXPECT_NEAR(quote.getRectForPosition(TextNodePosition::at(0)).x(), 16 + 38.4, 0.01);
  // The inset applies above and below the text, which adds 2 x 16 = 32 to its height.
  EXPECT_DOUBLE_EQ(quote.size().height(), quote.text().size().height() + 32);
}

}  // namespace
}  // namespace tellwick::editor

namespace tellwick::editor {
namespace {

TEST(ListItemComponentTest, MarkerColumnShiftsLeftToRightTextOnlyAndWideNumeralsOverflow) {
  // A list item at level 0 is already indented by one step, which makes the column for its marker;
  // level 1 takes two steps.
  EXPECT_DOUBLE_EQ(defaultListItemIndentCalculator(noStyleBuilder({}), 0), 38.4);
  EXPECT_DOUBLE_EQ(defaultListItemIndentCalculator(noStyleBuilder({}), 1), 76.8);
  OrderedListItemComponentViewModel item(QStringLiteral("o"), std::nullopt, SpannedText("first"), 0, 3);
  item.textStyleBuilder = noStyleBuilder;
  ListItemComponent component;
  component.update(item, 400);
  // The component's rects are those of the inner text moved right by the marker column.
  EXPECT_DOUBLE_EQ(component.getRectForPosition(TextNodePosition::at(0)).x(),
                   component.text().getRectForPosition(TextNodePosition::at(0)).x() + 38.4);
  EXPECT_EQ(component.numeralText(), "3.");
  // The numeral ends at least 5 before the text, so its right edge is at 33.4 or less, with a
  // little room for rounding.
  EXPECT_LE(component.numeralRect().right(), 38.4 - 5 + 0.01);

  // 3888 is MMM, DCCC, LXXX and VIII: fifteen letters and a period, far wider than the column. The
  // numeral keeps its right end and grows to the left, past the component's edge, instead of
  // pushing the text aside.
  item.ordinalValue = 3888;
  item.numeralStyle = OrderedListNumeralStyle::upperRoman;
  component.update(item, 400);
  EXPECT_EQ(component.numeralText(), "MMMDCCCLXXXVIII.");
  EXPECT_LT(component.numeralRect().left(), 0);
  EXPECT_DOUBLE_EQ(component.numeralRect().height(), 16);

  UnorderedListItemComponentViewModel rtl(QStringLiteral("u"), std::nullopt, SpannedText("\u05E2\u05D1\u05E8"), 0);
  rtl.textStyleBuilder = noStyleBuilder;
  rtl.textDirection = TextDirection::rtl;
  rtl.textAlignment = TextAlignment::right;
  rtl.dotStyle.size = QSizeF(6, 6);
  ListItemComponent dot;
  dot.update(rtl, 400);
  // Right-to-left text starts from the right, so its origin stays at 0 and the marker column is at
  // the other side: the dot lies at 400 - 38.4 = 361.6 or beyond.
  EXPECT_DOUBLE_EQ(dot.textOrigin().x(), 0);
  EXPECT_EQ(dot.dotRect().size(), QSizeF(6, 6));
  EXPECT_GE(dot.dotRect().left(), 400 - 38.4);
}

}  // namespace
}  // namespace tellwick::editor

#include "brava_editor/presentation/box_components.h"

namespace tellwick::editor {
namespace {

TEST(BoxComponentTest, RuleCaretPositionsAndSelectionTint) {
  HorizontalRuleComponentViewModel vm(QStringLiteral("r"), std::nullopt);
  vm.selectionColor = QColor(Qt::blue);
  HorizontalRuleComponent rule;
  rule.update(vm, 200);
  auto isUpstream = [](const NodePositionPtr& p) {
    return static_cast<const UpstreamDownstreamNodePosition&>(*p).affinity() == TextAffinity::upstream;
  };
  // The rule is 200 wide and is split in the middle: x = 100 still belongs to the upstream half,
  // 101 to the downstream one.
  EXPECT_TRUE(isUpstream(rule.getPositionAtOffset(QPointF(100, 5))));
  EXPECT_FALSE(isUpstream(rule.getPositionAtOffset(QPointF(101, 5))));
  // The rule has two caret places. Moving outwards from either, or up, gives null, just as a text
  // does at its ends.
  EXPECT_EQ(rule.movePositionLeft(UpstreamDownstreamNodePosition::upstream()), nullptr);
  EXPECT_EQ(rule.movePositionRight(UpstreamDownstreamNodePosition::downstream()), nullptr);
  EXPECT_EQ(rule.movePositionUp(UpstreamDownstreamNodePosition::downstream()), nullptr);
  // The edge is a line without width at the caret's side, while the rect of a position is the
  // whole box whichever side it is on.
  EXPECT_EQ(rule.getEdgeForPosition(UpstreamDownstreamNodePosition::downstream()), QRectF(200, 0, 0, 16));
  EXPECT_EQ(rule.getRectForPosition(UpstreamDownstreamNodePosition::upstream()), QRectF(0, 0, 200, 16));
  try {
    rule.getRectForPosition(TextNodePosition::at(1));
    FAIL();
  } catch (const EditorException& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
        "Expected nodePosition of type UpstreamDownstreamNodePosition but received: "));
  }

  vm.selection = DocumentNodeSelection(
      "r", std::make_shared<UpstreamDownstreamNodeSelection>(TextAffinity::upstream, TextAffinity::downstream));
  // From upstream to downstream the selection spans the rule, so it needs repainting and is tinted
  // with the selection colour at half opacity.
  EXPECT_FALSE(rule.update(vm, 200).isEmpty());
  EXPECT_NEAR(rule.selectionTint().alphaF(), 0.5, 0.01);
  EXPECT_EQ(rule.selectionTint().blue(), 255);
  vm.selection = DocumentNodeSelection(
      "r", std::make_shared<UpstreamDownstreamNodeSelection>(TextAffinity::upstream, TextAffinity::upstream));
  // With both ends upstream the selection is a caret and covers nothing, so the tint goes back to
  // fully transparent.
  rule.update(vm, 200);
  EXPECT_EQ(rule.selectionTint().alpha(), 0);
}

TEST(BoxComponentTest, UnknownNodesShowAHundredHighPlaceholder) {
  UnknownComponentViewModel vm(QStringLiteral("t"), std::nullopt);
  UnknownComponent unknown(vm);
  // The width is whatever the layout is given; only the height of 100 is fixed.
  EXPECT_EQ(unknown.layout(320), QSizeF(320, 100));
}

// A placeholder the builders know takes its view's width and raises the
// line to its height; one they do not know takes no space.
TEST(TextComponentTest, InlineImagesTakeTheirViewsSizeAndUnknownPlaceholdersNone) {
  // A kind of its own, which the stylesheet's builders do not recognise.
  struct OtherPlaceholder final : InlinePlaceholder {
    bool equals(const InlinePlaceholder& other) const override { return dynamic_cast<const OtherPlaceholder*>(&other); }
    std::size_t hash() const override { return 1; }
    QString toString() const override { return QStringLiteral("other"); }
  };
  const auto builders = defaultStylesheet()->inlineWidgetBuilders();
  struct Case {
    PlaceholderPtr placeholder;
    // Expected advance over the placeholder. The images are given 30 x 40 and 12 x 10, and the
    // layout uses those sizes; just the first has a height that the line must reach, the others
    // ask for no minimum.
    double width;
    double minHeight;
  };
  const Case cases[] = {
      {std::make_shared<NetworkImagePlaceholder>(QStringLiteral("ftp://example.org/refused.png"), QSizeF(30, 40)), 30, 40},
      {std::make_shared<AssetImagePlaceholder>(QStringLiteral(":/no/such.png"), QSizeF(12, 10)), 12, 0},
      {std::make_shared<OtherPlaceholder>(), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placeholder->toString().toStdString());
    TextComponentValues values;
    values.text = SpannedText(QStringLiteral("ab"), {}, {{1, c.placeholder}});
    values.inlineWidgetBuilders = builders;
    TextComponent component;
    component.update(values, 400);
    const double before = component.getOffsetForPosition(TextNodePosition::at(1)).x();
    const double after = component.getOffsetForPosition(TextNodePosition::at(2)).x();
    // The placeholder is character 1, so the carets at 1 and 2 stand on its two sides and their
    // distance is the width it takes up.
    EXPECT_NEAR(after - before, c.width, 0.5);
    EXPECT_GE(component.size().height(), c.minHeight);
    EXPECT_EQ(component.inlineViewRect(1).width(), c.width);
    // Without a view there is no bottom to compare. Where there is one, the line has to be high
    // enough to hold it.
    if (c.width > 0) {
      EXPECT_LE(component.inlineViewRect(1).bottom(), component.size().height());
    }
  }
}

}  // namespace
}  // namespace tellwick::editor
