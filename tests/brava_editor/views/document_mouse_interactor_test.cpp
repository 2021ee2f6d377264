/*
 * Drives the editor through simulated mouse and keyboard input and compares the resulting
 * selection, scroll offset, cursor shape, painted regions and opened addresses with exact expected
 * values. Most tests build a fixture from a few paragraphs, turn a text offset into a viewport
 * point, send press, move and release events there, then read the selection back as node id and
 * offset. Scroll and repaint tests also pump the event loop or tick auto-scroll by hand, because
 * layout and painting finish after the input returns. The launcher is one instance shared by the
 * whole process, so tests that open links swap its callbacks and put them back.
 */
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/image_node.h"
#include "brava_editor/core/link_attribution.h"
#include "editor_mouse_fixture.h"
#include "features/editor/presentation/view/painted_view.h"

#include <QLineF>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

// A parsed address is kept as given; a bare one is made launchable.
NodePtr linkPara(const QString& id, const QString& before, const QString& linkText, const QString& address,
                 bool parsed = false) {
  SpannedText text(before + linkText + QStringLiteral(" after"));
  // The range's end is the link's last character, not the one after it: "see " and "example.com"
  // give 4 to 14. Without the minus one, the space before "after" would belong to the link.
  text.addAttribution(parsed ? LinkAttribution::fromUri(QUrl(address)) : std::make_shared<LinkAttribution>(address),
                      CharRange{static_cast<int>(before.size()), static_cast<int>(before.size() + linkText.size()) - 1});
  return ParagraphNode::make(id, text);
}

std::vector<NodePtr> manyParagraphs(int count) {
  std::vector<NodePtr> nodes;
  // Ids and texts both carry the index, so a test can address a paragraph directly, as with "p40".
  for (int i = 0; i < count; ++i) nodes.push_back(mousePara(QStringLiteral("p%1").arg(i), QStringLiteral("line %1 of text").arg(i)));
  return nodes;
}

// Paragraphs of uneven length: the layout's estimates of them are off by
// lines, so laying them out moves whatever lies below.
std::vector<NodePtr> unevenParagraphs(int count) {
  std::vector<NodePtr> nodes;
  for (int i = 0; i < count; ++i) {
    QString text;
    // Word counts run from 5 to 144 and jump between neighbours: paragraphs 0 to 4 get 5, 42, 79,
    // 116 and 13 words. Being computed from the index, they are the same on every run.
    for (int w = 0; w < 5 + (i * 37) % 140; ++w) {
      // Words cycle through seven lengths, "worm" to "wor" with seven m's, so line breaks don't
      // fall at a regular column.
      text += QStringLiteral("wor%1 ").arg(QString(w % 7 + 1, QLatin1Char('m')));
    }
    nodes.push_back(mousePara(QStringLiteral("p%1").arg(i), text));
  }
  return nodes;
}

