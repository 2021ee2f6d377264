/*
 * Drives iOS touch editing from single heuristics up to a whole editor view. IosTouchHost feeds
 * pointer events straight into the touch interactor's gesture arena, while IosEditor shows a full
 * BravaEditor in iOS mode and takes real touch events, which Fingers composes. In both, gestures
 * change the composer's selection and the controls controller, whose notifiers the tests read for
 * toolbar, magnifier, handles and floating cursor. Time in gestures comes from a manual clock, so
 * a test must advance it for a hold to ripen or for two touches to count as separate.
 */
#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/editor_exception.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/infrastructure/platforms/ios/ios_controls_overlay.h"
#include "brava_editor/infrastructure/platforms/ios/ios_long_press_selection.h"
#include "brava_editor/infrastructure/platforms/ios/ios_touch_interactor.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/brava_editor.h"
#include "brava_editor/views/document_host_window.h"
#include "../../touch_fakes.h"
#include "platform/log/logger.h"
#include "support/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

DocumentPosition iosText(const QString& id, int offset) { return DocumentPosition::text(id, offset); }

TEST(IosHeuristicsTest, ATapLandsOnAWordEdgeOrTheNearerEdgeInSpaces) {
  struct Case {
    const char* text;
    std::vector<std::pair<int, int>> offsets;  // tapped → caret
  };
  // In "quick", 4 to 9, a tap at 5 goes back to 4, but one at 6 goes to 9 although the start is
  // nearer. Between words the nearer edge wins: after "Hello" the offset 6 is one from 5 and two
  // from 8, so it gives 5, while 7 gives 8.
  const std::vector<Case> cases{
      {"the quick brown fox", {{0, 0}, {1, 0}, {2, 3}, {3, 3}, {4, 4}, {5, 4}, {6, 9}, {7, 9}, {8, 9}, {18, 19}}},
      {"Hello,  world", {{5, 5}, {6, 5}, {7, 8}, {9, 8}, {10, 13}}},
      // A grapheme of two code units is walked as one.
      {"a \U0001F600b cd", {{2, 2}, {4, 5}, {6, 6}}},
  };
  for (const Case& c : cases) {
    for (const auto& [tapped, expected] : c.offsets) {
      SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(tapped));
      // The literal is UTF-8, but the offsets count UTF-16 units of the QString, so the emoji
      // takes up two of them.
      EXPECT_EQ(IosHeuristics::adjustTapOffset(QString::fromUtf8(c.text), tapped), expected);
    }
  }
}

// A document in its host window, with the iOS interactor over its viewport on a manual clock.
struct IosTouchHost {
  explicit IosTouchHost(std::vector<NodePtr> nodes, QSize size = {600, 400})
      : window(std::make_shared<MutableDocument>(std::move(nodes)), defaultStylesheet(), {}, {}, nullptr,
               [](std::shared_ptr<MutableDocument> document, std::shared_ptr<MutableDocumentComposer> composer) {
                 // The editor is built on the very document and composer the window shows, so a
                 // request run through it is visible in the layout and in selection().
                 return std::make_unique<Editor>(std::vector<EditContext::Entry>{{"document", document}, {"composer", composer}},
                                                 defaultRequestHandlers(), defaultEditorReactions());
               }) {
    Logger::root().setLevel(Level::WARNING);
    window.resize(size);
    window.show();
    // The tests read text rectangles from the layout, and these exist only after a first pass with
    // no layout left pending.
    EXPECT_TRUE(tellwick::testing::waitUntil([&] { return window.view().passes() > 0 && !window.layout().hasPendingLayout(); }));
    IosTouchInteractorSettings s;
    s.editor = window.editor();
    s.document = &window.document();
    s.getDocumentLayout = [this]() -> DocumentLayout* { return &window.layout(); };
    s.selection = &window.composer().selectionNotifier();
    // Requests for the keyboard and for focus are only counted; nothing opens, and `keyboardOpen`
    // stays as the test set it.
    s.openSoftwareKeyboard = [this] { ++keyboardOpened; };
    s.requestFocus = [this] { ++focusRequests; };
    s.view = &window.view();
    s.controller = &controller;
    s.clock = &clock;
    // The flag is read on each call, so a test can close the keyboard halfway by changing the
    // field.
    s.isKeyboardOpen = [this] { return keyboardOpen; };
    auto ticks = std::make_unique<HandTicker>();
    // The interactor will own this ticker; the raw pointer lets a test fire auto-scroll frames and
    // see whether scrolling is on.
    scrollTicks = ticks.get();
    s.autoScrollTicker = std::move(ticks);
    interactor = std::make_unique<IosDocumentTouchInteractor>(std::move(s));
  }
  QWidget* viewport() const { return window.view().viewport(); }
  // Gives the middle of the caret rectangle at a text offset, in viewport coordinates. The result
  // depends on the scroll position, so it has to be taken again after scrolling. Without a
  // rectangle it falls back to the document's origin.
  QPointF at(const QString& id, int offset) const {
    const auto rect = window.layout().getRectForPosition(iosText(id, offset));
    return window.view().viewportPointFromDocument(rect ? rect->center() : QPointF());
  }
  void pointer(PointerEventKind kind, QPointF local) {
    // Every event carries the same pointer id, so this host can play only one finger at a time.
    // The event's time is the manual clock's, which is what makes holds and double taps
    // repeatable.
    interactor->arena().handlePointer({3, kind, PointerDeviceKind::touch, local, QPointF(viewport()->mapToGlobal(local)), clock.nowMs()});
  }
  void tap(QPointF local, int taps = 1) {
    TouchFingerScript{[this](PointerEventKind kind, QPointF at) { pointer(kind, at); }, clock}.tap(local, taps);
  }
  void select(const DocumentSelection& selection) {
    // The selection goes through the editor as a request, so that the editor's handlers and
    // reactions run as for a user's own change.
    window.editor()->execute(EditRequests{
        std::make_shared<ChangeSelectionRequest>(selection, SelectionChangeType::expandSelection, QStringLiteral("userInteraction"))});
  }
  std::optional<DocumentSelection> selection() { return window.composer().selection(); }

  ManualGestureClock clock;
  DocumentHostWindow window;
  BravaEditorIosControlsController controller;
  // Comes after the clock, window and controller because it holds pointers to them and must be
  // destroyed before they are.
  std::unique_ptr<IosDocumentTouchInteractor> interactor;
  HandTicker* scrollTicks = nullptr;
  // Starts open, since a tap on the caret toggles the toolbar only with the keyboard open.
  bool keyboardOpen = true;
  int keyboardOpened = 0;
  int focusRequests = 0;
};

