/*
 * Checks where the caret overlay and the selection leaders end up, when the caret blinks, and how
 * stacked layers paint and take presses. The setup builds document, presenter and layout first and
 * stacks the leaders and the caret over the layout. Tests then write a selection into the
 * composer's notifier and read back the caret's rectangle, the leaders' data and the repainted
 * areas. Positions that depend on font metrics are asked of the layout, not written as numbers.
 * After a change of geometry a layout pass has to run before the results are read.
 */
#include "brava_editor/presentation/caret_overlay.h"
#include "brava_editor/presentation/layout_single_column/single_column_document_layout.h"
#include "presentation_fixture.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

using namespace testing;

// Ticks only when told; remembers its starts.
class HandTimer final : public RepeatingTimer {
 public:
  // Kept apart from the timer because the overlay takes the timer over as a unique_ptr. The test
  // holds the other shared pointer to this state and can still read it and fire the tick.
  struct State {
    int starts = 0;
    int interval = 0;
    bool active = false;
    std::function<void()> tick;
  };
  explicit HandTimer(std::shared_ptr<State> state) : state_(std::move(state)) {}
  void start(int intervalMs, std::function<void()> tick) override {
    // Counts a start on a timer that is already active too. That is how a test can see a blink
    // begin again, since active alone would stay true.
    ++state_->starts;
    state_->interval = intervalMs;
    state_->active = true;
    state_->tick = std::move(tick);
  }
  // Interval and tick stay stored after a stop, so active is what tells a test whether the blink
  // runs.
  void stop() override { state_->active = false; }
  bool isActive() const override { return state_->active; }

 private:
  std::shared_ptr<State> state_;
};

NodePtr alignedParagraph(const QString& id, const QString& text, const char* align) {
  MetadataMap metadata;
  metadata.set(QStringLiteral("textAlign"), MetadataValue(QString::fromLatin1(align)));
  return ParagraphNode::make(id, SpannedText(text), 0, metadata);
}

// Members are destroyed in reverse order and before the base, so the layers go before the layout
// they were built over, and the setup lets go of the presenter and composer last.
struct CaretSetup : PresenterSetup {
  SingleColumnDocumentLayout layout;
  std::shared_ptr<HandTimer::State> timer = std::make_shared<HandTimer::State>();
  std::shared_ptr<CaretDocumentOverlay> caret;
  std::shared_ptr<SelectionLeadersDocumentLayer> leaders;
  std::unique_ptr<ContentLayers> layers;

  explicit CaretSetup(std::vector<NodePtr> nodes,
                      std::shared_ptr<const Stylesheet> stylesheet = defaultStylesheet())
      : PresenterSetup(std::move(nodes), std::move(stylesheet)), layout(*presenter, defaultComponentBuilders()) {
    layout.setViewport(0, 700);
    // The layer is as wide as the layout, so 600 is the right side that the first test counts back
    // from.
    layout.setWidth(600);
    // Timer mode, so hiding the window must not stop this caret's blink. The width of 2 is what
    // the tests expect in the caret's rectangle.
    caret = std::make_shared<CaretDocumentOverlay>(*composer, CaretStyle{Qt::red, 2, 0}, BlinkTimingMode::timer,
                                                   std::make_unique<HandTimer>(timer));
    leaders = std::make_shared<SelectionLeadersDocumentLayer>(*document, *composer, SelectionLayerLinks{});
    // The first list lies under the content and the last one over it. Nothing lies under it here.
    layers = std::make_unique<ContentLayers>(std::vector<ContentLayerPtr>{},
                                             layout, std::vector<ContentLayerPtr>{leaders, caret});
    layers->layoutPass();
  }
  // Sets the notifier without an Editor, so the document is left alone. Tests read the caret
  // straight after this call with no layout pass between, so the overlay has to be up to date by
  // then.
  void caretAt(const char* id, int offset) {
    composer->selectionNotifier().setValue(
        DocumentSelection::collapsed(DocumentPosition(QString::fromLatin1(id), TextNodePosition::at(offset))));
  }
};