TEST(DocumentMouseInteractorTest, ARevealedCaretStaysInViewWhileTheLayoutReplacesItsEstimates) {
  struct Case {
    const char* name;
    double startAt;  // share of the document's height the view starts at
    double caretBelow;  // viewports below the view's top
  };
  const std::vector<Case> cases = {
      {"from the top to a caret far below", 0, 40},
      {"a caret just below, estimates above", 0.6, 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorMouseFixture f(unevenParagraphs(1500));
    SingleColumnDocumentLayout& layout = f.layout();
    // The case needs estimates still waiting to be replaced; with everything already laid out,
    // nothing would shift under the reveal.
    ASSERT_TRUE(layout.hasPendingLayout());
    ScrollPosition& position = *f.view->view().scrollPosition();
    const double height = f.viewport()->height();
    position.jumpTo(layout.height() * c.startAt);
    // The target is picked in estimated coordinates, so it is only roughly this far down. In the
    // second case, with a viewport 600 high, it is the paragraph found 1500 pixels below the
    // view's top.
    const int index = layout.findComponentIndexAtOffset(position.pixels() + c.caretBelow * height);
    ASSERT_GT(index, 0);
    const QString id = f.document->getNodeAt(index)->id();
    f.select(DocumentSelection::collapsed(DocumentPosition::text(id, 0)));
    // Taken before the reveal, since a changed destination is the sign that the reveal has chosen
    // its target.
    const double from = position.pixels();
    f.view->revealSelection();
    // Until the reveal aimed; whether its scroll still runs then is up to the clock.
    for (int pass = 0; pass < 20 && position.destinationPixels() == from; ++pass) QCoreApplication::processEvents();
    // If twenty passes of the event loop were not enough for the reveal to aim, the test stops
    // here instead of measuring against the old offset.
    ASSERT_NE(position.destinationPixels(), from);
    // The rest laid out while the scroll runs, above the view and below it.
    layout.layoutAll();
    // Measured against the scroll's destination, not its current offset, because the animation may
    // still be under way. The caret's rectangle is read after the full layout, so both numbers
    // must reflect the real heights.
    const double top = layout.getRectForPosition(DocumentPosition::text(id, 0))->top() - position.destinationPixels();
    EXPECT_GE(top, 0);
    // The caret's top must lie at least 10 pixels above the viewport's foot, so a caret just past
    // the edge fails.
    EXPECT_LE(top, height - 10);
  }
}

// Replaces the system's launcher and question for one test.
struct LauncherSpy {
  LauncherSpy() {
    // Both callbacks capture this spy by address, so it must stay in place and outlive every
    // launch made through them. Returning true reports the opening as successful, and no real
    // program is started.
    UrlLauncher::instance().setOpener([this](const QUrl& url) {
      opened << url.toString();
      return true;
    });
    UrlLauncher::instance().setQuestion([this](const QString& address) {
      asked << address;
      return answer;
    });
  }
  ~LauncherSpy() {
    // The launcher outlives the test, so its callbacks are cleared before the spy they point to is
    // gone.
    UrlLauncher::instance().setOpener(nullptr);
    UrlLauncher::instance().setQuestion(nullptr);
  }
  QStringList opened;
  QStringList asked;
  // Questions are refused unless a test sets this to true.
  bool answer = false;
};

TEST(DocumentMouseInteractorTest, ClicksPlaceAndExtend) {
  EditorMouseFixture f({mousePara("a", "alpha beta gamma"), mousePara("b", "second paragraph")});
  f.click(f.at("a", 6));
  ASSERT_TRUE(f.selection());
  EXPECT_EQ(*f.selection(), DocumentSelection::collapsed(DocumentPosition::text("a", 6)));

  f.click(f.at("b", 3), 1, Qt::ShiftModifier);
  // The base stays at the earlier caret and just the extent moves to the new click.
  EXPECT_EQ(*f.selection(), textSelection("a", 6, "b", 3));

  // Below the last block: the document's end.
  f.click(QPoint(300, f.viewport()->height() - 5));
  EXPECT_EQ(*f.selection(), DocumentSelection::collapsed(DocumentPosition::text("b", 16)));

  // Shift with no selection places the caret.
  f.editor->execute(std::make_shared<ClearSelectionRequest>());
  f.click(f.at("a", 2), 1, Qt::ShiftModifier);
  EXPECT_EQ(*f.selection(), DocumentSelection::collapsed(DocumentPosition::text("a", 2)));

  // Secondary and middle presses do nothing.
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    // The held-buttons argument includes the pressed button on the press and is empty on the
    // release.
    f.send(QEvent::MouseButtonPress, f.at("b", 5), button, button);
    f.send(QEvent::MouseButtonRelease, f.at("b", 5), button, Qt::NoButton);
    EXPECT_EQ(*f.selection(), DocumentSelection::collapsed(DocumentPosition::text("a", 2)));
  }

  // Two quick clicks in two places leave the caret at the second.
  ASSERT_GT(QLineF(f.at("a", 0), f.at("b", 16)).length(), 100);
  f.press(f.at("a", 0));
  // The clock is moved by hand, so the second press comes exactly 100 units after the first,
  // whatever the machine's speed.
  f.clock.advance(10);
  f.release(f.at("a", 0));
  f.clock.advance(90);
  f.click(f.at("b", 16));
  EXPECT_EQ(*f.selection(), DocumentSelection::collapsed(DocumentPosition::text("b", 16)));
}

