// The grammar underline layer's pure parts: the offset table, the spans of a
// list of issues, the wavy path and the colours; and what a new list repaints.

#include <gtest/gtest.h>

#include "brava_editor/core/document.h"
#include "brava_editor/core/edit_event.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/views/document_host_window.h"
#include "features/writing_aids/presentation/grammar_underline_layer.h"
#include "support/test_support.h"

#include <QApplication>
#include <functional>
#include <QPaintEvent>
#include <QScreen>

namespace tellwick::writing_aids {
namespace {

using namespace tellwick::editor;

// Offsets count from the start of the whole document's text, not of a paragraph. The rule id is
// the same for all issues made here, so tests tell them apart by place and category.
GrammarIssue issue(int offset, int length, GrammarCategory category = GrammarCategory::grammar) {
  GrammarIssue out;
  out.offset = offset;
  out.length = length;
  out.category = category;
  out.ruleId = QStringLiteral("R");
  return out;
}

TEST(GrammarOffsetMapTest, PlacesOffsetsLikeTheCharacterMapDid) {
  // The text is "Ab\n\nCd": a covers 0 and 1, the separator 2 and 3, b 4 and 5. Offset 2, just
  // behind a's last letter, already belongs to the separator and has no position in a node.
  const MutableDocument plain({ParagraphNode::make("a", SpannedText("Ab")), ParagraphNode::make("b", SpannedText("Cd"))});
  const DocumentTextMap map = buildGrammarOffsetMap(plain);
  EXPECT_EQ(map.locate(0), (GrammarNodePosition{"a", 0}));
  EXPECT_EQ(map.locate(1), (GrammarNodePosition{"a", 1}));
  EXPECT_FALSE(map.locate(2));
  EXPECT_FALSE(map.locate(3));
  EXPECT_EQ(map.locate(4), (GrammarNodePosition{"b", 0}));
  EXPECT_EQ(map.locate(5), (GrammarNodePosition{"b", 1}));
  // The rule adds no characters but still has a separator on both sides, so b starts at 2 + 2 + 0
  // + 2 = 6 and not at 4.
  const MutableDocument ruled({ParagraphNode::make("a", SpannedText("Ab")), std::make_shared<const HorizontalRuleNode>("hr"),
                               ParagraphNode::make("b", SpannedText("Cd"))});
  EXPECT_EQ(buildGrammarOffsetMap(ruled).locate(6), (GrammarNodePosition{"b", 0}));
  EXPECT_EQ(buildGrammarOffsetMap(ruled).locate(7), (GrammarNodePosition{"b", 1}));
}

TEST(GrammarOffsetMapTest, SpansOfIssues) {
  const MutableDocument document({ParagraphNode::make("a", SpannedText("One two")), ParagraphNode::make("m", SpannedText("Mid")),
                                  ParagraphNode::make("b", SpannedText("Three"))});
  // "One two\n\nMid\n\nThree": a at 0, m at 9, b at 14.
  const DocumentTextMap map = buildGrammarOffsetMap(document);
  // A span is a node id with a start and an end inside that node, the end exclusive: offset 4 with
  // length 3 gives 4 to 7.
  struct Case {
    const char* name;
    GrammarIssue issue;
    std::vector<std::tuple<const char*, int, int>> spans;
  };
  // An issue is dropped whole, not trimmed, when its first or last character is no text. Offset 4
  // with length 4 ends on 7, a separator. Offset 8 starts on one, though it reaches into "Mid". 16
  // + 10 runs past the end at 19, and 2 + INT_MAX does not fit an int. Separators in the middle
  // are fine: 4 + 12 ends before 16, giving "two", all of "Mid" and the first two letters of
  // "Three".
  const std::vector<Case> cases = {
      {"a word", issue(4, 3), {{"a", 4, 7}}},
      {"zero length", issue(4, 0), {}},
      {"negative", issue(-2, 3), {}},
      {"negative length", issue(4, -1), {}},
      {"ends on a separator", issue(4, 4), {}},
      {"starts on a separator", issue(8, 2), {}},
      {"past the end", issue(16, 10), {}},
      {"huge", issue(2, INT_MAX), {}},
      {"across two separators", issue(4, 12), {{"a", 4, 7}, {"m", 0, 3}, {"b", 0, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto spans = grammarSpans({c.issue}, map);
    // The sizes must match before the loop, which indexes both lists with one counter.
    ASSERT_EQ(spans.size(), c.spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
      EXPECT_EQ(spans[i].nodeId, QString::fromLatin1(std::get<0>(c.spans[i])));
      EXPECT_EQ(spans[i].start, std::get<1>(c.spans[i]));
      EXPECT_EQ(spans[i].end, std::get<2>(c.spans[i]));
    }
  }
  // Grouped by node in document order whatever the list's order.
  const auto mixed = grammarSpans({issue(14, 2), issue(0, 3), issue(16, 1)}, map);
  // The issue at 0 comes first although it was second in the list. The ones at 14 and 16 both fall
  // in b and follow as 0 to 2 and 2 to 3.
  ASSERT_EQ(mixed.size(), 3u);
  EXPECT_EQ(mixed[0].nodeId, QStringLiteral("a"));
  EXPECT_EQ(mixed[1].start, 0);
  EXPECT_EQ(mixed[2].start, 2);
}

TEST(GrammarUnderlineTest, WavyPathAndColours) {
  // The line runs from x = 0 to 10 at y = 5. Half-waves are 4 wide, so they cover 0 to 4, 4 to 8
  // and the remaining 8 to 10.
  const QPainterPath path = buildWavyPath(0, 10, 5);
  // A move, then three quadratic half-waves (each stored as one cubic: three elements).
  ASSERT_EQ(path.elementCount(), 10);
  // The end points are elements 3, 6 and 9, and those between are control points. Qt's y grows
  // downwards, so a control point with y above 5 is a bulge below the line.
  EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(0, 5));
  EXPECT_GT(path.elementAt(1).y, 5);  // k = 0 bulges down
  EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(4, 5));
  EXPECT_LT(path.elementAt(4).y, 5);  // k = 1 up
  EXPECT_EQ(QPointF(path.elementAt(6)), QPointF(8, 5));
  EXPECT_EQ(QPointF(path.elementAt(9)), QPointF(10, 5));  // the last one cut short
  // The wave stays within 2 of its base line, between y = 3 and y = 7. Taller waves would need
  // these bounds changed.
  EXPECT_LE(path.boundingRect().bottom(), 7.0);
  EXPECT_GE(path.boundingRect().top(), 3.0);

  // rgba() puts the alpha byte first, so the leading FF means an opaque colour.
  EXPECT_EQ(grammarUnderlineColor(GrammarCategory::grammar).rgba(), 0xFFE57373u);
  EXPECT_EQ(grammarUnderlineColor(GrammarCategory::style).rgba(), 0xFF64B5F6u);
  EXPECT_EQ(grammarUnderlineColor(GrammarCategory::spelling).rgba(), 0xFF81C784u);
}

TEST(GrammarUnderlineTest, EverySetNotifies) {
  GrammarHighlightData data;
  int notified = 0;
  // The lambda is called directly from within setIssues(), so the counter can be read without
  // running the event loop.
  QObject::connect(&data, &GrammarHighlightData::changed, [&] { ++notified; });
  const MutableDocument document({ParagraphNode::make("a", SpannedText("Ab"))});
  auto map = std::make_shared<const DocumentTextMap>(buildGrammarOffsetMap(document));
  // The same list is set twice on purpose: two notifications show that a list equal to the last
  // one is announced as well.
  data.setIssues({issue(0, 1)}, map);
  data.setIssues({issue(0, 1)}, map);
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(data.spans().size(), 1u);
  std::vector<GrammarIssue> many;
  // The offsets alternate between 0 and 1, so thousands of issues cover the same two letters. One
  // span for each means that duplicates are not merged.
  for (int i = 0; i < 10'000; ++i) many.push_back(issue(i % 2, 1));
  data.setIssues(many, map);
  EXPECT_EQ(data.spans().size(), 10'000u);
}

// A new list repaints only the rows its waves and the last list's cross in
// view; what is on screen after it is what a whole repaint draws.
TEST(GrammarUnderlineTest, ANewListRepaintsItsRowsAndLooksLikeAWholePaint) {
  // Forty paragraphs of this length reach well below the window, so issues in the last one are out
  // of view. Paragraph n has the id "pn", which the edits further down use to find it.
  std::vector<NodePtr> nodes;
  for (int i = 0; i < 40; ++i) {
    nodes.push_back(ParagraphNode::make(
        QStringLiteral("p%1").arg(i),
        SpannedText(QStringLiteral("Paragraph %1 has words a checker could flag, and enough of them to run onto a second "
                                   "line of the window, where a long span wraps.")
                        .arg(i))));
  }
  auto document = std::make_shared<MutableDocument>(std::move(nodes));
  auto data = std::make_shared<GrammarHighlightData>();
  // The test and the layer share data, so setIssues() on it is all that is needed to change the
  // waves; the layer is not called directly.
  auto layer = std::make_shared<GrammarUnderlineOverlay>(*document, data);
  DocumentHostWindow window(document, defaultStylesheet(), {layer});
  window.show();
  ASSERT_TRUE(testing::waitUntil([&] { return !window.layout().hasPendingLayout(); }));
  const auto map = std::make_shared<const DocumentTextMap>(buildGrammarOffsetMap(*document));
  // Turns a place inside paragraph number node into a document offset by adding that paragraph's
  // start. It uses the map of the unedited text, so it fits as long as the offsets are meant for
  // that text.
  const auto at = [&](int node, int offset, int length, GrammarCategory category = GrammarCategory::grammar) {
    return issue(map->nodes()[static_cast<std::size_t>(node)].start + offset, length, category);
  };
  QWidget* viewport = window.view().viewport();
  // The overlay bar fades over time: the document column only, as on screen.
  const QRect column(viewport->mapTo(&window, QPoint(0, 0)), viewport->size() - QSize(40, 0));
  // Takes the pixels from the screen and does not ask the widget to draw itself. Waves left behind
  // in an area that was not repainted are therefore in the picture.
  const auto onScreen = [&] {
    return QGuiApplication::primaryScreen()->grabWindow(window.winId(), column.x(), column.y(), column.width(), column.height())
        .toImage();
  };
  // Handling one event can post another, such as a repaint after a layout, so a single pass might
  // stop too early.
  const auto settle = [] {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  };
  settle();
  // What the viewport paints, the overlay bar's strip left out.
  struct PaintedArea final : QObject {
    int width = 0;
    long long area = 0;
    // Adds up the area of all paint events that reach the viewport. Returning false lets the event
    // go on, so the viewport still paints.
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) {
        // The region's rectangles are counted one by one. Two thin rows far apart count as two
        // rows, where their bounding rectangle would take in all that lies between.
        for (const QRect& rect : static_cast<QPaintEvent*>(event)->region()) {
          const QRect inColumn = rect.intersected(QRect(0, rect.y(), width, rect.height()));
          area += static_cast<long long>(inColumn.width()) * inColumn.height();
        }
      }
      return false;
    }
  } painted;
  painted.width = column.width();
  // Installed after the window has settled, so its first full paint is not counted.
  viewport->installEventFilter(&painted);
  // The picture without any waves, against which each list below is judged as drawing something in
  // view or not.
  const QImage bare = onScreen();
  ASSERT_FALSE(bare.isNull());
  struct Case {
    const char* name;
    std::vector<GrammarIssue> issues;
    bool drawsWaves;
  };
  // Each list replaces the one before it, so the order of rows is part of the test. The third
  // drops the issues in p2 and p3 and moves the one in p0 by two characters, so old waves must
  // vanish and new ones appear. The far-away list has to wipe what was in view while drawing
  // nothing there.
  const std::vector<Case> cases = {
      {"a first list", {at(0, 0, 9), at(2, 10, 4, GrammarCategory::style), at(4, 40, 80, GrammarCategory::spelling)}, true},
      {"one more in view", {at(0, 0, 9), at(2, 10, 4, GrammarCategory::style), at(3, 5, 5), at(4, 40, 80, GrammarCategory::spelling)}, true},
      {"one gone, one moved", {at(0, 2, 9), at(4, 40, 80, GrammarCategory::spelling)}, true},
      {"a category changed", {at(0, 2, 9, GrammarCategory::style), at(4, 40, 80, GrammarCategory::spelling)}, true},
      {"only far away", {at(39, 0, 5)}, false},
      {"none", {}, false},
      {"back in view", {at(1, 0, 12)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    painted.area = 0;
    data->setIssues(c.issues, map);
    settle();
    // Taken before the forced repaint further down, which would paint over anything the partial
    // update had left wrong.
    const QImage shown = onScreen();
    EXPECT_EQ(shown != bare, c.drawsWaves);
    // Repainted row by row: never the whole view.
    EXPECT_LT(painted.area, column.width() * column.height() / 4);
    // Redraws the whole viewport at once; the earlier picture has to equal this one pixel for
    // pixel.
    viewport->repaint();
    EXPECT_TRUE(shown == onScreen());
  }

  // Edits keep the line boxes measured in the paragraphs they do not touch:
  // those only move with their paragraph's top. What is on screen after each
  // is what a new window measuring everything afresh draws.
  data->setIssues({at(2, 10, 4, GrammarCategory::style), at(4, 40, 80, GrammarCategory::spelling), at(6, 3, 20)}, map);
  settle();
  // Opens a second window on the same document and issues but with a layer of its own, so no
  // measurements are carried over. It is local and goes away on return, after its picture has been
  // taken.
  const auto freshScreen = [&] {
    auto freshLayer = std::make_shared<GrammarUnderlineOverlay>(*document, data);
    DocumentHostWindow fresh(document, defaultStylesheet(), {freshLayer});
    // The same size gives the same line breaks, and it makes the column rectangle of the first
    // window fit this one too.
    fresh.resize(window.size());
    fresh.show();
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this lambda has
    // to return an image.
    EXPECT_TRUE(testing::waitUntil([&] { return !fresh.layout().hasPendingLayout(); }));
    settle();
    fresh.view().viewport()->repaint();
    return QGuiApplication::primaryScreen()->grabWindow(fresh.winId(), column.x(), column.y(), column.width(), column.height())
        .toImage();
  };
  // Equal to p1's original text, so the second edit below restores exactly what the first one
  // changed.
  const QString text = QStringLiteral("Paragraph 1 has words a checker could flag, and enough of them to run onto a second "
                                      "line of the window, where a long span wraps.");
  struct Edit {
    const char* name;
    int node;
    QString text;
  };
  // The issues sit in p2, p4 and p6. Changing p1 moves all three, changing p3 moves the last two,
  // and changing p4 alters text under a wave while the list still describes the old text.
  const std::vector<Edit> edits = {
      {"lines added above the waves", 1, text + QLatin1Char(' ') + text},
      {"the line taken away again", 1, text},
      {"a letter in a paragraph without issues", 3, QStringLiteral("Paragraph 3, a short one now.")},
      {"the flagged paragraph itself", 4, QStringLiteral("Paragraph 4 is changed, and its waves wait for a new reply.")},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    const QString id = QStringLiteral("p%1").arg(e.node);
    // The node is replaced first and the change announced second, so listeners already find the
    // new paragraph when they look it up.
    document->replaceNodeById(id, ParagraphNode::make(id, SpannedText(e.text)));
    document->onTransactionEnd({DocumentEdit::of(std::make_shared<NodeChangeEvent>(id))});
    ASSERT_TRUE(testing::waitUntil([&] { return !window.layout().hasPendingLayout(); }));
    settle();
    // The picture has to be taken before freshScreen() opens its window, which may cover this one.
    const QImage shown = onScreen();
    EXPECT_TRUE(shown == freshScreen());
    // Brings the first window back to the front, since the next picture is again read from the
    // screen.
    window.activateWindow();
    settle();
  }

  // Waves go with their words: after edits under and above them, a newer
  // reply and the switch turned off, what is on screen is what a whole
  // repaint of the same state draws.
  const auto checkedNow = [&] { return std::make_shared<const DocumentTextMap>(buildGrammarOffsetMap(*document)); };
  // The newer reply below assigns a new map to this variable. atNow refers to the variable itself
  // and so follows the change, while at stays with the map of the unedited text.
  auto checked = checkedNow();
  const auto atNow = [&](int node, int offset, int length, GrammarCategory category = GrammarCategory::grammar) {
    return issue(checked->nodes()[static_cast<std::size_t>(node)].start + offset, length, category);
  };
  // Rebuilds p5's original text. The issue on it covers the whole paragraph, so it wraps and ends
  // exactly where the first step types its extra letter.
  const QString fifth = QString(text).replace(QStringLiteral("Paragraph 1"), QStringLiteral("Paragraph 5"));
  data->setIssues({atNow(5, 0, static_cast<int>(fifth.size())), atNow(6, 3, 20, GrammarCategory::style), atNow(8, 10, 30)},
                  checked);
  settle();
  struct Step {
    const char* name;
    std::function<void()> apply;
  };
  // Does the same replace and announce as the loop above, for steps that build their text when
  // they run.
  const auto edit = [&](int node, const QString& text) {
    const QString id = QStringLiteral("p%1").arg(node);
    document->replaceNodeById(id, ParagraphNode::make(id, SpannedText(text)));
    document->onTransactionEnd({DocumentEdit::of(std::make_shared<NodeChangeEvent>(id))});
  };
  // The steps build on each other. After p5 is cut to "Paragraph 5, short." its issue still has
  // the length of the old text, so the layer must cope with a span longer than the paragraph. The
  // last step passes an empty list with a null map.
  const std::vector<Step> steps = {
      {"a letter typed at the end of the flagged paragraph", [&] { edit(5, fifth + QLatin1Char('s')); }},
      {"the flagged paragraph shortened to a line", [&] { edit(5, QStringLiteral("Paragraph 5, short.")); }},
      {"a paragraph above the waves grows", [&] { edit(4, text + QLatin1Char(' ') + text + QLatin1Char(' ') + text); }},
      {"a newer reply",
       [&] {
         // The map is renewed before the issues are built, because atNow reads the paragraph
         // starts from it and the edits have moved them.
         checked = checkedNow();
         data->setIssues({atNow(5, 0, 9, GrammarCategory::spelling), atNow(7, 2, 40)}, checked);
       }},
      {"the paragraph above shrinks again", [&] { edit(4, QStringLiteral("Paragraph 4.")); }},
      {"the switch turned off", [&] { data->setIssues({}, nullptr); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.apply();
    // A step that edits text starts a new layout, and the waves can be compared only once the
    // lines have their final places.
    ASSERT_TRUE(testing::waitUntil([&] { return !window.layout().hasPendingLayout(); }));
    settle();
    const QImage shown = onScreen();
    EXPECT_TRUE(shown == freshScreen());
    window.activateWindow();
    settle();
  }
}

}  // namespace
}  // namespace tellwick::writing_aids