std::vector<NodePtr> iosParagraph() { return {ParagraphNode::make("a", SpannedText("alpha beta gamma delta"))}; }

TEST(IosTouchEditingTest, TapsLandOnWordEdgesAndToggleTheToolbarOnTheCaretOrInsideASelection) {
  IosTouchHost t(iosParagraph());
  // Two letters into "alpha": its end.
  t.tap(t.at("a", 2));
  // Offset 2 lies in "alpha", 0 to 5, beyond its first letter, so the caret goes to 5 and not to
  // the tapped place.
  EXPECT_EQ(t.selection(), DocumentSelection::collapsed(iosText("a", 5)));
  EXPECT_FALSE(t.controller.shouldShowToolbar.value());
  // Placing the caret asks for the keyboard even though it already counts as open.
  EXPECT_EQ(t.keyboardOpened, 1);
  EXPECT_TRUE(t.controller.shouldCaretBlink.value());
  // On the caret with the keyboard open: the toolbar toggles.
  t.tap(t.at("a", 5));
  EXPECT_TRUE(t.controller.shouldShowToolbar.value());
  t.tap(t.at("a", 5));
  EXPECT_FALSE(t.controller.shouldShowToolbar.value());
  // Keyboard closed: the toolbar hides and the keyboard is asked for.
  t.controller.showToolbar();
  t.keyboardOpen = false;
  // The count is taken just before the tap, so the check below sees only what this tap asked for.
  const int opened = t.keyboardOpened;
  t.tap(t.at("a", 5));
  EXPECT_FALSE(t.controller.shouldShowToolbar.value());
  EXPECT_EQ(t.keyboardOpened, opened + 1);
  EXPECT_EQ(t.selection(), DocumentSelection::collapsed(iosText("a", 5)));
  // Inside an expanded selection, away from its ends: toggles, the selection stays.
  const DocumentSelection word(iosText("a", 0), iosText("a", 16));
  t.select(word);
  t.tap(t.at("a", 8));
  EXPECT_TRUE(t.controller.shouldShowToolbar.value());
  EXPECT_EQ(t.selection(), word);
  t.tap(t.at("a", 8));
  EXPECT_FALSE(t.controller.shouldShowToolbar.value());
  EXPECT_EQ(t.selection(), word);
  // A double tap selects the word with the toolbar.
  t.tap(t.at("a", 19), 2);
  // "delta" runs from 17 to 22, so a double tap at 19 selects both edges of the word.
  EXPECT_EQ(t.selection(), DocumentSelection(iosText("a", 17), iosText("a", 22)));
  EXPECT_TRUE(t.controller.shouldShowToolbar.value());
}