TEST(DocumentMouseInteractorTest, ClickBelowShortDocumentInTallViewport) {
  EditorMouseFixture f({mousePara("a", "short")}, QSize(900, 800));
  // Makes sure that the click at y 500 lands in the empty space under the content; the caret then
  // goes to the end of "short", offset 5.
  ASSERT_LT(f.layout().height(), 300);
  f.click(QPoint(200, 500));
  ASSERT_TRUE(f.selection());
  EXPECT_EQ(*f.selection(), DocumentSelection::collapsed(DocumentPosition::text("a", 5)));
}

TEST(DocumentMouseInteractorTest, DoubleAndTripleClicks) {
  EditorMouseFixture f({mousePara("a", "alpha beta gamma\nsecond line here"), std::make_shared<HorizontalRuleNode>("hr"),
                        std::make_shared<ImageNode>("img", "/nonexistent/i.png"), mousePara("z", "end")});
  f.click(f.at("a", 8), 2);
  // Offset 8 is inside "beta", which covers 6 up to 10.
  EXPECT_EQ(*f.selection(), textSelection("a", 6, "a", 10));

  f.click(f.at("a", 20), 3);
  // Base and extent are compared through min and max, so the test accepts either direction. The
  // newline sits at 16, so the clicked line runs from 17 to 33; a triple click takes that line and
  // not the whole node.
  const int base = f.selection()->base().nodePositionAs<TextNodePosition>()->offset();
  const int extent = f.selection()->extent().nodePositionAs<TextNodePosition>()->offset();
  EXPECT_EQ(std::min(base, extent), 17);
  EXPECT_EQ(std::max(base, extent), 33);

  for (const QString id : {"hr", "img"}) {
    SCOPED_TRACE(id.toStdString());
    f.click(f.atBlock(id), 2);
    // A block without text is selected from its upstream edge to its downstream edge, the
    // counterpart of selecting a word.
    EXPECT_EQ(*f.selection(), DocumentSelection(DocumentPosition(id, UpstreamDownstreamNodePosition::upstream()),
                                                DocumentPosition(id, UpstreamDownstreamNodePosition::downstream())));
  }
}

TEST(DocumentMouseInteractorTest, HaltingDelegateKeepsSelectionButTakesFocus) {
  struct Halting final : ContentTapDelegate {
    // Halting stops the interactor from placing a caret, but the view must still take the focus.
    TapHandlingInstruction onTap(const DocumentTapDetails&) override { return TapHandlingInstruction::halt; }
  };
  EditorMouseFixture f({mousePara("a", "alpha beta")}, QSize(900, 700),
                       {[](const BravaEditorContext&) { return std::make_shared<Halting>(); }});
  f.select(textSelection("a", 0, "a", 3));
  f.view->clearFocus();
  ASSERT_FALSE(f.view->hasFocus());
  // The handler is called directly, without a press before it, and takes global coordinates, hence
  // the mapping from the viewport.
  f.view->mouseInteractor().onTapUp(QPointF(f.viewport()->mapToGlobal(f.at("a", 6))));
  EXPECT_EQ(*f.selection(), textSelection("a", 0, "a", 3));
  // Focus may arrive only after further events are processed, so it is waited for rather than read
  // at once.
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return f.view->hasFocus(); }));
}

