/*
 * Drives an editor view by synthetic touch and checks the resulting selection, handles, toolbar,
 * magnifier, haptics and scrolling. The gesture tests use an editor whose pointer events go
 * straight into the gesture arena, past Qt's event delivery, stamped from a manual clock that the
 * test advances. The long-press strategy tests leave gestures out: they call the strategy directly
 * with points of a laid-out document and record each selection it reports. Points are computed
 * from the layout, so both set-ups wait for it before a test begins.
 */
#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/infrastructure/platforms/android/android_controls_overlay.h"
#include "brava_editor/infrastructure/platforms/android/android_long_press_selection.h"
#include "brava_editor/infrastructure/platforms/android/android_touch_interactor.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/brava_editor.h"
#include "brava_editor/views/document_mouse_interactor.h"
#include "brava_editor/views/document_host_window.h"
#include "../../touch_fakes.h"
#include "platform/log/logger.h"
#include "support/test_support.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

DocumentPosition textAt(const QString& id, int offset) { return DocumentPosition::text(id, offset); }

// An editor view in the android mode, touched through its arena on a manual clock.
struct TouchEditor {
  // The document and composer are shared between this struct and the editor, so a test can read
  // the selection from the composer after a gesture has changed it through the editor.
  explicit TouchEditor(std::vector<NodePtr> nodes, std::vector<ContentTapDelegateFactory> factories = {}, QSize size = {700, 400})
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
    s.contentTapDelegateFactories = std::move(factories);
    s.gestureMode = DocumentGestureMode::android;
    s.gestureClock = &clock;
    s.haptics = &haptics;
    view = std::make_unique<BravaEditor>(std::move(s));
    view->resize(size);
    view->show();
    QApplication::setActiveWindow(view.get());
    // Fatal gtest assertions can't be used in a constructor, so a timeout is recorded as a failure
    // and construction goes on. Without a layout, at() would have no rectangles to give points
    // from.
    EXPECT_TRUE(tellwick::testing::waitUntil([&] { return view->hasFocus() && view->layout().hasLayout(); }));
    // The mouse recognizer is given the same clock separately, so one advance() moves time for
    // touch and mouse alike.
    view->mouseInteractor().recognizer().setClock(&clock);
  }
  BravaEditorAndroidControlsController& controls() const { return *view->androidControlsController(); }
  QWidget* viewport() const { return view->view().viewport(); }
  // The centre of the position's rectangle in viewport coordinates, which is what pointer() takes.
  // It depends on the scroll offset, so a point must be taken again after scrolling. A position
  // without a rectangle falls back to the document's origin.
  QPointF at(const QString& id, int offset) const {
    const auto rect = view->layout().getRectForPosition(textAt(id, offset));
    return view->view().viewportPointFromDocument(rect ? rect->center() : QPointF());
  }
  // Each event carries the same pointer id, so that down, moves and up belong to one finger. The
  // time is read from the clock at the call, so advance the clock between events for them to be
  // apart in time.
  void pointer(PointerEventKind kind, QPointF local) {
    view->androidTouchInteractor()->arena().handlePointer(
        {7, kind, PointerDeviceKind::touch, local, QPointF(viewport()->mapToGlobal(local)), clock.nowMs()});
  }
  TouchFingerScript finger() { return {[this](PointerEventKind kind, QPointF local) { pointer(kind, local); }, clock}; }
  void tap(QPointF local, int taps = 1) { finger().tap(local, taps); }
  // Down at `from`, held `holdMs`, moved to `to` in steps, and up.
  void drag(QPointF from, QPointF to, int holdMs = 0, int steps = 8) { finger().drag(from, to, holdMs, steps); }
  const std::optional<DocumentSelection>& selection() const { return composer->selection(); }

  // The view is given raw pointers to the clock, haptics, editor and scroll controller. Members
  // are destroyed in reverse order, so the view has to stay last to go before them. The editor
  // likewise follows the document and composer it is built from.
  ManualGestureClock clock;
  CountingHaptics haptics;
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  std::unique_ptr<Editor> editor;
  ScrollController scrollController;
  std::unique_ptr<BravaEditor> view;
};