TEST(IosTouchEditingTest, TheHandleHitAreasAroundTheSelectionsEnds) {
  IosTouchHost t(iosParagraph());
  t.select(DocumentSelection(iosText("a", 6), iosText("a", 16)));
  const QRectF base = *t.window.layout().getRectForPosition(iosText("a", 6));
  const QRectF extent = *t.window.layout().getRectForPosition(iosText("a", 16));
  const double mid = base.center().y();
  struct Case {
    const char* name;
    QPointF point;  // document coordinates
    bool overBase;
    bool overExtent;
  };
  // The points sit just inside or just outside each limit. The base's area reaches 24 px around
  // its line, hence a hit at 23 and a miss at 25. The extent's area starts at the top of its line
  // and reaches 32 px below it, so 31 below hits and 1 above misses.
  const std::vector<Case> cases{
      {"24 above and left of the base", {base.left() - 23, base.top() - 23}, true, false},
      {"past 24 left of the base", {base.left() - 25, mid}, false, false},
      {"below the base's line", {base.left(), base.bottom() + 23}, true, false},
      {"32 below the extent", {extent.left() + 10, extent.bottom() + 31}, false, true},
      {"above the extent's line", {extent.left(), extent.top() - 1}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(t.interactor->isOverBaseHandle(c.point), c.overBase);
    EXPECT_EQ(t.interactor->isOverExtentHandle(c.point), c.overExtent);
  }
  // A tap on a handle's area toggles the toolbar and opens no keyboard.
  const int opened = t.keyboardOpened;
  // The hit tests above take document coordinates but a tap takes viewport ones, so the point is
  // converted first.
  t.tap(t.window.view().viewportPointFromDocument(QPointF(extent.left() + 4, extent.bottom() + 20)));
  EXPECT_TRUE(t.controller.shouldShowToolbar.value());
  EXPECT_EQ(t.keyboardOpened, opened);
  EXPECT_EQ(t.selection(), DocumentSelection(iosText("a", 6), iosText("a", 16)));
  // The caret's area spans its line, 24 each side.
  t.select(DocumentSelection::collapsed(iosText("a", 5)));
  const QRectF caret = *t.window.layout().getRectForPosition(iosText("a", 5));
  // 23 px beside the caret still hits, but one pixel under its line misses: this area has no
  // margin downwards.
  EXPECT_TRUE(t.interactor->isOverCollapsedHandle({caret.right() + 23, caret.center().y()}));
  EXPECT_FALSE(t.interactor->isOverCollapsedHandle({caret.left(), caret.bottom() + 1}));
}

TEST(IosTouchEditingTest, AHoldSelectsTheWordWithTheMagnifierButNotOnAHandleArea) {
  IosTouchHost t(iosParagraph());
  t.select(DocumentSelection::collapsed(iosText("a", 5)));
  t.controller.showToolbar();
  // 500 ms on the caret's area: no long press.
  t.pointer(PointerEventKind::down, t.at("a", 5));
  // The caret stops blinking as soon as the finger lands, before it is known what the gesture will
  // be.
  EXPECT_FALSE(t.controller.shouldCaretBlink.value());
  // 500 ms is the full time of a long press, as the second hold below shows, so the caret's area
  // is what prevents one here.
  t.clock.advance(500);
  EXPECT_FALSE(t.interactor->hasLongPressStrategy());
  EXPECT_EQ(t.selection(), DocumentSelection::collapsed(iosText("a", 5)));
  EXPECT_FALSE(t.controller.shouldShowMagnifier.value());
  t.pointer(PointerEventKind::up, t.at("a", 5));
  // The pause separates the two touches, so that the next one is not taken as a continuation of
  // this one.
  t.clock.advance(400);
  // Elsewhere: "gamma", the magnifier shown, the toolbar hidden.
  t.controller.showToolbar();
  t.pointer(PointerEventKind::down, t.at("a", 13));
  // The hold ripens at exactly 500 ms: nothing at 499, the word one millisecond later.
  t.clock.advance(499);
  EXPECT_FALSE(t.interactor->hasLongPressStrategy());
  t.clock.advance(1);
  // "gamma" spans 11 to 16, around the pressed offset 13.
  EXPECT_EQ(t.selection(), DocumentSelection(iosText("a", 11), iosText("a", 16)));
  EXPECT_TRUE(t.controller.shouldShowMagnifier.value());
  EXPECT_FALSE(t.controller.shouldShowToolbar.value());
  // The magnifier is placed by this leader, so showing it without one would leave it no place to
  // be.
  ASSERT_TRUE(t.controller.magnifierFocalPoint.hasLeader());
  // Lifted: the bubble over the word, the magnifier gone, the strategy dropped.
  t.pointer(PointerEventKind::up, t.at("a", 13));
  EXPECT_FALSE(t.controller.shouldShowMagnifier.value());
  EXPECT_TRUE(t.controller.shouldShowToolbar.value());
  EXPECT_FALSE(t.interactor->hasLongPressStrategy());
}

TEST(IosTouchEditingTest, ALongPressDragGrowsByWordsAndAnExtentDragMovesTheEnd) {
  IosTouchHost t(iosParagraph());
  t.pointer(PointerEventKind::down, t.at("a", 13));
  t.clock.advance(500);
  ASSERT_EQ(t.selection(), DocumentSelection(iosText("a", 11), iosText("a", 16)));
  // Kept from before the drag, so that each step changes only x and stays on the pressed line.
  const QPointF from = t.at("a", 13);
  struct Step {
    int offset;
    std::pair<int, int> expected;
  };
  // Each step grows from the pressed word "gamma", 11 to 16, and not from the previous step's
  // result. At 19 "delta" joins, giving 11 to 22. At 2 the selection turns round to reach the
  // start of "alpha", and "delta" is dropped. At 14 only "gamma" is left.
  for (const Step& step : {Step{19, {11, 22}}, Step{2, {0, 16}}, Step{14, {11, 16}}}) {
    SCOPED_TRACE(step.offset);
    t.clock.advance(16);
    t.pointer(PointerEventKind::move, QPointF(t.at("a", step.offset).x(), from.y()));
    EXPECT_EQ(t.interactor->dragMode(), DragMode::longPress);
    EXPECT_EQ(t.selection(), DocumentSelection(iosText("a", step.expected.first), iosText("a", step.expected.second)));
    EXPECT_TRUE(t.controller.shouldShowMagnifier.value());
  }
  t.pointer(PointerEventKind::up, from);
  EXPECT_FALSE(t.interactor->dragMode());
  EXPECT_TRUE(t.controller.shouldShowToolbar.value());
  EXPECT_FALSE(t.controller.shouldShowMagnifier.value());
  t.clock.advance(400);
  // The extent's end dragged from its area to "delta"'s end.
  t.pointer(PointerEventKind::down, t.at("a", 16));
  for (int i = 1; i <= 6; ++i) {
    t.clock.advance(16);
    // Six equal parts of the way, the last ending exactly on offset 22. Single steps let the drag
    // be recognised first and then followed.
    t.pointer(PointerEventKind::move, t.at("a", 16) + (t.at("a", 22) - t.at("a", 16)) * i / 6);
  }
  EXPECT_EQ(t.interactor->dragMode(), DragMode::extent);
  // The selection runs forwards, so its extent is the downstream end and that handle is the active
  // one.
  EXPECT_EQ(t.controller.activeHandle.value(), HandleType::downstream);
  EXPECT_EQ(t.selection(), DocumentSelection(iosText("a", 11), iosText("a", 22)));
  t.pointer(PointerEventKind::up, t.at("a", 22));
  // Lifting clears the active handle and lets the caret blink again, so neither state leaks into
  // the next gesture.
  EXPECT_FALSE(t.controller.activeHandle.value());
  EXPECT_TRUE(t.controller.shouldCaretBlink.value());
}

TEST(IosTouchEditingTest, ALongPressLiftedWithoutADragLeavesTheNextDragToScroll) {
  std::vector<NodePtr> nodes;
  // Enough paragraphs to make the document taller than the 400 px viewport, without which there
  // would be nothing to scroll.
  for (int i = 0; i < 80; ++i) nodes.push_back(ParagraphNode::make(QStringLiteral("p%1").arg(i), SpannedText("line of text to scroll by")));
  IosTouchHost t(std::move(nodes));
  t.pointer(PointerEventKind::down, t.at("p2", 10));
  // 600 ms is past the 500 ms limit, so the long press has taken effect by the time the finger
  // lifts.
  t.clock.advance(600);
  t.pointer(PointerEventKind::up, t.at("p2", 10));
  t.clock.advance(400);
  ASSERT_TRUE(t.selection() && !t.selection()->isCollapsed());
  const DocumentSelection held = *t.selection();
  const double top = t.window.view().scrollPosition()->pixels();
  // Far from the word's ends: the scroll view takes it.
  const QPointF from(300, 330);
  t.pointer(PointerEventKind::down, from);
  for (int i = 1; i <= 10; ++i) {
    t.clock.advance(16);
    // The finger goes up 250 px in all, which scrolls the text forwards and increases pixels().
    t.pointer(PointerEventKind::move, from - QPointF(0, 25 * i));
  }
  t.pointer(PointerEventKind::up, from - QPointF(0, 250));
  EXPECT_GT(t.window.view().scrollPosition()->pixels(), top);
  // The drag must only scroll. Had the long press still been in force, it would have extended the
  // selection instead.
  EXPECT_EQ(t.selection(), held);
  EXPECT_FALSE(t.interactor->dragMode());
  // A long press whose lift is cancelled: the next touch down drops it all the same.
  t.clock.advance(400);
  // Taken after the first scroll, so that the point matches where "p6" now stands.
  const QPointF word = t.at("p6", 10);
  t.pointer(PointerEventKind::down, word);
  t.clock.advance(600);
  ASSERT_TRUE(t.interactor->hasLongPressStrategy());
  t.pointer(PointerEventKind::cancel, word);
  t.clock.advance(400);
  const double before = t.window.view().scrollPosition()->pixels();
  const QPointF away(300, 340);
  t.pointer(PointerEventKind::down, away);
  // Checked right after the down, before a move could start a drag with the old strategy.
  EXPECT_FALSE(t.interactor->hasLongPressStrategy());
  for (int i = 1; i <= 10; ++i) {
    t.clock.advance(16);
    t.pointer(PointerEventKind::move, away - QPointF(0, 25 * i));
  }
  t.pointer(PointerEventKind::up, away - QPointF(0, 250));
  EXPECT_GT(t.window.view().scrollPosition()->pixels(), before);
  EXPECT_FALSE(t.interactor->dragMode());
}

TEST(IosTouchEditingTest, AnExtentHeldInTheBottomBandScrollsAndKeepsFollowingTheStillFinger) {
  std::vector<NodePtr> nodes;
  for (int i = 0; i < 80; ++i) nodes.push_back(ParagraphNode::make(QStringLiteral("p%1").arg(i), SpannedText("line of text to scroll by")));
  IosTouchHost t(std::move(nodes));
  t.select(DocumentSelection(iosText("p2", 0), iosText("p2", 4)));
  const QPointF from = t.at("p2", 4);
  // 10 px above the viewport's bottom edge, inside the band where a held drag scrolls.
  const QPointF bottom(from.x(), t.viewport()->height() - 10);
  t.pointer(PointerEventKind::down, from);
  for (int i = 1; i <= 8; ++i) {
    t.clock.advance(16);
    t.pointer(PointerEventKind::move, from + (bottom - from) * i / 8);
  }
  ASSERT_EQ(t.interactor->dragMode(), DragMode::extent);
  const DocumentSelection before = *t.selection();
  // The ticker starts because of the finger's place alone, and each fire() below stands for one
  // scroll frame.
  ASSERT_TRUE(t.scrollTicks->isActive());
  // No pointer event is sent in this loop. Whatever changes in the selection comes from the
  // frames, which must look up the text under the resting finger again.
  for (int i = 0; i < 30; ++i) {
    t.clock.advance(16);
    t.scrollTicks->fire();
  }
  EXPECT_GT(t.window.view().scrollPosition()->pixels(), 0);
  // The finger did not move; the text under it did, and the extent with it.
  EXPECT_EQ(t.selection()->base(), iosText("p2", 0));
  EXPECT_NE(t.selection()->extent(), before.extent());
  // The node ids are "p" and a number, so dropping the first character gives the paragraph's
  // index: "p12" becomes 12. This compares document order, which the strings themselves would not.
  const int after = t.selection()->extent().nodeId().mid(1).toInt();
  EXPECT_GT(after, before.extent().nodeId().mid(1).toInt());
  t.pointer(PointerEventKind::up, bottom);
  // Lifting must stop the ticker, or the document would go on scrolling without a finger.
  EXPECT_FALSE(t.scrollTicks->isActive());
  EXPECT_TRUE(t.controller.shouldShowToolbar.value());
}

TEST(IosControlsTest, TheMagnifierGrowsIn180MsAndIsGone150MsAfterHiding) {
  QWidget window;
  window.resize(600, 400);
  window.show();
  BravaEditorIosControlsController controller;
  controller.magnifierFocalPoint.setLeader(QRectF(300, 200, 1, 1));
  ManualGestureClock clock;
  auto ticker = std::make_unique<HandTicker>();
  HandTicker* frames = ticker.get();
  BravaEditorIosMagnifierOverlayManager manager(controller, {}, &window, &clock, std::move(ticker));
  // The magnifier exists from the start and is only hidden; showing it does not create it.
  ASSERT_NE(manager.magnifier(), nullptr);
  EXPECT_EQ(manager.magnifier()->objectName(), "document_magnifier");
  EXPECT_TRUE(manager.magnifier()->isHidden());
  controller.showMagnifier();
  // One jump over the whole 180 ms and a single frame must reach the end of the animation, since
  // the value follows the clock and not the number of frames.
  clock.advance(180);
  frames->fire();
  const auto full = IOSRoundedRectangleMagnifyingGlass::geometryAt(manager.magnifier()->value());
  EXPECT_EQ(full.size, QSizeF(133, 96));
  EXPECT_EQ(full.cornerRadius, 50);
  // The widget's lens must agree with the geometry computed from its animation value.
  EXPECT_EQ(manager.magnifier()->lensRect().size(), QSizeF(133, 96));
  EXPECT_FALSE(manager.magnifier()->isHidden());
  controller.hideMagnifier();
  clock.advance(150);
  frames->fire();
  EXPECT_TRUE(manager.magnifier()->isHidden());
}

TEST(IosControlsTest, TheOutermostScopeHoldsAndNoneFails) {
  BravaEditorIosControlsController outer, inner;
  BravaEditorIosControlsScope a(&outer);
  auto* b = new BravaEditorIosControlsScope(&inner, &a);
  auto* leaf = new QWidget(b);
  // The search goes past the nearer scope `b` up to `a`, so the outer controller wins over the
  // inner one.
  EXPECT_EQ(&BravaEditorIosControlsScope::rootOf(leaf), &outer);
  QWidget lone;
  // Without a scope above the widget this variant returns null, while rootOf() below throws.
  EXPECT_EQ(BravaEditorIosControlsScope::maybeRootOf(&lone), nullptr);
  try {
    BravaEditorIosControlsScope::rootOf(&lone);
    // Reached only if rootOf() returned, which would otherwise let the test pass without checking
    // the message.
    ADD_FAILURE() << "no scope did not fail";
  } catch (const EditorException& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()),
              "Tried to depend upon the root BravaEditorIosControlsScope but no such ancestor widget exists.");
  }
  // Toggling twice comes back and tells twice; a repeat tells nobody.
  int told = 0;
  outer.shouldShowToolbar.addListener([&] { ++told; });
  outer.toggleToolbar();
  outer.toggleToolbar();
  outer.hideToolbar();
  EXPECT_FALSE(outer.shouldShowToolbar.value());
  // The toggles go from false to true and back, which is two notifications. The hide that follows
  // finds the value already false and adds none.
  EXPECT_EQ(told, 2);
}