// A layout whose one component shows no selection.
class UnselectableLayout final : public DocumentLayout {
 public:
  struct Component final : DocumentComponent {
    // This answer is what the multi-click test turns on; the other overrides exist to satisfy the
    // interface and give neutral or edge positions.
    bool isVisualSelectionSupported() const override { return false; }
    NodePositionPtr movePositionLeft(const NodePositionPtr&, const std::optional<MovementModifier>&) const override { return nullptr; }
    NodePositionPtr movePositionRight(const NodePositionPtr&, const std::optional<MovementModifier>&) const override { return nullptr; }
    NodePositionPtr movePositionUp(const NodePositionPtr&) const override { return nullptr; }
    NodePositionPtr movePositionDown(const NodePositionPtr&) const override { return nullptr; }
    NodePositionPtr getBeginningPosition() const override { return UpstreamDownstreamNodePosition::upstream(); }
    NodePositionPtr getEndPosition() const override { return UpstreamDownstreamNodePosition::downstream(); }
    NodePositionPtr getBeginningPositionNearX(double) const override { return getBeginningPosition(); }
    NodePositionPtr getEndPositionNearX(double) const override { return getEndPosition(); }
    QPointF getOffsetForPosition(const NodePositionPtr&) const override { return {}; }
  };
  std::optional<DocumentPosition> getDocumentPositionNearestToOffset(const QPointF&) const override {
    // Every offset resolves to the same block, so the interactor does find a position and has to
    // decide by the component's own answer.
    return DocumentPosition("x", UpstreamDownstreamNodePosition::upstream());
  }

 protected:
  Registered registeredComponent(const QString&) const override {
    // The id is ignored and the one component returned for any of them. The cast is needed because
    // this method is const while the result holds a pointer to a non-const component.
    return Registered{true, const_cast<Component*>(&component_), {}};
  }

 private:
  Component component_;
};

TEST(DocumentMouseInteractorTest, MultiClickOnUnselectableComponentChangesNothing) {
  auto document = std::make_shared<MutableDocument>(std::vector<NodePtr>{std::make_shared<HorizontalRuleNode>("x")});
  auto composer = std::make_shared<MutableDocumentComposer>();
  Editor editor({{"document", document}, {"composer", composer}}, defaultRequestHandlers(), defaultEditorReactions());
  UnselectableLayout layout;
  int focusRequests = 0;
  DocumentMouseInteractorSettings s;
  // Counts requests, so that the test can tell a click that did nothing from one that took the
  // focus without selecting.
  s.requestFocus = [&] { ++focusRequests; };
  // The settings hold plain pointers and references to these locals. The interactor is declared
  // after all of them and is therefore destroyed first.
  s.editor = &editor;
  s.document = document.get();
  s.documentLayoutResolver = [&]() -> DocumentLayout* { return &layout; };
  s.composer = composer.get();
  DocumentMouseInteractor interactor(std::move(s));
  interactor.onDoubleTapDown({5, 5});
  interactor.onTripleTapDown({5, 5});
  EXPECT_FALSE(composer->selection());
  EXPECT_EQ(focusRequests, 0);
  // The selection type must not be left at word or paragraph after a refused click, or a later
  // drag would extend by the wrong unit.
  EXPECT_EQ(interactor.selectionType(), SelectionType::position);
}

TEST(DocumentMouseInteractorTest, DragsByUnit) {
  EditorMouseFixture f({mousePara("a", "first paragraph words"), mousePara("b", "middle paragraph words"),
                        mousePara("c", "last paragraph words")});
  // The optional third argument is the number of clicks made before the drag: none selects by
  // position, 1 by word, 2 by paragraph.
  f.dragAfterClicks(f.at("a", 8), f.at("c", 8));
  EXPECT_EQ(*f.selection(), textSelection("a", 8, "c", 8));

  // By word: from the first word's start down, from its end up.
  f.dragAfterClicks(f.at("b", 9), f.at("c", 17), 1);
  // Offset 9 is in "paragraph", 7 to 16, and 17 in c is in "words", 15 to 20. Dragging down takes
  // the start of the first and the end of the second.
  EXPECT_EQ(*f.selection(), textSelection("b", 7, "c", 20));
  f.dragAfterClicks(f.at("b", 9), f.at("a", 2), 1);
  // Dragging up swaps the edges: the base moves to the first word's end, 16, so that word stays
  // selected, and the extent goes to the start of "first".
  EXPECT_EQ(*f.selection(), textSelection("b", 16, "a", 0));

  // By paragraph, both ways.
  f.dragAfterClicks(f.at("b", 9), f.at("c", 3), 2);
  EXPECT_EQ(*f.selection(), textSelection("b", 0, "c", 20));
  f.dragAfterClicks(f.at("b", 9), f.at("a", 3), 2);
  // The same swap with whole paragraphs: the base is b's end, 22, and the extent a's start.
  EXPECT_EQ(*f.selection(), textSelection("b", 22, "a", 0));
  // The unit lasts for one drag; after the release the interactor is back to selecting by
  // position.
  EXPECT_EQ(f.view->mouseInteractor().selectionType(), SelectionType::position);

  // Shift keeps the base.
  f.select(textSelection("a", 2, "a", 4));
  f.dragAfterClicks(f.at("b", 3), f.at("c", 5), 0, Qt::ShiftModifier);
  // The press at b 3 doesn't become the base; the earlier base at a 2 is carried through the whole
  // drag.
  EXPECT_EQ(*f.selection(), textSelection("a", 2, "c", 5));
}