std::vector<NodePtr> twoParagraphs() {
  return {ParagraphNode::make("a", SpannedText("alpha beta gamma delta")), ParagraphNode::make("b", SpannedText("second paragraph here"))};
}

// The ids run from p0 to p79, enough lines to overflow the 400 px view so that there is something
// to scroll.
std::vector<NodePtr> longDocument() {
  std::vector<NodePtr> nodes;
  for (int i = 0; i < 80; ++i) nodes.push_back(ParagraphNode::make(QStringLiteral("p%1").arg(i), SpannedText("line of text to scroll by")));
  return nodes;
}

TEST(AndroidTouchEditingTest, ATapPlacesTheCaretWithItsHandleAndAHoldSelectsTheWord) {
  TouchEditor t(twoParagraphs());
  t.tap(t.at("a", 8));
  ASSERT_TRUE(t.selection());
  // The caret lands at the tapped offset inside "beta" and isn't moved to an edge of the word.
  EXPECT_EQ(t.selection()->extent(), textAt("a", 8));
  EXPECT_TRUE(t.controls().shouldShowCollapsedHandle.value());
  EXPECT_TRUE(t.controls().shouldCaretBlink.value());
  EXPECT_FALSE(t.controls().shouldShowToolbar.value());
  EXPECT_TRUE(t.controls().isCountingDown());
  EXPECT_EQ(t.haptics.impacts, 0);
  // Held 500 ms on "gamma": exactly it, and the toolbar at once.
  t.pointer(PointerEventKind::down, t.at("a", 13));
  // One millisecond short of the 500 ms hold, which pins the threshold from both sides together
  // with the next advance.
  t.clock.advance(499);
  EXPECT_FALSE(t.view->androidTouchInteractor()->isLongPressing());
  t.clock.advance(1);
  // In "alpha beta gamma delta", "gamma" runs from 11 to 16. The selection is made while the
  // finger is still down; the expanded handles wait for it to lift.
  EXPECT_EQ(t.selection(), DocumentSelection(textAt("a", 11), textAt("a", 16)));
  EXPECT_TRUE(t.controls().shouldShowToolbar.value());
  EXPECT_FALSE(t.controls().shouldShowExpandedHandles.value());
  t.pointer(PointerEventKind::up, t.at("a", 13));
  EXPECT_TRUE(t.controls().shouldShowExpandedHandles.value());
  EXPECT_TRUE(t.controls().shouldShowToolbar.value());
  EXPECT_FALSE(t.view->androidTouchInteractor()->isLongPressing());
}

TEST(AndroidTouchEditingTest, DoubleTapSelectsTheWordAndTripleTapTheParagraph) {
  TouchEditor t(twoParagraphs());
  t.tap(t.at("a", 7), 2);
  EXPECT_EQ(t.selection(), DocumentSelection(textAt("a", 6), textAt("a", 10)));
  EXPECT_TRUE(t.controls().shouldShowExpandedHandles.value());
  EXPECT_TRUE(t.controls().shouldShowToolbar.value());
  // Enough time for the next taps to count as a new series and not as a continuation of the double
  // tap.
  t.clock.advance(1000);
  t.tap(t.at("b", 3), 3);
  // "second paragraph here" is 21 characters long, so this is the whole paragraph.
  EXPECT_EQ(t.selection(), DocumentSelection(textAt("b", 0), textAt("b", 21)));
}