// The editor view itself in the iOS mode.
struct IosEditor {
  // The input source defaults to the plain keyboard; tests that need imeInteractor() pass `ime`.
  explicit IosEditor(std::vector<NodePtr> nodes, TextInputSource source = TextInputSource::keyboard)
      : document(std::make_shared<MutableDocument>(std::move(nodes))),
        composer(std::make_shared<MutableDocumentComposer>()),
        editor(std::make_unique<Editor>(std::vector<EditContext::Entry>{{"document", document}, {"composer", composer}},
                                        defaultRequestHandlers(), defaultEditorReactions())) {
    Logger::root().setLevel(Level::WARNING);
    BravaEditorSettings s;
    s.editor = editor.get();
    s.scrollController = &scrollController;
    s.documentLayoutKey = std::make_shared<DocumentLayoutKey>();
    s.stylesheet = defaultStylesheet();
    s.selectionStyles = SelectionStyles{QColor(0, 0, 255, 77)};
    s.componentBuilders = defaultComponentBuilders();
    s.gestureMode = DocumentGestureMode::iOS;
    s.gestureClock = &clock;
    s.inputSource = source;
    view = std::make_unique<BravaEditor>(std::move(s));
    view->resize(700, 400);
    view->show();
    QApplication::setActiveWindow(view.get());
    // Focus comes from the window system and layout from a later pass, so both are awaited before
    // a test sends input or reads rectangles.
    EXPECT_TRUE(tellwick::testing::waitUntil([&] { return view->hasFocus() && view->layout().hasLayout(); }));
  }
  // Dereferences the view's controller without a check, so it may be called only while the view is
  // in iOS mode.
  BravaEditorIosControlsController& controls() const { return *view->iosControlsController(); }
  QWidget* viewport() const { return view->view().viewport(); }
  void select(const DocumentSelection& selection) {
    editor->execute(EditRequests{
        std::make_shared<ChangeSelectionRequest>(selection, SelectionChangeType::expandSelection, QStringLiteral("userInteraction"))});
    // Lets updates queued by the new selection run before the test reads the view.
    QCoreApplication::processEvents();
  }
  // Only the corner is converted and the size is kept. A position without a rectangle gives an
  // empty one, so a caller that depends on the result checks its height first.
  QRectF caretInViewport(const DocumentPosition& position) const {
    const auto rect = view->layout().getRectForPosition(position);
    if (!rect) return {};
    return QRectF(view->view().viewportPointFromDocument(rect->topLeft()), rect->size());
  }
  QImage grab() const {
    // Handles waiting repaints and layout work first, so the image shows the current state.
    QCoreApplication::processEvents();
    return viewport()->grab().toImage();
  }
  ManualGestureClock clock;
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  std::unique_ptr<Editor> editor;
  ScrollController scrollController;
  // Declared last so that it goes first: it holds pointers to the clock, the editor and the scroll
  // controller above.
  std::unique_ptr<BravaEditor> view;
};