TEST(DocumentMouseInteractorTest, ADragBegunBesideTheTextColumnKeepsTheSelection) {
  EditorMouseFixture f({mousePara("a", "first paragraph words"), mousePara("b", "middle paragraph words"),
                        mousePara("c", "last paragraph words")});
  const auto bounds = f.layout().componentBounds("b");
  ASSERT_TRUE(bounds);
  // A point 12 pixels left of b's block, at half its height: level with the text but outside its
  // column.
  const QPoint margin = f.view->view().viewportPointFromDocument(QPointF(bounds->left() - 12, bounds->center().y())).toPoint();
  ASSERT_GE(margin.x(), 0) << "the column has a margin at this width";
  f.select(textSelection("a", 2, "a", 6));
  f.dragAfterClicks(margin, f.at("c", 5));
  EXPECT_EQ(*f.selection(), textSelection("a", 2, "a", 6));
  // Begun in the text, a drag selects as ever.
  f.dragAfterClicks(f.at("b", 3), f.at("c", 5));
  EXPECT_EQ(*f.selection(), textSelection("b", 3, "c", 5));
}

TEST(DocumentMouseInteractorTest, WordDragFromBlockSelectsByPosition) {
  EditorMouseFixture f({mousePara("a", "first words"), std::make_shared<HorizontalRuleNode>("hr"), mousePara("c", "last words")});
  f.dragAfterClicks(f.atBlock("hr"), f.at("c", 7), 1);
  ASSERT_TRUE(f.selection());
  EXPECT_EQ(f.selection()->base().nodeId(), "hr");
  // A rule has no word to start from, so the extent stays at the raw offset 7. Extending by word
  // would have given 10, the end of "words".
  EXPECT_EQ(f.selection()->extent(), DocumentPosition::text("c", 7));
}

TEST(DocumentMouseInteractorTest, DragAboveTheViewportScrollsWithTheStartAnchored) {
  EditorMouseFixture f(manyParagraphs(120));
  ScrollPosition& position = *f.view->view().scrollPosition();
  f.tickAutoScrollByHand();
  position.jumpTo(1500);
  QApplication::processEvents();
  const QPoint start(200, 350);
  // Resolved before any scrolling, since the same viewport point lies over other text once the
  // view has moved.
  const std::optional<DocumentPosition> underStart =
      f.layout().getDocumentPositionNearestToOffset(f.view->view().documentPointFromViewport(start));
  f.press(start);
  // A first move inside the viewport gets the drag going before the pointer leaves through the
  // top.
  f.moveHeld(start + QPoint(0, 40));
  f.moveHeld(QPoint(200, -150));
  ASSERT_TRUE(f.view->autoScrollController().isAutoScrolling());
  // With the pointer held 150 pixels above the viewport, each tick scrolls by 50: 1500 to 1450 to
  // 1400.
  for (double expected : {1450.0, 1400.0}) {
    f.view->autoScrollController().tick();
    EXPECT_DOUBLE_EQ(position.pixels(), expected);
    QApplication::processEvents();
  }
  ASSERT_TRUE(f.selection());
  // The base must be a document position fixed at the press; one recomputed from the start point
  // would drift with the scroll.
  EXPECT_EQ(f.selection()->base(), *underStart);
  f.release(QPoint(200, -150));
  EXPECT_FALSE(f.view->autoScrollController().isAutoScrolling());
}