TEST(AndroidTouchEditingTest, APanNearTheCaretMovesItWithAnImpactPerPositionAndOneFartherAwayScrolls) {
  TouchEditor t(longDocument());
  t.tap(t.at("p2", 4));
  ASSERT_EQ(t.selection()->extent(), textAt("p2", 4));
  t.clock.advance(1000);
  const auto caret = t.view->layout().getRectForPosition(textAt("p2", 4));
  ASSERT_TRUE(caret);
  // Distances are measured from the caret's left edge at half its height, so the finger's offset
  // is purely horizontal.
  const QPointF caretLeft = t.view->view().viewportPointFromDocument(QPointF(caret->left(), caret->center().y()));
  // 20 px left of the caret: a caret drag to offset 12.
  const double before = t.view->view().scrollPosition()->pixels();
  bool magnifier = false;
  t.pointer(PointerEventKind::down, caretLeft - QPointF(20, 0));
  t.clock.advance(16);
  const QPointF target = t.at("p2", 12);
  for (int i = 1; i <= 6; ++i) {
    t.clock.advance(16);
    // The finger keeps its 20 px offset from the path of the caret. Step 3 of 6 is halfway to the
    // target, and step 6 is the point where the finger lifts.
    t.pointer(PointerEventKind::move, caretLeft - QPointF(20, 0) + (target - caretLeft) * i / 6);
    // The magnifier is gone once the finger lifts, so whether it was shown has to be gathered
    // during the moves.
    magnifier = magnifier || (t.controls().shouldShowMagnifier.value() && t.controls().magnifierFocalPoint.hasLeader());
  }
  t.pointer(PointerEventKind::up, target - QPointF(20, 0));
  const int offset = t.selection()->extent().nodePositionAs<TextNodePosition>()->offset();
  EXPECT_GT(offset, 4);
  EXPECT_TRUE(magnifier);
  EXPECT_FALSE(t.controls().shouldShowMagnifier.value());
  EXPECT_TRUE(t.controls().shouldCaretBlink.value());
  EXPECT_DOUBLE_EQ(t.view->view().scrollPosition()->pixels(), before);
  // One impact per caret position the drag went through.
  EXPECT_GE(t.haptics.impacts, 1);
  // A drag from 4 to 12 passes 8 positions at most. Fewer impacts are allowed, since one move can
  // skip over several positions.
  EXPECT_LE(t.haptics.impacts, offset - 4);
  const int impacts = t.haptics.impacts;
  // 30 px away, upwards: the document scrolls and the caret stays.
  t.clock.advance(1000);
  // The drag moved the caret, so its rectangle is read again. 31 px from it the pan scrolls, where
  // 20 px took hold of the caret.
  const auto moved = t.view->layout().getRectForPosition(t.selection()->extent());
  const QPointF far = t.view->view().viewportPointFromDocument(QPointF(moved->left() - 31, moved->center().y()));
  const DocumentSelection kept = *t.selection();
  t.drag(far, far - QPointF(0, 150));
  // The finger travels 150 px, but only more than 50 px of scrolling is required, so the exact
  // distance isn't pinned.
  EXPECT_GT(t.view->view().scrollPosition()->pixels(), before + 50);
  EXPECT_EQ(t.selection(), kept);
  EXPECT_EQ(t.haptics.impacts, impacts);
}

TEST(AndroidTouchEditingTest, AContentTapDelegateThatHaltsLeavesEverythingAsItWas) {
  struct Halting final : ContentTapDelegate {
    TapHandlingInstruction onTap(const DocumentTapDetails&) override { return TapHandlingInstruction::halt; }
  };
  TouchEditor t(twoParagraphs(), {[](const BravaEditorContext&) -> ContentTapDelegatePtr { return std::make_shared<Halting>(); }});
  // The state before the tap is recorded and compared, so the test doesn't depend on what a new
  // editor starts with.
  const std::optional<DocumentSelection> before = t.selection();
  const bool focused = t.view->hasFocus();
  t.tap(t.at("a", 8));
  EXPECT_EQ(t.selection(), before);
  EXPECT_FALSE(t.controls().shouldShowCollapsedHandle.value());
  EXPECT_FALSE(t.controls().shouldShowToolbar.value());
  EXPECT_EQ(t.view->hasFocus(), focused);
}