// With the text edge at 600 the caret would start at 599 and, being 2 wide, end at 601. It is
// pushed back to 598 so that it ends at 600.
TEST(CaretOverlayTest, TheCaretSitsOneLeftOfTheEdgeAndAtLeastTwoInsideTheLayer) {
  // No padding: the right-aligned text ends at the layer's right side.
  CaretSetup setup({alignedParagraph("r", "right", "right"), paragraph("l", "left")},
                   std::make_shared<const Stylesheet>(std::vector<StyleRule>{}, defaultInlineTextStyler, nullptr));
  setup.caretAt("r", 5);
  const QRectF edge = *setup.layout.getEdgeForPosition(DocumentPosition(QStringLiteral("r"), TextNodePosition::at(5)));
  // Guards the case itself: one left of the edge plus the width of 2 must reach the layer's side,
  // or the 598 below would prove nothing about the limit.
  ASSERT_GE(edge.left() - 1 + 2, 600);
  ASSERT_TRUE(setup.caret->caretRect());
  EXPECT_EQ(setup.caret->caretRect()->left(), 598);
  EXPECT_EQ(setup.caret->caretRect()->width(), 2);
  EXPECT_EQ(setup.caret->caretRect()->height(), edge.height());
  // Offset 2 of a left-aligned word is far from the right side, so the shift by one is all that
  // happens to the edge.
  setup.caretAt("l", 2);
  const QRectF inside = *setup.layout.getEdgeForPosition(DocumentPosition(QStringLiteral("l"), TextNodePosition::at(2)));
  EXPECT_EQ(setup.caret->caretRect()->topLeft(), inside.topLeft() - QPointF(1, 0));
}

TEST(CaretOverlayTest, EverySelectionChangeShowsTheCaretSolidAndTheBlinkStartsAgain) {
  CaretSetup setup({paragraph("a", "hello world")});
  EXPECT_FALSE(setup.caret->caretRect());
  EXPECT_FALSE(setup.caret->blinker().isBlinking());
  EXPECT_FALSE(setup.timer->active);

  std::vector<QRectF> repaints;
  // Hooked up after the setup's own layout pass, so the list starts with what the selection change
  // repaints.
  setup.layers->onRepaint = [&](const QRectF& area) { repaints.push_back(area); };
  setup.caretAt("a", 1);
  EXPECT_TRUE(setup.caret->isCaretShown());
  EXPECT_TRUE(setup.timer->active);
  EXPECT_EQ(setup.timer->interval, 500);
  // One interval is one switch of the caret: this tick hides it, and a second one would show it
  // again.
  setup.timer->tick();
  EXPECT_FALSE(setup.caret->isCaretShown());
  // A blink repaints the caret only.
  ASSERT_FALSE(repaints.empty());
  // The rectangle is still there while the caret is blinked off. It tells the place, and
  // isCaretShown tells the phase.
  EXPECT_EQ(repaints.back(), *setup.caret->caretRect());

  const int starts = setup.timer->starts;
  // The caret is hidden at this moment, so the move has to show it at once and not wait for the
  // next tick.
  setup.caretAt("a", 2);
  EXPECT_TRUE(setup.caret->isCaretShown());
  // Greater, not exactly one more: how often the timer is started for one change is left open.
  EXPECT_GT(setup.timer->starts, starts);
  setup.timer->tick();
  EXPECT_FALSE(setup.caret->isCaretShown());
  setup.timer->tick();
  EXPECT_TRUE(setup.caret->isCaretShown());

  // A hidden window holds the blink in ticker mode only.
  setup.caret->setWindowVisible(false);
  EXPECT_TRUE(setup.timer->active);
  auto tickerTimer = std::make_shared<HandTimer::State>();
  // This overlay listens to the same composer but is in no layer stack. The composer already has a
  // selection, so its timer must run as soon as it is built.
  CaretDocumentOverlay ticker(*setup.composer, CaretStyle{}, BlinkTimingMode::ticker,
                              std::make_unique<HandTimer>(tickerTimer));
  EXPECT_TRUE(tickerTimer->active);
  ticker.setWindowVisible(false);
  EXPECT_FALSE(tickerTimer->active);
  // The pause stops the timer without turning the caret off, so it is not left invisible when the
  // window comes back.
  EXPECT_TRUE(ticker.blinker().isVisible());
  ticker.setWindowVisible(true);
  EXPECT_TRUE(tickerTimer->active);

  setup.composer->selectionNotifier().setValue(std::nullopt);
  EXPECT_FALSE(setup.caret->caretRect());
  EXPECT_FALSE(setup.timer->active);
  // Both no data at all and a layout with every field empty are accepted as "no leaders".
  const DocumentSelectionLayout none = setup.leaders->layoutData().value_or(DocumentSelectionLayout{});
  EXPECT_FALSE(none.caret || none.upstream || none.downstream || none.expandedSelectionBounds);
  // The link has to be emptied as well as the data, or whatever follows it would stay at the old
  // caret.
  EXPECT_FALSE(setup.leaders->links().caretLink->leader);
}