// A drag down a line at a time repaints where the selection changed: on the
// line it left, from the old end to the line's end, and on the line it
// entered, from its start to the new end; the paragraph it leaves, now
// selected to its end, keeps the lines before its last (the highlight an
// empty paragraph gets inside a selection shows on no text). What is painted
// step by step is what a whole repaint draws.
TEST(DocumentMouseInteractorTest, ADragIntoTheNextParagraphRepaintsOnlyTheLinesThatChanged) {
  QString words;
  for (int i = 0; i < 70; ++i) words += QStringLiteral("word%1 ").arg(i);
  EditorMouseFixture f({mousePara("a", words.trimmed()), mousePara("b", words.trimmed()), mousePara("c", words.trimmed())});
  f.view->resize(600, 700);
  f.tickAutoScrollByHand();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  // The scrollbar the resize showed fades out by the clock; on a slow run
  // its repaints would fall among the drag's.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] {
    OverlayScrollbar* bar = f.view->view().overlayScrollbar();
    return !bar || (bar->fade().opacity() == 0 && !bar->fade().isAnimating());
  }));
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  struct Painted : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
      // Regions add up over several paint events, as one step may be painted in pieces. Returning
      // false lets the viewport still paint itself.
      if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
      return false;
    }
    QRegion region;
  } painted;
  f.viewport()->installEventFilter(&painted);
  const QPoint start = f.at("a", 0);
  const QRectF aFirst = *f.layout().getRectForPosition(DocumentPosition::text("a", 0));
  const double line = aFirst.height();
  // Shifted from document to viewport coordinates, the ones in which paint regions are reported.
  const QRect aFirstLine = QRectF(0, aFirst.top() - f.view->view().scrollOffset(), f.viewport()->width(), line).toRect();
  f.press(start);
  auto area = [](const QRegion& region) {
    int pixels = 0;
    // The rectangles of a region don't overlap, so their areas can simply be summed.
    for (const QRect& r : region) pixels += r.width() * r.height();
    return pixels;
  };
  const int twoLines = static_cast<int>(2 * line) * f.viewport()->width();
  bool crossed = false;
  int narrowSteps = 0;
  for (int y = start.y() + static_cast<int>(line); y < f.at("c", 0).y(); y += static_cast<int>(line)) {
    // Read before the move, so that a pass the move triggers at once is counted too.
    const int passes = f.view->view().passes();
    const std::optional<DocumentSelection> before = f.selection();
    painted.region = QRegion();
    f.moveHeld(QPoint(start.x() + 150, y));
    tellwick::testing::waitUntil([&] { return f.view->view().passes() > passes; }, 1000);
    ASSERT_TRUE(f.selection());
    const QString extent = f.selection()->extent().nodeId();
    if (!crossed && extent == QLatin1String("b")) {
      crossed = true;
      // Two pixels are trimmed from the line's top and bottom, so a repaint touching its
      // neighbour's edge isn't mistaken for a repaint of this line.
      EXPECT_FALSE(painted.region.intersects(aFirstLine.adjusted(0, 2, 0, -2)));
      EXPECT_TRUE(paint_check::paintedAsAFullRepaint(*f.view));
    } else if (before && before->extent().nodeId() == extent && area(painted.region) < twoLines * 3 / 4) {
      // Counts steps that stay in one paragraph and paint less than one and a half full-width
      // lines. Repainting both lines whole would come to two and not count.
      ++narrowSteps;
    }
  }
  EXPECT_TRUE(crossed);
  // Steps within a paragraph paint part of each of the two lines.
  EXPECT_GE(narrowSteps, 10);
  EXPECT_TRUE(paint_check::paintedAsAFullRepaint(*f.view));
  f.release(QPoint(start.x() + 150, f.at("c", 0).y()));
}