TEST(AndroidTouchEditingTest, AMouseClickAndATouchTapEachPlaceTheCaretByTheirOwnInteractor) {
  TouchEditor t(twoParagraphs());
  const QPointF p = t.at("a", 3);
  QMouseEvent press(QEvent::MouseButtonPress, p, QPointF(t.viewport()->mapToGlobal(p)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(t.viewport(), &press);
  // Qt leaves the released button out of the buttons still held, hence NoButton as the second
  // value here.
  QMouseEvent release(QEvent::MouseButtonRelease, p, QPointF(t.viewport()->mapToGlobal(p)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(t.viewport(), &release);
  // Lets time pass on the shared clock so that the click is settled before the touch tap follows.
  t.clock.advance(500);
  EXPECT_EQ(t.selection()->extent(), textAt("a", 3));
  // The mouse shows no touch handle.
  EXPECT_FALSE(t.controls().shouldShowCollapsedHandle.value());
  t.tap(t.at("b", 5));
  EXPECT_EQ(t.selection()->extent(), textAt("b", 5));
  EXPECT_TRUE(t.controls().shouldShowCollapsedHandle.value());
}

TEST(AndroidTouchEditingTest, AKeyboardOverTheBottomScrollsTheCaretAboveItOnceForTheSameMetrics) {
  TouchEditor t(longDocument());
  QRectF keyboard;
  // The editor's interactor reads the input method; a second one over the same view reads the fake.
  const QPoint top = t.viewport()->mapToGlobal(QPoint(0, 0));
  const int h = t.viewport()->height();
  // A caret in the lower part of the viewport.
  int row = 0;
  // Finds the first row whose caret ends in the lowest 120 px of the viewport, well inside the 300
  // px the keyboard will cover. If there is none, row ends at 80 and the assertion stops the test.
  for (; row < 80; ++row) {
    const auto rect = t.view->layout().getRectForPosition(textAt(QStringLiteral("p%1").arg(row), 2));
    if (rect && t.view->view().viewportPointFromDocument(rect->bottomLeft()).y() > h - 120) break;
  }
  ASSERT_LT(row, 80);
  const QString id = QStringLiteral("p%1").arg(row);
  t.tap(t.at(id, 2));
  ValueNotifier<DragHandleAutoScroller*> scrollers(nullptr);
  AndroidTouchInteractorSettings s;
  s.editor = t.editor.get();
  s.document = t.document.get();
  s.getDocumentLayout = [&]() -> DocumentLayout* { return &t.view->layout(); };
  s.selection = &t.composer->selectionNotifier();
  s.view = &t.view->view();
  s.dragHandleAutoScroller = &scrollers;
  s.controller = &t.controls();
  s.clock = &t.clock;
  // The rectangle is captured by reference, so assigning keyboard after the interactor is built
  // changes what its next check reads. The variable has to outlive the interactor, as its order of
  // declaration ensures.
  s.keyboardRectangle = [&] { return keyboard; };
  AndroidDocumentTouchInteractor interactor(std::move(s));
  // The keyboard is given in global coordinates and covers the bottom 300 px of the viewport.
  keyboard = QRectF(top.x(), top.y() + h - 300, t.viewport()->width(), 300);
  interactor.checkWindowMetrics();
  QApplication::processEvents();
  const auto caret = t.view->layout().getRectForPosition(t.selection()->extent());
  const double caretBottom = t.view->view().viewportPointFromDocument(caret->bottomLeft()).y();
  // The caret has to end 54 px above the keyboard, with 1 px for rounding. In a viewport 400 px
  // high the keyboard starts at 100, so the limit is 46 + 1.
  EXPECT_LE(caretBottom, h - 300 - 54 + 1);
  // The same metrics again: nothing moves.
  const double scrolled = t.view->view().scrollPosition()->pixels();
  interactor.checkWindowMetrics();
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(t.view->view().scrollPosition()->pixels(), scrolled);
}

// Two paragraphs laid out in a window, and a long-press strategy recording
// every selection it makes.
class AndroidLongPressSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.resize(700, 300);
    host.show();
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return host.view().passes() > 0 && !host.layout().hasPendingLayout(); }));
  }
  QPointF point(const QString& id, int offset) const {
    return layout.getRectForPosition(textAt(id, offset))->center();
  }
  // Base first, extent second, so a backward selection gives a larger first number. Needs at least
  // one recorded selection, and leaves out the node, so it suits selections within one paragraph.
  std::pair<int, int> ends() const {
    return std::make_pair(selected.back().base().nodePositionAs<TextNodePosition>()->offset(),
                          selected.back().extent().nodePositionAs<TextNodePosition>()->offset());
  }
  // The strategy gets both the raw finger point and the nearest document position, since the turn
  // is measured in pixels and the words are found by position.
  void drag(QPointF finger) { strategy.onLongPressDragUpdate(finger, layout.getDocumentPositionNearestToOffset(finger)); }

  // The layout reference and the strategy are initialised from the host, so it has to stay
  // declared before them.
  DocumentHostWindow host{std::make_shared<MutableDocument>(std::vector<NodePtr>{
      ParagraphNode::make("p", SpannedText("one two three four five six")), ParagraphNode::make("q", SpannedText("next"))})};
  const DocumentLayout& layout = host.layout();
  std::vector<DocumentSelection> selected;
  AndroidDocumentLongPressSelectionStrategy strategy{host.document(), layout,
                                                     [this](const DocumentSelection& s) { selected.push_back(s); }};
};