TEST(IosFloatingCursorTest, ARedLineAtTheCaretThatMovesItAndIsGoneAfterTheStop) {
  IosEditor e({ParagraphNode::make("a", SpannedText("alpha beta gamma delta"))});
  e.select(DocumentSelection::collapsed(iosText("a", 6)));
  e.controls().showToolbar();
  e.controls().showMagnifier();
  const QImage before = e.grab();
  const QRectF caret = e.caretInViewport(iosText("a", 6));
  ASSERT_GT(caret.height(), 0);
  FloatingCursorController& cursor = e.controls().floatingCursorController;
  // Starting the cursor must put away both the toolbar and the magnifier shown above.
  cursor.onStart();
  EXPECT_TRUE(cursor.gestureActive.value());
  EXPECT_FALSE(e.controls().shouldShowToolbar.value());
  EXPECT_FALSE(e.controls().shouldShowMagnifier.value());
  ASSERT_TRUE(cursor.rectInViewport.value());
  // The cursor is 2 px wide and centred on the caret, so its left edge is 1 px before the caret's
  // centre.
  EXPECT_NEAR(cursor.rectInViewport.value()->left(), caret.center().x() - 1, 1e-6);
  EXPECT_NEAR(cursor.rectInViewport.value()->height(), caret.height(), 1e-6);
  EXPECT_EQ(cursor.rectInViewport.value()->width(), 2);
  EXPECT_TRUE(cursor.closeToText.value());
  // The pixels: red at 0.75 over what was there, 2 px wide, a line high.
  const QImage after = e.grab();
  const double dpr = after.devicePixelRatio();
  // The grabbed image is in device pixels, so logical coordinates are scaled by the device pixel
  // ratio.
  auto pixel = [&](const QImage& image, double x, double y) { return image.pixelColor(QPoint(int(x * dpr), int(y * dpr))); };
  const double left = caret.center().x() - 1;
  auto blended = [&](const QColor& under) {
    // Ordinary alpha blending, with three quarters cursor colour and one quarter background. Over
    // white, red is 244 * 0.75 + 255 * 0.25 = 246.75, rounded to 247; green becomes 114 and blue
    // 104.
    return QColor(qRound(244 * 0.75 + under.red() * 0.25), qRound(67 * 0.75 + under.green() * 0.25), qRound(54 * 0.75 + under.blue() * 0.25));
  };
  for (double y : {caret.top() + 1, caret.center().y(), caret.bottom() - 1}) {
    // The middles of the two columns the cursor covers, so that neither sample falls on an edge.
    for (double x : {left + 0.5, left + 1.5}) {
      SCOPED_TRACE(QStringLiteral("%1, %2").arg(x).arg(y).toStdString());
      const QColor got = pixel(after, x, y);
      const QColor want = blended(pixel(before, x, y));
      EXPECT_NEAR(got.red(), want.red(), 3);
      EXPECT_NEAR(got.green(), want.green(), 3);
      EXPECT_NEAR(got.blue(), want.blue(), 3);
    }
  }
  // 3.5 px from the left edge is 1.5 px beyond the cursor's right side, where nothing may have
  // changed.
  EXPECT_EQ(pixel(after, left + 3.5, caret.center().y()), pixel(before, left + 3.5, caret.center().y()));
  // Far above the viewport: held at its top.
  cursor.onMove(QPointF(0, -5000));
  EXPECT_NEAR(cursor.rectInViewport.value()->center().y(), 0, 1e-6);
  // Right by a word: the caret follows.
  cursor.onMove(QPointF(caret.height() * 3, 0));
  ASSERT_TRUE(e.composer->selection());
  EXPECT_TRUE(e.composer->selection()->isCollapsed());
  EXPECT_GT(e.composer->selection()->extent().nodePositionAs<TextNodePosition>()->offset(), 6);
  cursor.onStop();
  EXPECT_FALSE(cursor.rectInViewport.value());
  EXPECT_FALSE(cursor.rectInDocument.value());
  const QImage stopped = e.grab();
  // With the cursor gone and the caret moved on, the old place must show its former colour again.
  EXPECT_EQ(pixel(stopped, left + 0.5, caret.center().y()).red(), pixel(before, left + 0.5, caret.center().y()).red());
}

