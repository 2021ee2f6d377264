/*
 * Checks the reading guide at three levels: the functions that compute its shapes, the widgets
 * that fade or slide them, and the overlay that finds its place from a laid-out editor. The first
 * two levels need just numbers for the caret line or band and for the view. For the third,
 * GuideFixture builds an editor, attaches it to a controller, puts the overlay on it and waits for
 * a layout. A test then sets a mode, places the caret and compares the guide with the node's box
 * in the same view coordinates.
 */
#include "features/editor/presentation/panels/reading_guide_overlay.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QVariantAnimation>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/views/brava_editor.h"
#include "core/theme/app_theme.h"
#include "core/utils/eink_helpers.h"
#include "features/editor/presentation/controllers/editor_controller.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

using settings::ReadingGuideMode;
using settings::ReadingGuideSettings;

// Just the mode is set, so the tests lean on the defaults for the rest, such as the underline's
// opacity of 0.3 and thickness of 2 expected below.
ReadingGuideSettings guideIn(ReadingGuideMode mode) {
  ReadingGuideSettings s;
  s.mode = mode;
  return s;
}

TEST(ReadingGuideShapesTest, EachModesShapesOverAView) {
  // A 400 × 300 view, the caret line from 100, 40 high.
  struct Case {
    const char* name;
    ReadingGuideMode mode;
    double top;
    std::vector<std::pair<QRectF, double>> shapes;  // rectangle, opacity
  };
  const std::vector<Case> cases = {
      {"off draws nothing", ReadingGuideMode::off, 100, {}},
      {"underline under the line at the guide opacity", ReadingGuideMode::underline, 100,
       {{QRectF(0, 140, 400, 2), 0.3}}},
      {"highlight band at half of it", ReadingGuideMode::highlight, 100, {{QRectF(0, 100, 400, 40), 0.15}}},
      {"focus dims above and below", ReadingGuideMode::focus, 100,
       {{QRectF(0, 0, 400, 100), 0.5}, {QRectF(0, 140, 400, 160), 0.5}}},
      {"focus in the first node dims nothing above", ReadingGuideMode::focus, 0, {{QRectF(0, 40, 400, 260), 0.5}}},
      {"a band mode without a band is drawn as focus", ReadingGuideMode::focusSentence, 100,
       {{QRectF(0, 0, 400, 100), 0.5}, {QRectF(0, 140, 400, 160), 0.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The line from 100 ends at 140, so the lower dimming is 300 - 140 = 160 high. With the line
    // at 0 the upper rectangle would have no height, and it is left out instead of being returned
    // empty.
    const auto shapes = readingGuideLineShapes(guideIn(c.mode), c.top, 40, 400, 300);
    ASSERT_EQ(shapes.size(), c.shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      EXPECT_EQ(shapes[i].rect, c.shapes[i].first);
      // The tolerance leaves room for an alpha rounded to one of 256 steps, which can be off by
      // about 0.002.
      EXPECT_NEAR(shapes[i].color.alphaF(), c.shapes[i].second, 0.005);
    }
  }
}

TEST(ReadingGuideShapesTest, ParagraphAndSentenceBands) {
  const ReadingGuideSettings s = guideIn(ReadingGuideMode::focusParagraph);
  struct Case {
    const char* name;
    double top, height;
    std::vector<QRectF> dimmed;
  };
  const std::vector<Case> cases = {
      {"a band inside the view", 50, 100, {QRectF(0, 0, 400, 50), QRectF(0, 150, 400, 150)}},
      {"a band from above the view dims nothing above", -30, 100, {QRectF(0, 70, 400, 230)}},
      {"a band ending above the view leaves it all dimmed", -200, 100, {QRectF(0, 0, 400, 300)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QRectF> rects;
    // The band from -30 ends at -30 + 100 = 70, which leaves 230 pixels to dim. The one from -200
    // ends at -100, so the lower rectangle is clipped to the view and covers it all.
    for (const auto& shape : readingGuideBandShapes(s, c.top, c.height, 400, 300)) rects.push_back(shape.rect);
    EXPECT_EQ(rects, c.dimmed);
  }
}

TEST(ReadingGuideShapesTest, TheDimmingSlidesToANewBandOnlyWhenAskedAndAllowed) {
  FocusRegionDimOverlay dim;
  dim.resize(400, 300);
  ReadingGuideSettings s = guideIn(ReadingGuideMode::focusParagraph);
  dim.set(s, 50, 100, true);
  EXPECT_FALSE(dim.isSliding());  // the first band is placed at once
  dim.set(s, 150, 50, true);
  EXPECT_TRUE(dim.isSliding());
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return !dim.isSliding(); }));
  // Once the slide is over, the upper rectangle reaches the new band's top at 150, no longer the
  // old one at 50.
  EXPECT_EQ(dim.shapes().front().rect, QRectF(0, 0, 400, 150));
  dim.set(s, 10, 50, false);
  EXPECT_FALSE(dim.isSliding());
  // From here a slide is asked for but the setting forbids it, so the band must stand at 90 as
  // soon as set returns.
  s.animateTransitions = false;
  dim.set(s, 90, 50, true);
  EXPECT_FALSE(dim.isSliding());
  EXPECT_EQ(dim.shapes().front().rect, QRectF(0, 0, 400, 90));
}

TEST(ReadingGuideShapesTest, LineShapesFadeInWhenTheyAppearUnlessMotionIsOff) {
  struct Case {
    const char* name;
    bool eink;
    bool transitions;
    bool fades;
  };
  const std::vector<Case> cases = {
      {"transitions on", false, true, true},
      {"transitions off", false, false, false},
      {"an e-ink look", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget host;
    // The guide is handed no theme itself, so the look is put on its parent before the guide is
    // made.
    setThemeExtension(&host, c.eink ? AppTheme::einkLightTheme().extension : TellwickThemeExtension{});
    auto* guide = new ReadingGuide(&host);
    guide->resize(400, 300);
    ReadingGuideSettings s = guideIn(ReadingGuideMode::underline);
    s.animateTransitions = c.transitions;
    guide->set(s, 100, 40);
    // The shapes are the full-strength ones; only their painting fades.
    ASSERT_EQ(guide->shapes().size(), 1u);
    EXPECT_NEAR(guide->shapes()[0].color.alphaF(), 0.3, 0.005);
    EXPECT_EQ(guide->fade()->state() == QAbstractAnimation::Running, c.fades);
    if (!c.fades) {
      EXPECT_EQ(guide->opacity(), 1.0);
      continue;
    }
    EXPECT_EQ(guide->fade()->duration(), 150);
    EXPECT_EQ(guide->fade()->endValue().toDouble(), 1.0);
    EXPECT_LT(guide->opacity(), 1.0);
    // Jumps to the end instead of waiting 150 ms. Reaching its end also stops the animation, which
    // the check for a fade that is not running relies on.
    guide->fade()->setCurrentTime(guide->fade()->duration());
    EXPECT_EQ(guide->opacity(), 1.0);
    // A new caret line moves the shape without fading it again; a new mode fades in again.
    guide->set(s, 140, 40);
    EXPECT_NE(guide->fade()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(guide->opacity(), 1.0);
    s.mode = ReadingGuideMode::focus;
    guide->set(s, 140, 40);
    EXPECT_EQ(guide->fade()->state(), QAbstractAnimation::Running);
  }
}

// Gives one node without a separator, so callers put the commas between nodes themselves.
std::string guideParagraph(const std::string& id, const std::string& text) {
  return R"({"type":"paragraph","id":")" + id + R"(","text":{"text":")" + text + R"(","spans":[]}})";
}

// An editor view with a guide over it, the pane's controller holding the view.
struct GuideFixture {
  // The order matters: the overlay is given nothing but the controller, so the view is attached
  // first, and the layout is waited for last, after the view has been shown.
  explicit GuideFixture(const std::string& nodes) {
    BravaEditorWidgetInputs in;
    in.content = R"({"version":1,"nodes":[)" + nodes + "]}";
    view = std::make_unique<BravaEditorWidget>(in);
    view->resize(420, 360);
    controller.attach(view.get());
    overlay = new ReadingGuideOverlay(controller);
    view->show();
    QApplication::setActiveWindow(view.get());
    view->requestFocus();
    // ASSERT cannot be used in a constructor, so a layout that never comes is recorded as a
    // failure and the test body still runs.
    EXPECT_TRUE(tellwick::testing::waitUntil(
        [&] { return view->editorView() && view->editorView()->layout().hasLayout(); }));
  }
  // Moves the caret with a selection request, then sends the overlay an empty line report. A guide
  // that ends up on the right line must therefore have used the layout and not the report.
  void caretAt(const DocumentPosition& position) {
    view->editor().execute(std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(position),
                                                                    SelectionChangeType::placeCaret,
                                                                    QStringLiteral("test")));
    overlay->setCursorLine({});  // a report whose estimates say line 0
    settle();
  }
  // Several rounds, because handling one event may post another that the next round has to pick
  // up.
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // The node's box in the view's coordinates, from the laid-out document.
  QRectF nodeRect(const QString& id) const {
    // Takes the rectangle of a selection from the node's first to its last position, then maps its
    // corner from the document to the viewport and on to the view, so the result follows
    // scrolling. The id must belong to a node in a finished layout, as the component and the
    // rectangle are used without a check.
    BravaEditor* editor = view->editorView();
    DocumentComponent* component = editor->layout().getComponentByNodeId(id);
    const QRectF r = *editor->layout().getRectForSelection(DocumentPosition(id, component->getBeginningPosition()),
                                                          DocumentPosition(id, component->getEndPosition()));
    const QPointF at = editor->view().viewport()->mapTo(view.get(), editor->view().viewportPointFromDocument(r.topLeft()));
    return QRectF(at, r.size());
  }

  // Declared before the view: members are destroyed in reverse order, so the controller is still
  // there while the view goes.
  EditorController controller;
  std::unique_ptr<BravaEditorWidget> view;
  ReadingGuideOverlay* overlay = nullptr;
};

// One single sentence, long enough to wrap over three lines in the fixture's 420 pixel wide view.
// The band test puts a short sentence before it, which makes this the second.
const std::string kGuideLongText =
    "The lantern swung above the quay while the boatmen argued about the tide and the price of rope, and nobody "
    "noticed the girl who climbed the chain onto the last barge before it slipped its mooring into the fog.";

TEST(ReadingGuideOverlayTest, TheUnderlineMarksTheCaretsLineUnderAWrappedParagraphAndFollowsScrolling) {
  std::string nodes = guideParagraph("p1", kGuideLongText) + "," + guideParagraph("p2", "Second paragraph here.");
  // Makes the document taller than the 360 pixel view, so that there is something to scroll.
  for (int i = 3; i < 30; ++i) nodes += "," + guideParagraph("p" + std::to_string(i), "More text.");
  GuideFixture f(nodes);
  ReadingGuideSettings s = guideIn(ReadingGuideMode::underline);
  // Stronger and thicker than the defaults, so the underline stands out in the grabbed pixels.
  s.guideOpacity = 0.8;
  s.guideThickness = 4;
  f.overlay->setSettings(s);
  f.caretAt(DocumentPosition::text("p2", 0));
  // The drawn end state, once the shape has faded in.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return f.overlay->guide()->opacity() == 1.0; }));

  const QRectF first = f.nodeRect("p1");
  const QRectF second = f.nodeRect("p2");
  ASSERT_TRUE(f.overlay->placedFromLayout());
  const double line = f.overlay->lineHeight();
  // A guide that counted the first paragraph as one line would be about two lines too high, well
  // outside the half line allowed below.
  ASSERT_GE(first.height(), 3 * line - 1) << "the first paragraph wraps over three lines";
  // The underline's top edge is under the second paragraph's first line.
  const double underline = f.overlay->guideTop() + line;
  EXPECT_GT(f.overlay->guideTop(), first.bottom() - 1);
  EXPECT_NEAR(underline, second.top() + line, line / 2);

  // Looks at one pixel near the left edge and calls it tinted when blue exceeds red by more than
  // 60, so grey text or a plain background does not count. Image and view coordinates agree at a
  // device pixel ratio of 1.
  const auto tinted = [&](double y) {
    const QImage image = f.view->grab().toImage();
    const QColor c = image.pixelColor(4, int(y));
    return c.blue() - c.red() > 60;
  };
  // The underline is 4 thick, so 2 below its top edge is inside it and 12 is clear of it.
  EXPECT_TRUE(tinted(underline + 2));
  EXPECT_FALSE(tinted(underline + 12));

  // Scrolled: the guide moves with the text and still marks that line.
  f.view->scrollController().jumpTo(30);
  f.settle();
  EXPECT_NEAR(f.overlay->guideTop() + line, f.nodeRect("p2").top() + line, line / 2);
  // Compared with the position before the jump as well, so a guide that stayed put while the text
  // moved 30 pixels up would fail.
  EXPECT_NEAR(f.overlay->guideTop() + line, underline - 30, 1);
  EXPECT_TRUE(tinted(underline - 30 + 2));

  // The pointer goes to the editor, and mode off removes every shape.
  EXPECT_NE(f.view->childAt(QPoint(10, int(underline - 30 + 2))), f.overlay);
  f.overlay->setSettings(guideIn(ReadingGuideMode::off));
  EXPECT_TRUE(f.overlay->shapes().empty());
  EXPECT_FALSE(f.overlay->isVisible());
}

TEST(ReadingGuideOverlayTest, ParagraphAndSentenceBandsComeFromTheLayout) {
  GuideFixture f(guideParagraph("p1", "First sentence here. " + kGuideLongText) + R"(,{"type":"image","id":"i1","imageUrl":""},)" +
                 guideParagraph("p3", "After."));
  f.overlay->setSettings(guideIn(ReadingGuideMode::focusParagraph));
  // "First sentence here." and its space take 21 characters, so offset 30 lies inside the second
  // sentence.
  f.caretAt(DocumentPosition::text("p1", 30));
  ASSERT_TRUE(f.overlay->band());
  EXPECT_NEAR(f.overlay->band()->top(), f.nodeRect("p1").top(), 1);
  EXPECT_NEAR(f.overlay->band()->height(), f.nodeRect("p1").height(), 1);

  // The caret's sentence: the second one, which starts on the first line and wraps.
  f.overlay->setSettings(guideIn(ReadingGuideMode::focusSentence));
  ASSERT_TRUE(f.overlay->band());
  // The band covers whole lines: the second sentence starts partway along the first line, yet the
  // band starts at the paragraph's top.
  EXPECT_NEAR(f.overlay->band()->top(), f.nodeRect("p1").top(), 1);
  EXPECT_LT(f.overlay->band()->height(), f.nodeRect("p1").height() + 1);
  EXPECT_GT(f.overlay->band()->height(), f.overlay->lineHeight());

  // On an image there is no sentence: the caret line alone stays clear.
  f.caretAt(DocumentPosition("i1", UpstreamDownstreamNodePosition::upstream()));
  // Without a band the mode falls back to the caret line's shapes, one rectangle above the line
  // and one below it.
  EXPECT_FALSE(f.overlay->band());
  const auto shapes = f.overlay->shapes();
  ASSERT_EQ(shapes.size(), 2u);
  // The bottom of a QRectF is its top plus its height, without the one pixel less that QRect
  // gives, so the edges can be compared directly.
  EXPECT_EQ(shapes[0].rect.bottom(), f.overlay->guideTop());
  EXPECT_EQ(shapes[1].rect.top(), f.overlay->guideTop() + f.overlay->lineHeight());
}

}  // namespace
}  // namespace tellwick::editor