// A drag held near the viewport's foot while the view follows it a line a
// step, as a writer's hand rests while the text scrolls under it: paragraphs
// come into view shaped anew (far ones let go of their shaping), each shows
// its glyphs and its highlight as a whole repaint draws them, and the
// selection runs from the press to the place under the pointer.
TEST(DocumentMouseInteractorTest, ADragTheViewFollowsPaintsEachParagraphComingIntoViewWhole) {
  QString words;
  for (int i = 0; i < 36; ++i) words += QStringLiteral("jumpy%1 \u00C9gypte fjord ").arg(i);
  std::vector<NodePtr> nodes;
  for (int i = 0; i < 30; ++i) nodes.push_back(mousePara(QStringLiteral("p%1").arg(i), words.trimmed()));
  EditorMouseFixture f(std::move(nodes));
  f.view->resize(600, 500);
  f.tickAutoScrollByHand();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  ScrollPosition& position = *f.view->view().scrollPosition();
  const QPoint start = f.at("p1", 0);
  const std::optional<DocumentPosition> underStart =
      f.layout().getDocumentPositionNearestToOffset(f.view->view().documentPointFromViewport(start));
  const double line = f.layout().getRectForPosition(DocumentPosition::text("p1", 0))->height();
  // The pointer moves down to 40 pixels above the foot and then rests there; from then on the view
  // moves instead.
  const double rest = f.viewport()->height() - 40;
  f.press(start);
  double pointerY = start.y();
  for (int step = 1; step <= 60; ++step) {
    const int passes = f.view->view().passes();
    // Either way the place under the pointer advances by one line per step, first by moving the
    // pointer, then by scrolling.
    if (pointerY + line > rest) {
      position.jumpTo(position.pixels() + line);
    } else {
      pointerY += line;
    }
    f.moveHeld(QPoint(start.x() + 150, static_cast<int>(pointerY)));
    tellwick::testing::waitUntil([&] { return f.view->view().passes() > passes; }, 1000);
    // A full comparison is made on every twelfth step, five times in all.
    if (step % 12 == 0) ASSERT_TRUE(paint_check::paintedAsAFullRepaint(*f.view)) << "step " << step;
  }
  // Confirms that the drag really made the view follow for more than 20 lines, instead of ending
  // before the pointer reached its resting place.
  EXPECT_GT(position.pixels(), 20 * line);
  const QPoint end(start.x() + 150, static_cast<int>(pointerY));
  ASSERT_TRUE(f.selection());
  EXPECT_EQ(f.selection()->base(), *underStart);
  // The end point is cut to whole pixels just as in the last move, and resolved at the final
  // scroll offset.
  EXPECT_EQ(f.selection()->extent(),
            *f.layout().getDocumentPositionNearestToOffset(f.view->view().documentPointFromViewport(end)));
  f.release(end);
}

TEST(DocumentMouseInteractorTest, LinksOpenWithControlAndShowTheHand) {
  LauncherSpy launcher;
  EditorMouseFixture f({linkPara("a", "see ", "example.com", "example.com"), linkPara("b", "mail ", "a@b.c", "a@b.c"),
                        linkPara("c", "run ", "tool", "file:///usr/bin/env"), linkPara("d", "do ", "this", "javascript:alert(1)", true),
                        mousePara("e", "plain")});
  DocumentMouseInteractor& interactor = f.view->mouseInteractor();
  // Hovering with Control: the hand at once, and back on release.
  f.hover(f.at("a", 7));
  EXPECT_EQ(interactor.cursor(), Qt::IBeamCursor);
  // The press carries no Control modifier and the release below still carries it, so the
  // interactor can't rely on the event's modifiers alone to know the key's new state.
  f.key(Qt::Key_Control, Qt::NoModifier);
  EXPECT_EQ(interactor.cursor(), Qt::PointingHandCursor);
  EXPECT_EQ(f.viewport()->cursor().shape(), Qt::PointingHandCursor);
  f.key(Qt::Key_Control, Qt::ControlModifier, true);
  EXPECT_EQ(interactor.cursor(), Qt::IBeamCursor);

  // Without Control the caret goes inside the link.
  f.click(f.at("a", 7));
  EXPECT_EQ(*f.selection(), DocumentSelection::collapsed(DocumentPosition::text("a", 7)));
  EXPECT_TRUE(launcher.opened.isEmpty());

  f.key(Qt::Key_Control, Qt::NoModifier);
  // Offset 6 falls inside the link in all four paragraphs; in d, "this" covers 3 to 6, so it is
  // the last character.
  for (const QString id : {"a", "b", "c", "d"}) f.click(f.at(id, 6), 1, Qt::ControlModifier);
  // The bare addresses gain a scheme, https or mailto. The file address is neither opened nor
  // asked about, and the script address is asked about but not opened, since the spy's answer is
  // no.
  EXPECT_EQ(launcher.opened, (QStringList{"https://example.com", "mailto:a@b.c"}));
  EXPECT_EQ(launcher.asked, QStringList{"javascript:alert(1)"});
  // Control-clicking a link leaves the caret where the plain click put it.
  EXPECT_EQ(*f.selection(), DocumentSelection::collapsed(DocumentPosition::text("a", 7)));
}