TEST(IosFloatingCursorTest, ATwoFingerDragMovesTheFloatingCursorAndThenTheCaret) {
  IosEditor e({ParagraphNode::make("a", SpannedText("alpha beta gamma delta"))});
  e.select(DocumentSelection::collapsed(iosText("a", 2)));
  static QPointingDevice* device = QTest::createTouchDevice();
  FloatingCursorController& cursor = e.controls().floatingCursorController;
  std::vector<double> seen;
  cursor.rectInViewport.addListener([&] {
    // The notifier also fires when the cursor disappears, and then there is no rectangle to read.
    if (cursor.rectInViewport.value()) seen.push_back(cursor.rectInViewport.value()->left());
  });
  QWidget* vp = e.viewport();
  const QPoint a(200, 200), b(260, 200);
  // Each statement is one touch event: the temporary sequence sends its points when it is
  // destroyed at the end of the line.
  QTest::touchEvent(vp, device).press(1, a, vp);
  QTest::touchEvent(vp, device).move(1, a, vp).press(2, b, vp);
  EXPECT_TRUE(cursor.gestureActive.value());
  EXPECT_TRUE(e.view->iosTouchInteractor()->isFloatingCursorDragActive());
  for (int i = 1; i <= 6; ++i) QTest::touchEvent(vp, device).move(1, a + QPoint(20 * i, 0), vp).move(2, b + QPoint(20 * i, 0), vp);
  QTest::touchEvent(vp, device).release(1, a + QPoint(120, 0), vp).release(2, b + QPoint(120, 0), vp);
  EXPECT_FALSE(cursor.gestureActive.value());
  ASSERT_GE(seen.size(), 2u);
  // Both fingers moved by 6 * 20 = 120 px, so their midpoint and with it the cursor did too.
  EXPECT_NEAR(seen.back() - seen.front(), 120, 1e-6);
  ASSERT_TRUE(e.composer->selection());
  EXPECT_GT(e.composer->selection()->extent().nodePositionAs<TextNodePosition>()->offset(), 2);
  EXPECT_TRUE(e.composer->selection()->isCollapsed());
}

TEST(IosFloatingCursorTest, TheInputClientForwardsThePlatformsReports) {
  IosEditor e({ParagraphNode::make("a", SpannedText("alpha beta gamma delta"))}, TextInputSource::ime);
  e.select(DocumentSelection::collapsed(iosText("a", 2)));
  ASSERT_NE(e.view->imeInteractor(), nullptr);
  DocumentImeInputClient& client = e.view->imeInteractor()->client();
  // The client must hold the same controller as the view's controls, or the platform's reports
  // would move a cursor nobody shows.
  ASSERT_EQ(client.floatingCursorController(), &e.controls().floatingCursorController);
  client.updateFloatingCursor({FloatingCursorDragState::start, {}});
  EXPECT_TRUE(client.isFloatingCursorActive());
  EXPECT_TRUE(e.controls().floatingCursorController.gestureActive.value());
  client.updateFloatingCursor({FloatingCursorDragState::update, QPointF(90, 0)});
  EXPECT_GT(e.composer->selection()->extent().nodePositionAs<TextNodePosition>()->offset(), 2);
  client.updateFloatingCursor({FloatingCursorDragState::end, {}});
  EXPECT_FALSE(client.isFloatingCursorActive());
  EXPECT_FALSE(e.controls().floatingCursorController.gestureActive.value());
  // Without iOS controls the reports go nowhere.
  DocumentImeInputClient* none = nullptr;
  BravaEditorSettings mouse = e.view->settings();
  mouse.gestureMode = DocumentGestureMode::mouse;
  e.view->setSettings(mouse);
  ASSERT_NE(e.view->imeInteractor(), nullptr);
  // The client is fetched again, because the reference taken before setSettings() belongs to the
  // iOS setup.
  none = &e.view->imeInteractor()->client();
  EXPECT_EQ(none->floatingCursorController(), nullptr);
  none->updateFloatingCursor({FloatingCursorDragState::start, {}});
  EXPECT_FALSE(none->isFloatingCursorActive());
}

TEST(IosControlsTest, TheBubbleOverASelectionCopiesAndHidesItself) {
  IosEditor e({ParagraphNode::make("a", SpannedText("alpha beta gamma delta"))});
  e.select(DocumentSelection(iosText("a", 6), iosText("a", 10)));
  ASSERT_NE(e.view->iosToolbarOverlay(), nullptr);
  e.controls().showToolbar();
  QCoreApplication::processEvents();
  // A plain processEvents() does not carry out deferred deletions, so they are delivered by hand.
  // Otherwise findChild() could return an old bubble of the same name that is only waiting to be
  // deleted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* bubble = e.view->window()->findChild<IOSTextEditingFloatingToolbar*>("document_mobile_toolbar");
  ASSERT_NE(bubble, nullptr);
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return bubble->isVisible(); }));
  EXPECT_EQ(bubble->labels(), (QStringList{"Cut", "Copy", "Paste"}));
  // Its anchor covers the selection's whole rectangle.
  ASSERT_TRUE(e.controls().toolbarFocalPoint.hasLeader());
  const QRectF words = *e.view->layout().getRectForSelection(iosText("a", 6), iosText("a", 10));
  EXPECT_NEAR(e.controls().toolbarFocalPoint.leader()->width(), words.width(), 0.5);
  // The selection's line is at the top: no room above, so 20 px below it.
  const QRectF anchor = *e.controls().toolbarFocalPoint.leader();
  EXPECT_FALSE(bubble->isAbove());
  EXPECT_NEAR(bubble->pos().y() + bubble->bubbleRect().top(), anchor.bottom() + 20, 1);
  // A known text in the clipboard first, so that "beta" afterwards can only come from the click.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  QTest::mouseClick(bubble->buttons()[1], Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "beta");
  EXPECT_FALSE(e.controls().shouldShowToolbar.value());
  // A caret's bubble has no Cut, and its Copy leaves the clipboard alone.
  e.select(DocumentSelection::collapsed(iosText("a", 3)));
  e.controls().showToolbar();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* caretBubble = e.view->window()->findChild<IOSTextEditingFloatingToolbar*>("document_mobile_toolbar");
  ASSERT_NE(caretBubble, nullptr);
  EXPECT_EQ(caretBubble->labels(), (QStringList{"Copy", "Paste"}));
  // Without Cut, Copy moves to index 0. With nothing selected it must not overwrite the "beta"
  // copied earlier.
  QTest::mouseClick(caretBubble->buttons()[0], Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "beta");
}