// The layers keep their data between passes while the selection stays:
// every change of the layout's geometry must still move the caret's box.
TEST(CaretOverlayTest, TheCaretAndItsLeadersFollowTheLayoutWhileTheSelectionStays) {
  // Offset 9 used below falls right after "the caret", and the later edit of this paragraph keeps
  // those characters.
  CaretSetup setup({paragraph("a", "above"), paragraph("b", "the caret's paragraph"), paragraph("c", "below")});
  Editor editor({{QStringLiteral("document"), setup.document}, {QStringLiteral("composer"), setup.composer}},
                {handleScriptedRequest});
  auto run = [&](ScriptedRequest::Script script) { editor.execute(std::make_shared<ScriptedRequest>(std::move(script))); };
  setup.caretAt("b", 9);
  const DocumentPosition caret(QStringLiteral("b"), TextNodePosition::at(9));
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // The steps run on one layout and build on each other: from the second step it is 90 wide, which
  // makes longer text wrap, until the last step widens it to 600 again.
  const std::vector<Step> steps = {
      {"another pass, nothing changed", [] {}},
      {"a narrower layout", [&] { setup.layout.setWidth(90); }},
      {"the paragraph above grows", [&] {
         // Forty times "word " is 200 characters, many lines at width 90, so the caret's paragraph
         // is pushed down.
         run([](MutableDocument& d) {
           d.replaceNodeById(QStringLiteral("a"), paragraph("a", QStringLiteral("word ").repeated(40)));
           return EditEvents{changed(QStringLiteral("a"))};
         });
       }},
      {"a paragraph inserted above", [&] {
         run([](MutableDocument& d) {
           d.insertNodeAt(0, paragraph("n", "new first paragraph"));
           return EditEvents{inserted(QStringLiteral("n"), 0)};
         });
       }},
      {"the caret's paragraph changes after the caret", [&] {
         // The text grows behind offset 9, so the selection still fits while the paragraph's own
         // layout is replaced under it.
         run([](MutableDocument& d) {
           d.replaceNodeById(QStringLiteral("b"), paragraph("b", "the caret's paragraph, now longer than a line"));
           return EditEvents{changed(QStringLiteral("b"))};
         });
       }},
      {"a wider layout", [&] { setup.layout.setWidth(600); }},
  };
  std::vector<QRectF> repaints;
  setup.layers->onRepaint = [&](const QRectF& area) { repaints.push_back(area); };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const QRectF before = *setup.caret->caretRect();
    repaints.clear();
    step.change();
    // The edit and the width change alone are not enough to read results; this pass brings the
    // layers up to the new geometry.
    setup.layers->layoutPass();
    // Its old place is painted over, or a second caret stays on the page.
    if (*setup.caret->caretRect() != before) {
      EXPECT_NE(std::find(repaints.begin(), repaints.end(), before), repaints.end());
      EXPECT_NE(std::find(repaints.begin(), repaints.end(), *setup.caret->caretRect()), repaints.end());
    }
    // Asked after the pass, so the caret is compared with the present layout and not with the one
    // it was first placed in.
    const QRectF edge = *setup.layout.getEdgeForPosition(caret);
    ASSERT_TRUE(setup.caret->caretRect());
    EXPECT_EQ(setup.caret->caretRect()->topLeft(), edge.topLeft() - QPointF(1, 0));
    EXPECT_EQ(setup.caret->caretRect()->height(), edge.height());
    ASSERT_TRUE(setup.leaders->layoutData());
    // The leader takes the position's own rectangle, without the shift by one that the caret gets.
    EXPECT_EQ(setup.leaders->layoutData()->caret, setup.layout.getRectForPosition(caret));
    ASSERT_TRUE(setup.leaders->links().caretLink->leader);
    EXPECT_EQ(setup.leaders->links().caretLink->leader->topLeft(), setup.layout.getRectForPosition(caret)->topLeft());
  }
}