TEST(DocumentMouseInteractorTest, UserSelectionIsKeptInView) {
  std::vector<NodePtr> nodes = manyParagraphs(80);
  // Inserted after p59, well below the first screen, so a caret there would call for a scroll if
  // images were followed.
  nodes.insert(nodes.begin() + 60, std::make_shared<ImageNode>("img", "/nonexistent/i.png"));
  EditorMouseFixture f(nodes);
  ScrollPosition& position = *f.view->view().scrollPosition();
  ASSERT_EQ(position.pixels(), 0);
  f.editor->execute(std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition(
                                                                 "img", UpstreamDownstreamNodePosition::upstream())),
                                                             SelectionChangeType::placeCaret, QStringLiteral("userInteraction")));
  // A scroll that must not happen can't be waited for, so the test allows time for one to start
  // and then checks the offset.
  QTest::qWait(250);
  EXPECT_EQ(position.pixels(), 0);

  f.editor->execute(std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text("p40", 2)),
                                                             SelectionChangeType::placeCaret, QStringLiteral("userInteraction")));
  // Waits for the animation to end as well, or the bounds below would be checked against an offset
  // still in motion.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return position.pixels() > 0 && !position.isAnimating(); }));
  const QRectF rect = *f.layout().getRectForPosition(DocumentPosition::text("p40", 2));
  EXPECT_GE(rect.top(), position.pixels());
  // Half a pixel of slack allows for fractional line heights.
  EXPECT_LE(rect.bottom(), position.pixels() + f.viewport()->height() + 0.5);
}

TEST(UrlLauncherTest, AddressesBySafety) {
  using Safety = UrlLauncher::Safety;
  struct Case {
    const char* address;
    Safety expected;
  };
  // The scheme alone doesn't decide: a file address may be asked about or refused, depending on
  // its path and on whether it names a server, and https without a host is refused.
  const std::vector<Case> cases{
      {"https://example.com/a?b=c", Safety::openAtOnce}, {"http://example.com", Safety::openAtOnce},
      {"mailto:a@b.c", Safety::openAtOnce},              {"javascript:alert(1)", Safety::ask},
      {"ftp://example.com/f", Safety::ask},              {"file:///home/writer/notes.txt", Safety::ask},
      {"file:///C:/Tools/setup.exe", Safety::never},     {"file:///usr/bin/env", Safety::never},
      {"file://server/share/notes.txt", Safety::never},  {"smb://server/share", Safety::never},
      {"not a url", Safety::never},                      {"https://", Safety::never},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(UrlLauncher::safetyOf(QUrl(QString::fromUtf8(c.address))), c.expected);
  }
}

TEST(UrlLauncherTest, AskedAddressOpensOnlyOnYes) {
  LauncherSpy launcher;
  // The spy's answer is still no, so the launch reports failure and nothing reaches the opener.
  EXPECT_FALSE(UrlLauncher::instance().launch(QUrl("ftp://example.com/f")));
  launcher.answer = true;
  EXPECT_TRUE(UrlLauncher::instance().launch(QUrl("ftp://example.com/f")));
  EXPECT_EQ(launcher.opened, QStringList{"ftp://example.com/f"});
  // The address is asked about twice: an answer holds for one launch and isn't remembered.
  EXPECT_EQ(launcher.asked, (QStringList{"ftp://example.com/f", "ftp://example.com/f"}));
}

}  // namespace
}  // namespace tellwick::editor