// Fingers on the viewport as a touchscreen reports them: each event carries
// the fingers still down where they are.
struct Fingers {
  enum Kind { press, move, release };
  struct Change {
    Kind kind;
    int id;
    QPoint at;
  };
  // How an event carries the fingers that did not change: moved where they
  // are (as the synthesised events did), stationary, or not at all.
  enum class Others { moved, stationary, leftOut };
  explicit Fingers(QWidget* target, Others others = Others::moved) : target(target), others(others) {}
  // Sends one event for all the changes given, so fingers that change together belong in one call
  // and separate calls are separate events. `held` remembers who is down and where, and is what
  // later events use for the fingers not mentioned.
  void send(const std::vector<Change>& changes) {
    static QPointingDevice* device = QTest::createTouchDevice();
    if (others != Others::moved) {
      sendAsADevice(device, changes);
      return;
    }
    QTest::QTouchEventWidgetSequence sequence = QTest::touchEvent(target, device);
    for (const auto& [id, at] : held) {
      // Fingers with a change of their own are skipped, so that no finger appears twice in an
      // event. The copy `id = id` is there because a structured binding cannot be captured
      // directly before C++20.
      if (std::none_of(changes.begin(), changes.end(), [id = id](const Change& c) { return c.id == id; })) sequence.move(id, at, target);
    }
    for (const Change& c : changes) {
      if (c.kind == press) sequence.press(c.id, c.at, target);
      if (c.kind == move) sequence.move(c.id, c.at, target);
      if (c.kind == release) sequence.release(c.id, c.at, target);
      if (c.kind == release) {
        held.erase(c.id);
      } else {
        held[c.id] = c.at;
      }
    }
  }
  // Through the window system, as a touchscreen's driver delivers it.
  void sendAsADevice(QPointingDevice* device, const std::vector<Change>& changes) {
    QList<QEventPoint> points;
    auto changed = [&](int id) { return std::any_of(changes.begin(), changes.end(), [id](const Change& c) { return c.id == id; }); };
    for (const auto& [id, at] : held) {
      // With `leftOut` nothing is added here, so the event holds only the changed fingers,
      // although `held` still knows the others.
      if (!changed(id) && others == Others::stationary) {
        points << QEventPoint(id, QEventPoint::State::Stationary, QPointF(), QPointF(target->mapToGlobal(at)));
      }
    }
    for (const Change& c : changes) {
      const QEventPoint::State state = c.kind == press   ? QEventPoint::State::Pressed
                                       : c.kind == move  ? QEventPoint::State::Updated
                                                         : QEventPoint::State::Released;
      // Only the global position is filled in; the local one is left empty, as the event goes to
      // the window and not to the widget.
      points << QEventPoint(c.id, state, QPointF(), QPointF(target->mapToGlobal(c.at)));
      if (c.kind == release) {
        held.erase(c.id);
      } else {
        held[c.id] = c.at;
      }
    }
    // Hands the event to the native window; the processEvents() after it makes sure it has been
    // delivered before the test goes on.
    qt_handleTouchEventv2(target->window()->windowHandle(), device, points);
    QCoreApplication::processEvents();
  }
  void cancel() {
    static QPointingDevice* device = QTest::createTouchDevice();
    QList<QEventPoint> points;
    for (const auto& [id, at] : held) points << QEventPoint(id, QEventPoint::State::Stationary, at, target->mapToGlobal(at));
    QTouchEvent event(QEvent::TouchCancel, device, Qt::NoModifier, points);
    QCoreApplication::sendEvent(target, &event);
    // After a cancel no finger counts as down, so the next press starts a fresh sequence.
    held.clear();
  }
  QWidget* target;
  Others others;
  std::map<int, QPoint> held;
};

// A touchscreen reports the finger that moved: the other one held still
// comes as stationary or not at all. The floating cursor starts all the same
// and takes the caret along.
TEST(IosFloatingCursorTest, TheFloatingCursorStartsFromFingersThatMoveOneAnEvent) {
  using F = Fingers;
  const QPoint a(200, 100), b(260, 100);
  for (const F::Others others : {F::Others::moved, F::Others::stationary, F::Others::leftOut}) {
    SCOPED_TRACE(static_cast<int>(others));
    IosEditor e({ParagraphNode::make("p", SpannedText("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda"))});
    e.select(DocumentSelection::collapsed(iosText("p", 2)));
    FloatingCursorController& cursor = e.controls().floatingCursorController;
    F f(e.viewport(), others);
    f.send({{F::press, 1, a}});
    e.clock.advance(40);
    f.send({{F::press, 2, b}});
    EXPECT_TRUE(cursor.gestureActive.value());
    for (int i = 1; i <= 6; ++i) {
      e.clock.advance(16);
      // Only one finger moves in each event, so the midpoint advances 10 px at a time and reaches
      // 120 px after the six rounds.
      f.send({{F::move, 1, a + QPoint(20 * i, 0)}});
      e.clock.advance(16);
      f.send({{F::move, 2, b + QPoint(20 * i, 0)}});
    }
    EXPECT_TRUE(cursor.gestureActive.value());
    f.send({{F::release, 1, a + QPoint(120, 0)}});
    f.send({{F::release, 2, b + QPoint(120, 0)}});
    // Well past the 500 ms of a long press, so a hold left running by either finger would show up
    // in the checks below.
    e.clock.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(cursor.gestureActive.value());
    ASSERT_TRUE(e.composer->selection());
    EXPECT_TRUE(e.composer->selection()->isCollapsed());
    // Moved right by the fingers' 120 px, not where either finger pressed.
    EXPECT_GT(e.composer->selection()->extent().nodePositionAs<TextNodePosition>()->offset(), 10);
    EXPECT_FALSE(e.view->iosTouchInteractor()->hasLongPressStrategy());
  }
}