// The base is in the lower paragraph and the extent in the upper one, so this is an upward
// selection. Upstream is then the extent and downstream the base: the leaders go by document
// order, the caret by the extent.
TEST(CaretOverlayTest, AnExpandedSelectionHasItsCaretAtTheExtentAndLeadersAtItsEnds) {
  CaretSetup setup({paragraph("a", "first line"), paragraph("b", "second line")});
  const DocumentPosition base(QStringLiteral("b"), TextNodePosition::at(3));
  const DocumentPosition extent(QStringLiteral("a"), TextNodePosition::at(2));
  setup.composer->selectionNotifier().setValue(DocumentSelection(base, extent));
  const QRectF extentEdge = *setup.layout.getEdgeForPosition(extent);
  EXPECT_EQ(setup.caret->caretRect()->top(), extentEdge.top());
  const DocumentSelectionLayout data = *setup.leaders->layoutData();
  // The caret leader belongs to a collapsed selection, so it is empty here although the overlay
  // still draws a caret.
  EXPECT_FALSE(data.caret);
  EXPECT_EQ(*data.upstream, *setup.layout.getRectForPosition(extent));
  EXPECT_EQ(*data.downstream, *setup.layout.getRectForPosition(base));
  EXPECT_EQ(*data.expandedSelectionBounds, *setup.layout.getRectForSelection(base, extent));
  EXPECT_EQ(setup.leaders->links().expandedSelectionBoundsLink->leader, data.expandedSelectionBounds);
  EXPECT_EQ(setup.leaders->links().upstreamLink->leader->width(), 1);

  // An extent whose node has no component: nothing, and no failure.
  setup.composer->selectionNotifier().setValue(
      DocumentSelection::collapsed(DocumentPosition(QStringLiteral("gone"), TextNodePosition::at(0))));
  EXPECT_FALSE(setup.caret->caretRect());
  // The data of the expanded selection set before must be gone as a whole, not kept from the last
  // node that could be found.
  EXPECT_FALSE(setup.leaders->layoutData());
}

class PaintedLayer final : public ContentLayer {
 public:
  PaintedLayer(QRectF rect, QColor color, bool claims) : rect_(rect), color_(color), claims_(claims) {}
  void paint(QPainter& painter, const QRectF& exposed) const override {
    if (rect_.intersects(exposed)) painter.fillRect(rect_, color_);
  }
  bool press(const QPointF& point) override {
    // Counted before the claim is decided, so presses tells whether the layer was asked, even when
    // it lets the press through.
    ++presses;
    return claims_ && rect_.contains(point);
  }
  int presses = 0;

 private:
  QRectF rect_;
  QColor color_;
  bool claims_;
};

TEST(ContentLayersTest, LayersPaintAtTheirDocumentPlaceAndTheOverlaysTakePressesFirst) {
  std::vector<NodePtr> nodes;
  // Forty paragraphs, so that the viewport from 300 to 500 lies inside the document.
  for (int i = 0; i < 40; ++i) nodes.push_back(paragraph(QStringLiteral("p%1").arg(i), QStringLiteral("line %1").arg(i)));
  PresenterSetup setup(std::move(nodes));
  SingleColumnDocumentLayout layout(*setup.presenter, defaultComponentBuilders());
  layout.setViewport(300, 200);
  layout.setWidth(300);
  auto under = std::make_shared<PaintedLayer>(QRectF(0, 400, 10, 10), Qt::red, false);
  auto over = std::make_shared<PaintedLayer>(QRectF(20, 400, 10, 10), Qt::blue, true);
  ContentLayers layers({under}, layout, {over});
  int contentPresses = 0;
  // The count is above zero once raised, so the content claims every press that reaches it.
  layers.contentPress = [&](const QPointF&) { return ++contentPresses > 0; };
  layers.layoutPass();
  EXPECT_EQ(layers.size(), QSizeF(300, layout.height()));

  QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  // Document y 300 becomes the top row of the image. The fills at y 400 to 410 then show at 100 to
  // 110, and row 105 is in their middle.
  painter.translate(0, -300);
  layers.paint(painter, QRectF(0, 300, 300, 200));
  painter.end();
  EXPECT_EQ(image.pixelColor(5, 105), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(25, 105), QColor(Qt::blue));

  // The point is inside the overlay's rectangle, which claims it, so neither the content nor the
  // layer below may be asked.
  EXPECT_TRUE(layers.press(QPointF(25, 405)));
  EXPECT_EQ(contentPresses, 0);
  EXPECT_EQ(under->presses, 0);
  // At x 5 the overlay is asked but does not contain the point, so the content gets the press. The
  // layer below does contain it and is still not asked, because the content has claimed it.
  EXPECT_TRUE(layers.press(QPointF(5, 405)));
  EXPECT_EQ(contentPresses, 1);
  EXPECT_EQ(under->presses, 0);
}

}  // namespace
}  // namespace tellwick::editor