TEST_F(AndroidLongPressSelectionTest, WordsMovingAwayCharactersPastTheTurnAndResets) {
  ASSERT_TRUE(strategy.onLongPressStart(point("p", 5)));
  EXPECT_EQ(ends(), std::make_pair(4, 7));  // "two"
  drag(point("p", 10));
  EXPECT_EQ(ends(), std::make_pair(4, 13));  // by word: "three"
  drag(point("p", 16));
  EXPECT_EQ(ends(), std::make_pair(4, 18));  // "four"
  EXPECT_FALSE(strategy.isSelectingByCharacter());
  // Back by less than 24 units from the region's right edge: still words.
  const double edge = layout.getRectForSelection(textAt("p", 18), textAt("p", 4))->right();
  drag(QPointF(edge - 20, point("p", 16).y()));
  EXPECT_FALSE(strategy.isSelectingByCharacter());
  // Past 24: by character, the extent under the boundary first.
  drag(QPointF(edge - 30, point("p", 16).y()));
  EXPECT_TRUE(strategy.isSelectingByCharacter());
  EXPECT_NE(strategy.characterSelectionXOffset(), 0);
  // Back into the first word (where the shifted point falls): just it, word mode again.
  drag(point("p", 5) - QPointF(strategy.characterSelectionXOffset(), 0));
  EXPECT_FALSE(strategy.isSelectingByCharacter());
  // Smaller and larger end are compared because the direction of the selection doesn't matter
  // here.
  EXPECT_EQ(std::min(ends().first, ends().second), 4);
  EXPECT_EQ(std::max(ends().first, ends().second), 7);
  // Into the next node: by word there.
  drag(point("q", 2));
  // "next" has 4 characters, so its end is the extent, while the base stays at the start of "two"
  // in the first paragraph.
  EXPECT_EQ(selected.back().extent(), textAt("q", 4));
  EXPECT_EQ(selected.back().base(), textAt("p", 4));
  strategy.onLongPressEnd();
}

// The same going back towards the start of the text: the turn is measured
// from the region's left edge, and the extent leads.
TEST_F(AndroidLongPressSelectionTest, UpstreamWordsThenCharactersPastTheTurn) {
  ASSERT_TRUE(strategy.onLongPressStart(point("p", 16)));
  EXPECT_EQ(ends(), std::make_pair(14, 18));  // "four"
  drag(point("p", 10));
  // Going upstream the base jumps from 14 to 18, so that "four" stays selected while the extent
  // moves to the start of "three".
  EXPECT_EQ(ends(), std::make_pair(18, 8));  // by word: "three", from the end of "four"
  drag(point("p", 5));
  EXPECT_EQ(ends(), std::make_pair(18, 4));  // "two"
  EXPECT_FALSE(strategy.isSelectingByCharacter());
  // Forward by less than 24 units from the region's left edge: still words.
  const double edge = layout.getRectForSelection(textAt("p", 4), textAt("p", 14))->left();
  drag(QPointF(edge + 20, point("p", 5).y()));
  EXPECT_FALSE(strategy.isSelectingByCharacter());
  EXPECT_EQ(ends(), std::make_pair(18, 4));
  // Past 24: by character, from the end of the first word.
  drag(QPointF(edge + 30, point("p", 5).y()));
  EXPECT_TRUE(strategy.isSelectingByCharacter());
  EXPECT_NE(strategy.characterSelectionXOffset(), 0);
  EXPECT_EQ(ends().first, 18);
  EXPECT_GE(ends().second, 4);
  // The exact character depends on the font's widths, so the extent is only known to lie from 4 up
  // to, but not at, the start of "four". The base stays at 18.
  EXPECT_LT(ends().second, 14);
  strategy.onLongPressEnd();
}

}  // namespace
}  // namespace tellwick::editor