TEST(IosFloatingCursorTest, HoweverTheTwoFingersLiftTheCaretEndsUnderTheCursorsLastPlace) {
  using F = Fingers;
  const QPoint a(200, 100), b(260, 100);
  // Where the fingers stand after the six steps; the lifts below are given relative to these
  // points.
  const QPoint a1 = a + QPoint(120, 0), b1 = b + QPoint(120, 0);
  struct Case {
    const char* name;
    std::vector<std::vector<F::Change>> lift;  // events after six 20 px steps right
    double finalOffset;                        // of the fingers' midpoint, to the right
    bool cancel = false;
  };
  // The final offset is the mean of both fingers at the first lift. With the first at 160 and the
  // second at 120 it is 140. What the remaining finger does afterwards, such as moving up 90 px or
  // being joined by a third, no longer counts, so those cases stay at 120.
  const std::vector<Case> cases{
      {"both at once", {{{F::release, 1, a1}, {F::release, 2, b1}}}, 120},
      {"both at once, 30 px further", {{{F::release, 1, a1 + QPoint(30, 0)}, {F::release, 2, b1 + QPoint(30, 0)}}}, 150},
      {"the first, then the second", {{{F::release, 1, a1}}, {{F::release, 2, b1}}}, 120},
      {"the second, then the first", {{{F::release, 2, b1}}, {{F::release, 1, a1}}}, 120},
      {"the first 40 px further, then the second", {{{F::release, 1, a1 + QPoint(40, 0)}}, {{F::release, 2, b1}}}, 140},
      {"the first; the second moves up, then lifts",
       {{{F::release, 1, a1}}, {{F::move, 2, b1 - QPoint(0, 90)}}, {{F::release, 2, b1 - QPoint(0, 90)}}}, 120},
      {"the second; the first moves up, then lifts",
       {{{F::release, 2, b1}}, {{F::move, 1, a1 - QPoint(0, 90)}}, {{F::release, 1, a1 - QPoint(0, 90)}}}, 120},
      {"the first as a third lands, then the rest",
       {{{F::release, 1, a1}, {F::press, 3, b1 + QPoint(60, 0)}}, {{F::move, 3, b1 + QPoint(60, -90)}}, {{F::release, 2, b1}}, {{F::release, 3, b1}}},
       120},
      {"the touch is cancelled", {}, 120, true},
  };
  std::vector<NodePtr> nodes;
  for (int i = 0; i < 30; ++i) {
    nodes.push_back(ParagraphNode::make(QStringLiteral("p%1").arg(i), SpannedText("alpha beta gamma delta epsilon zeta eta theta iota kappa")));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IosEditor e(nodes);
    e.select(DocumentSelection::collapsed(iosText("p1", 2)));
    // A small scroll offset makes viewport and document coordinates differ, so mixing them up
    // would give a wrong caret below.
    e.view->view().scrollPosition()->jumpTo(10);
    QCoreApplication::processEvents();
    FloatingCursorController& cursor = e.controls().floatingCursorController;
    // The cursor's left edge at the start, 1 px before the caret's centre. The expected end is
    // measured from here.
    const QPointF startFocal = e.caretInViewport(iosText("p1", 2)).center() - QPointF(1, 0);
    F f(e.viewport());
    f.send({{F::press, 1, a}});
    f.send({{F::press, 2, b}});
    ASSERT_TRUE(cursor.gestureActive.value());
    for (int i = 1; i <= 6; ++i) {
      f.send({{F::move, 1, a + QPoint(20 * i, 0)}});
      f.send({{F::move, 2, b + QPoint(20 * i, 0)}});
    }
    ASSERT_TRUE(e.composer->selection());
    EXPECT_GT(e.composer->selection()->extent().nodePositionAs<TextNodePosition>()->offset(), 2);
    // Read after the drag and before the lifts, so that the later comparison shows only scrolling
    // caused by fingers still down.
    const double scroll = e.view->view().scrollPosition()->pixels();
    if (c.cancel) f.cancel();
    for (const auto& event : c.lift) {
      f.send(event);
      // Must hold after the very first lift event, even with another finger still on the screen.
      EXPECT_FALSE(cursor.gestureActive.value()) << "the drag went on after its first finger lifted";
    }
    e.clock.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(cursor.gestureActive.value());
    EXPECT_FALSE(cursor.rectInViewport.value());
    EXPECT_FALSE(e.view->iosTouchInteractor()->isFloatingCursorDragActive());
    // The caret stands at the text under the cursor's last place; the fingers
    // that stayed down scrolled nothing and pressed nothing.
    const std::optional<DocumentPosition> under = e.view->layout().getDocumentPositionNearestToOffset(
        e.view->view().documentPointFromViewport(startFocal + QPointF(c.finalOffset, 0)));
    ASSERT_TRUE(under);
    ASSERT_TRUE(e.composer->selection());
    EXPECT_EQ(*e.composer->selection(), DocumentSelection::collapsed(*under));
    EXPECT_EQ(e.view->view().scrollPosition()->pixels(), scroll);
    EXPECT_FALSE(e.controls().shouldShowMagnifier.value());
    // The next touch is a plain tap again.
    const QPointF word = e.caretInViewport(iosText("p2", 8)).center();
    f.send({{F::press, 4, word.toPoint()}});
    e.clock.advance(20);
    f.send({{F::release, 4, word.toPoint()}});
    ASSERT_TRUE(e.composer->selection());
    // Only the paragraph is compared, since a tap moves the caret to a word edge and not to the
    // exact offset.
    EXPECT_EQ(e.composer->selection()->extent().nodeId(), "p2");
  }
}

TEST(IosFloatingCursorTest, WithTheInputMethodTheTwoFingerDragReportsThroughTheInputClient) {
  IosEditor e({ParagraphNode::make("a", SpannedText("alpha beta gamma delta epsilon zeta eta theta"))}, TextInputSource::ime);
  e.select(DocumentSelection::collapsed(iosText("a", 2)));
  DocumentImeInputClient& client = e.view->imeInteractor()->client();
  Fingers f(e.viewport());
  const QPoint a(200, 30), b(260, 30);
  f.send({{Fingers::press, 1, a}});
  f.send({{Fingers::press, 2, b}});
  EXPECT_TRUE(client.isFloatingCursorActive());
  // Both fingers move in the same event here, 4 * 30 = 120 px in all.
  for (int i = 1; i <= 4; ++i) f.send({{Fingers::move, 1, a + QPoint(30 * i, 0)}, {Fingers::move, 2, b + QPoint(30 * i, 0)}});
  ASSERT_TRUE(e.composer->selection());
  const DocumentSelection underCursor = *e.composer->selection();
  EXPECT_GT(underCursor.extent().nodePositionAs<TextNodePosition>()->offset(), 2);
  // The input method's own selection report would fight the cursor: it is held back.
  QInputMethodEvent selectOnly(QString(), {QInputMethodEvent::Attribute(QInputMethodEvent::Selection, 0, 0)});
  QCoreApplication::sendEvent(e.view.get(), &selectOnly);
  EXPECT_EQ(*e.composer->selection(), underCursor);
  f.send({{Fingers::release, 1, a + QPoint(120, 0)}, {Fingers::release, 2, b + QPoint(120, 0)}});
  EXPECT_FALSE(client.isFloatingCursorActive());
  EXPECT_FALSE(e.controls().floatingCursorController.gestureActive.value());
  // The lift keeps the caret where the drag left it; the report held back is not applied
  // afterwards.
  EXPECT_EQ(*e.composer->selection(), underCursor);
}

}  // namespace
}  // namespace tellwick::editor
