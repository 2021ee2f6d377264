/*
 * Drives a read-only document view with synthetic touches and checks what gets selected, shown,
 * scrolled, copied or opened. The TouchReader fixture feeds pointer events straight into the
 * view's gesture arena and moves a manual clock, so holds and taps depend on no real time. A touch
 * goes from the arena to the interactor of the chosen mode, which changes the selection in the
 * composer and the show and hide flags of that mode's controller. Some widgets follow only once
 * the event loop has run, hence settle(). Other tests use the controllers and overlay controls
 * alone, without a reader.
 */
#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/link_attribution.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/infrastructure/touch_controls/android_touch_editing_controls.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/brava_reader.h"
#include "brava_editor/views/reader_android_touch_interactor.h"
#include "brava_editor/views/reader_ios_overlays.h"
#include "brava_editor/views/reader_ios_touch_interactor.h"
#include "brava_editor/core/editor_exception.h"
#include "../infrastructure/touch_fakes.h"
#include "platform/log/logger.h"
#include "support/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

// What the desktop would open, as QDesktopServices hands it over.
class ReaderUrlRecorder final : public QObject {
  Q_OBJECT
 public slots:
  // QDesktopServices finds this by its name, "open", through the meta-object system. It therefore
  // has to stay a slot in a Q_OBJECT class, and renaming it means changing the string passed to
  // setUrlHandler() too.
  void open(const QUrl& url) { opened << url.toString(); }

 public:
  QStringList opened;
};

DocumentPosition readerTextAt(const QString& id, int offset) { return DocumentPosition::text(id, offset); }

// Builds before + linkText + " after" with the link on the middle part. The range's end is the
// link's last character, hence the -1: "see " and "example.com" give 4 to 14, so a tap at offset 7
// lands inside the link. An empty linkText would put the end before the start.
NodePtr readerLinkPara(const QString& id, const QString& before, const QString& linkText, const QString& address) {
  SpannedText text(before + linkText + QStringLiteral(" after"));
  text.addAttribution(std::make_shared<LinkAttribution>(address),
                      CharRange{static_cast<int>(before.size()), static_cast<int>(before.size() + linkText.size()) - 1});
  return ParagraphNode::make(id, text);
}

// A reader in a touch mode, touched through its arena on a manual clock.
struct TouchReader {
  // Builds document, composer and editor in the order the members are declared, as the editor
  // takes the first two. The view gets bare pointers to the editor, the clock and the haptics, so
  // all three have to outlive it.
  explicit TouchReader(std::vector<NodePtr> nodes, DocumentGestureMode mode = DocumentGestureMode::android)
      : document(std::make_shared<MutableDocument>(std::move(nodes))),
        composer(std::make_shared<MutableDocumentComposer>()),
        editor(std::make_unique<Editor>(std::vector<EditContext::Entry>{{"document", document}, {"composer", composer}},
                                        defaultRequestHandlers(), defaultEditorReactions())) {
    Logger::root().setLevel(Level::WARNING);
    BravaReaderSettings s;
    s.editor = editor.get();
    s.componentBuilders = defaultComponentBuilders();
    s.stylesheet = defaultStylesheet();
    s.selectionStyles = SelectionStyles{QColor(0, 0, 255, 77)};
    s.gestureMode = mode;
    s.gestureClock = &clock;
    s.haptics = &haptics;
    view = std::make_unique<BravaReader>(std::move(s));
    view->resize(700, 400);
    view->show();
    // The reader's controls show only while it has focus, and focus needs an active window.
    // Waiting for both focus and a layout lets the tests call at() and look at overlays right
    // after construction.
    QApplication::setActiveWindow(view.get());
    view->setFocus();
    EXPECT_TRUE(tellwick::testing::waitUntil([&] { return view->hasFocus() && view->layout().hasLayout(); }));
  }
  // Dereferences the Android interactor, which exists in the android mode alone. In the mouse and
  // iOS modes the view returns null here, so tests of those modes must not call this or
  // controls().
  ReadOnlyAndroidDocumentTouchInteractor& android() const { return *view->androidTouchInteractor(); }
  AndroidDocumentGestureEditingController& controls() const { return android().editingController(); }
  QWidget* viewport() const { return view->view().viewport(); }
  // Gives the middle of the caret's rectangle before the character at that offset, in viewport
  // coordinates and at the present scroll offset. Take the point again after a scroll. A position
  // without a rectangle maps the document's origin instead of failing.
  QPointF at(const QString& id, int offset) const {
    const auto rect = view->layout().getRectForPosition(readerTextAt(id, offset));
    return view->view().viewportPointFromDocument(rect ? rect->center() : QPointF());
  }
  // Picks the arena by asking for the iOS interactor first, so the same pointer(), tap() and
  // hold() serve both touch modes. In the mouse mode there is no arena to return.
  TouchGestureArena& arena() const {
    return view->iosTouchInteractor() ? view->iosTouchInteractor()->arena() : android().arena();
  }
  // Sends one event of a single finger: the pointer id stays the same, so a down, its moves and
  // its up belong together. The time stamp comes from the manual clock, so moves sent without
  // advancing it in between all carry the same time.
  void pointer(PointerEventKind kind, QPointF local) {
    arena().handlePointer({7, kind, PointerDeviceKind::touch, local, QPointF(viewport()->mapToGlobal(local)), clock.nowMs()});
  }
  // The finger lifts after 10 ms, far short of a hold. The 400 ms that follow let whatever is
  // timed from the tap run out, and put the next tap's press 410 ms after this one's, so that two
  // calls act as two single taps.
  void tap(QPointF local) {
    pointer(PointerEventKind::down, local);
    clock.advance(10);
    pointer(PointerEventKind::up, local);
    clock.advance(400);
    QApplication::processEvents();
  }
  // Leaves the finger down, so that a test can look at the state in mid-hold. The caller sends the
  // up event itself when it wants the state after the lift.
  void hold(QPointF local) {
    pointer(PointerEventKind::down, local);
    clock.advance(500);
  }
  // The second round gives work that was queued during the first a chance to run before the test
  // looks at the widgets.
  void settle() {
    QApplication::processEvents();
    QApplication::processEvents();
  }
  const std::optional<DocumentSelection>& selection() const { return composer->selection(); }

  // Declared first and so destroyed last: the view goes before the editor, and both before the
  // clock and the haptics they may still point to. Keep the view at the end when adding members.
  ManualGestureClock clock;
  CountingHaptics haptics;
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  std::unique_ptr<Editor> editor;
  std::unique_ptr<BravaReader> view;
};

// The word bounds the tests rely on: in "a", alpha is 0 to 5, beta 6 to 10, gamma 11 to 16 and
// delta 17 to 22; in "b", second is 0 to 6 and paragraph starts at 7. Changing the wording shifts
// the expected selections and clipboard texts.
std::vector<NodePtr> readerParagraphs() {
  return {ParagraphNode::make("a", SpannedText("alpha beta gamma delta")), ParagraphNode::make("b", SpannedText("second paragraph here"))};
}

// The rows run in order on one controller, and each starts from the state the row before left.
// "toggleToolbar shows it" expects two notifications because the magnifier is still up from the
// row above: one for hiding it, one for showing the toolbar. Inserting or moving a row can change
// the counts of those after it.
TEST(ReaderGestureControllersTest, NotificationsFollowTheTable) {
  struct Step {
    const char* what;
    std::function<void(AndroidDocumentGestureEditingController&)> act;
    // How often listeners are told during this row alone, as the counter is reset before each. The
    // two flags below are the state once the row is done.
    int notifications;
    bool toolbar;
    bool magnifier;
  };
  const QPointF top(10, 20), bottom(10, 60);
  const std::vector<Step> steps{
      {"hideMagnifier while hidden still tells", [](auto& c) { c.hideMagnifier(); }, 1, false, false},
      {"hideToolbar while hidden tells nobody", [](auto& c) { c.hideToolbar(); }, 0, false, false},
      {"showMagnifier", [](auto& c) { c.showMagnifier(); }, 1, false, true},
      {"showToolbar hides the magnifier first", [](auto& c) { c.showToolbar(); }, 2, true, false},
      {"showToolbar again", [](auto& c) { c.showToolbar(); }, 0, true, false},
      {"showMagnifier hides the toolbar first", [](auto& c) { c.showMagnifier(); }, 2, false, true},
      {"toggleToolbar shows it", [](auto& c) { c.toggleToolbar(); }, 2, true, false},
      {"toggleToolbar hides it", [](auto& c) { c.toggleToolbar(); }, 1, false, false},
      {"positionToolbar", [&](auto& c) { c.positionToolbar(top, bottom); }, 1, false, false},
      {"positionToolbar with the same anchors", [&](auto& c) { c.positionToolbar(top, bottom); }, 0, false, false},
      {"a handle offset", [](auto& c) { c.setUpstreamHandleOffset(QPointF(3, 4)); }, 1, false, false},
      {"an equal handle offset", [](auto& c) { c.setUpstreamHandleOffset(QPointF(3, 4)); }, 0, false, false},
      {"the other offset, then none", [](auto& c) {
         c.setDownstreamHandleOffset(QPointF(5, 6));
         c.setDownstreamHandleOffset(std::nullopt);
       }, 2, false, false},
      {"allow and disallow handles", [](auto& c) {
         // Permission for the handles changes without telling listeners. Code that flips it has to
         // have the controls rebuilt by other means, as the next test does with rebuild().
         c.disallowHandles();
         c.allowHandles();
       }, 0, false, false},
  };
  MagnifierAndToolbarController overlay;
  LeaderLink focal;
  AndroidDocumentGestureEditingController controller(SelectionLayerLinks{}, &focal, overlay);
  int told = 0;
  controller.addListener([&] { ++told; });
  EXPECT_TRUE(controller.areHandlesAllowed());
  EXPECT_FALSE(controller.isToolbarPositioned());
  for (const Step& step : steps) {
    told = 0;
    step.act(controller);
    EXPECT_EQ(told, step.notifications) << step.what;
    EXPECT_EQ(controller.shouldDisplayToolbar(), step.toolbar) << step.what;
    EXPECT_EQ(controller.shouldDisplayMagnifier(), step.magnifier) << step.what;
  }
  EXPECT_TRUE(controller.isToolbarPositioned());
  EXPECT_EQ(controller.toolbarTopAnchor(), top);
}

// Uses a pixel ratio of 3 to tell device pixels from logical ones. The upstream handle's device
// offset of 48, 2 is 16 and 2/3 logical pixels; a ratio of 1 would hide a missing division.
TEST(AndroidTouchEditingControlsTest, HandlesNeedPermissionAndBothOffsetsAndSitBesideTheirDropByTheRatio) {
  QWidget window;
  window.resize(600, 400);
  window.show();
  MagnifierAndToolbarController overlay;
  LeaderLink focal, upstream, downstream;
  AndroidDocumentGestureEditingController controller(SelectionLayerLinks{}, &focal, overlay);
  ValueNotifier<std::optional<QPointF>> longPress;
  std::vector<QString> told;
  AndroidTouchEditingControlsSettings s;
  s.editingController = &controller;
  s.upstreamLink = &upstream;
  s.downstreamLink = &downstream;
  s.longPressMagnifierGlobalOffset = &longPress;
  s.devicePixelRatio = [] { return 3.0; };
  s.onHandleDragStart = [&](HandleType type, const QPointF&) { told.push_back(type == HandleType::upstream ? "start up" : "start down"); };
  s.onHandleDragUpdate = [&](const QPointF&) { told.push_back("update"); };
  s.onHandleDragEnd = [&] { told.push_back("end"); };
  s.popoverToolbarBuilder = [](QWidget* w) {
    auto* bar = new QWidget(w);
    bar->resize(80, 30);
    return bar;
  };
  // The settings are moved from here, so the callbacks must be set above. The controller, links
  // and notifier they point to are declared earlier and so outlive the controls.
  AndroidDocumentTouchEditingControls controls(std::move(s), &window);
  controls.setShown(true);
  upstream.setLeader(QRectF(100, 100, 2, 20));
  downstream.setLeader(QRectF(300, 100, 2, 20));
  EXPECT_EQ(controls.upstreamHandle()->deviceOffset(), QPointF(48, 2));
  EXPECT_EQ(controls.downstreamHandle()->deviceOffset(), QPointF(-49, 2));
  EXPECT_EQ(controls.magnifier()->deviceOffset(), QPointF(0, -162));
  // One offset: no handles; both: handles; disallowed: none again.
  controller.setUpstreamHandleOffset(QPointF(1, 2));
  EXPECT_FALSE(controls.upstreamHandle()->isVisible());
  controller.setDownstreamHandleOffset(QPointF(3, 4));
  EXPECT_TRUE(controls.upstreamHandle()->isVisible());
  EXPECT_TRUE(controls.downstreamHandle()->isVisible());
  // The upstream handle's top-right 16 px right of and 2/3 px below the leader's bottom-left.
  const QPointF exact = controls.upstreamHandle()->exactTopLeft() + QPointF(controls.upstreamHandle()->width(), 0);
  EXPECT_NEAR(exact.x(), 116, 1e-6);
  EXPECT_NEAR(exact.y(), 120 + 2.0 / 3, 1e-6);
  controller.disallowHandles();
  // disallowHandles() tells no listener, so without this call the handles would still be showing
  // from before.
  controls.rebuild();
  EXPECT_FALSE(controls.upstreamHandle()->isVisible());
  // A toolbar asked for before its anchors: none until both are known.
  controller.showToolbar();
  EXPECT_FALSE(controls.toolbar()->isVisible());
  controller.positionToolbar(window.mapToGlobal(QPointF(200, 100)), window.mapToGlobal(QPointF(200, 140)));
  EXPECT_TRUE(controls.toolbar()->isVisible());
  // A long-press focal point sits at the given place; a handle drag's 20 px above the finger.
  longPress.setValue(window.mapToGlobal(QPointF(50, 60)));
  EXPECT_EQ(focal.leader(), QRectF(50, 60, 1, 1));
  // Ends the long press first, so that the focal point checked next can only come from the handle
  // drag.
  longPress.setValue(std::nullopt);
  // Positions go in as global ones and the focal point comes out in the window's coordinates. The
  // finger at y = 150 gives 130, and an update takes the finger's new position, 310, rather than
  // adding the delta to the old one.
  controls.onHandlePanStart(HandleType::downstream, window.mapToGlobal(QPointF(300, 150)));
  EXPECT_EQ(focal.leader(), QRectF(300, 130, 1, 1));
  controls.onHandlePanUpdate(window.mapToGlobal(QPointF(310, 150)), QPointF(10, 0));
  EXPECT_EQ(focal.leader(), QRectF(310, 130, 1, 1));
  controls.onHandlePanEnd();
  // A second end without a drag is ignored: the list below holds a single "end".
  controls.onHandlePanEnd();
  EXPECT_FALSE(controls.isDraggingHandle());
  EXPECT_EQ(told, (std::vector<QString>{"start down", "update", "end"}));
}

// What a software keyboard covers of the window holds none of the controls:
// they are clipped above it, or hidden when wholly under it, never moved up.
TEST(AndroidTouchEditingControlsTest, NothingShowsWhereTheSoftwareKeyboardCovers) {
  QWidget window;
  window.resize(600, 400);
  window.show();
  MagnifierAndToolbarController overlay;
  LeaderLink focal, upstream, downstream;
  AndroidDocumentGestureEditingController controller(SelectionLayerLinks{}, &focal, overlay);
  double keyboard = 0;
  AndroidTouchEditingControlsSettings s;
  s.editingController = &controller;
  s.upstreamLink = &upstream;
  s.downstreamLink = &downstream;
  s.devicePixelRatio = [] { return 1.0; };
  // Read through a reference, so the test raises and lowers the keyboard by assigning to the
  // variable. Nothing is notified by that, which is why follow() or rebuild() is called after each
  // change.
  s.keyboardInset = [&] { return keyboard; };
  s.popoverToolbarBuilder = [](QWidget* w) {
    auto* bar = new QWidget(w);
    bar->resize(80, 30);
    return bar;
  };
  AndroidDocumentTouchEditingControls controls(std::move(s), &window);
  controls.setShown(true);
  controller.setUpstreamHandleOffset(QPointF(1, 2));
  controller.setDownstreamHandleOffset(QPointF(3, 4));
  // The selection's ends on a line whose bottom is at y = 300.
  upstream.setLeader(QRectF(100, 280, 2, 20));
  downstream.setLeader(QRectF(300, 280, 2, 20));
  controller.showToolbar();
  controller.positionToolbar(window.mapToGlobal(QPointF(200, 20)), window.mapToGlobal(QPointF(200, 300)));
  AndroidHandleFollower* handle = controls.downstreamHandle();
  ASSERT_TRUE(handle->isVisible());
  ASSERT_TRUE(controls.toolbar()->isVisible());
  // The place without a keyboard, kept to show that a partly covered handle is clipped where it
  // stands and not pushed upwards.
  const QPoint placed = handle->pos();
  // An empty mask is how Qt reports a widget that is not clipped at all, not one that is clipped
  // to nothing.
  EXPECT_TRUE(handle->mask().isEmpty());

  struct Case {
    const char* name;
    double keyboard;
    bool handleShown;
    int handleVisibleHeight;  // 0: unclipped
  };
  // The window is 400 px high and the handles begin at y = 302, 2 px below the line's bottom. A
  // keyboard of 90 starts at y = 310 and leaves 310 - 302 = 8 px of a handle; one of 110 starts at
  // 290, above the handles, and hides them. The last row checks that both the hiding and the
  // clipping are undone.
  const Case cases[] = {
      {"a keyboard below the handles", 50, true, 0},
      {"a keyboard over the handles' lower part", 100 - 10, true, 8},
      {"a keyboard over the whole handles", 110, false, 0},
      {"the keyboard gone", 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keyboard = c.keyboard;
    handle->follow();
    EXPECT_EQ(handle->isVisible(), c.handleShown);
    // A hidden handle has no place or mask worth checking.
    if (!c.handleShown) continue;
    EXPECT_EQ(handle->pos(), placed);
    if (c.handleVisibleHeight == 0) {
      EXPECT_TRUE(handle->mask().isEmpty());
    } else {
      EXPECT_EQ(handle->mask().boundingRect().height(), c.handleVisibleHeight);
    }
  }
  // The toolbar above the selection stays; one that would go under a keyboard covering it is not shown.
  keyboard = 390;
  // With 390 of the 400 px covered only the top 10 px are free, too little for the 30 px high
  // toolbar. rebuild() decides about the toolbar, where follow() above was enough for one handle.
  controls.rebuild();
  EXPECT_FALSE(controls.toolbar()->isVisible());
  keyboard = 0;
  controls.rebuild();
  EXPECT_TRUE(controls.toolbar()->isVisible());
}

// Offset 13 is inside "gamma", so the hold selects 11 to 16. While the finger is down the toolbar
// is already up but the handles are not allowed; the lift allows them and leaves the toolbar. The
// iOS reader differs: its toolbar waits for the lift.
TEST(ReaderAndroidTouchTest, AHoldSelectsTheWordWithTheToolbarBesideItAndLiftingShowsTheHandles) {
  TouchReader t(readerParagraphs());
  t.hold(t.at("a", 13));
  EXPECT_EQ(t.selection(), DocumentSelection(readerTextAt("a", 11), readerTextAt("a", 16)));
  EXPECT_TRUE(t.controls().shouldDisplayToolbar());
  EXPECT_FALSE(t.controls().areHandlesAllowed());
  const QRectF base = *t.view->layout().getRectForPosition(readerTextAt("a", 11));
  const QRectF extent = *t.view->layout().getRectForPosition(readerTextAt("a", 16));
  // The toolbar's anchors come from the box around both carets: centred between them, 24 px above
  // its top and 24 px below its bottom.
  const QRectF bounds = base.united(extent);
  const QPointF top = t.view->layout().getGlobalOffsetFromDocumentOffset(bounds.topLeft());
  const QPointF bottom = t.view->layout().getGlobalOffsetFromDocumentOffset(bounds.bottomRight());
  ASSERT_TRUE(t.controls().isToolbarPositioned());
  EXPECT_NEAR(t.controls().toolbarTopAnchor()->y(), top.y() - 24, 1e-6);
  EXPECT_NEAR(t.controls().toolbarBottomAnchor()->y(), bottom.y() + 24, 1e-6);
  EXPECT_NEAR(t.controls().toolbarTopAnchor()->x(), (top.x() + bottom.x()) / 2, 1e-6);
  t.settle();
  AndroidDocumentTouchEditingControls* controls = t.android().controls();
  ASSERT_NE(controls, nullptr);
  EXPECT_FALSE(controls->upstreamHandle()->isVisible());
  t.pointer(PointerEventKind::up, t.at("a", 13));
  t.settle();
  EXPECT_TRUE(t.controls().areHandlesAllowed());
  EXPECT_TRUE(t.controls().shouldDisplayToolbar());
  EXPECT_TRUE(controls->upstreamHandle()->isVisible());
  EXPECT_TRUE(controls->downstreamHandle()->isVisible());
  // One vibration for the whole hold: the lift adds none.
  EXPECT_EQ(t.haptics.impacts, 1);
}

// A tap on the selected word keeps the selection and flips the toolbar, so two taps bring it back.
// A tap in the other paragraph drops both. Offsets 13 and 14 both lie in "gamma", between 11 and
// 16.
TEST(ReaderAndroidTouchTest, TapsToggleTheToolbarInsideAndClearOutsideWithoutACaret) {
  TouchReader t(readerParagraphs());
  t.hold(t.at("a", 13));
  t.pointer(PointerEventKind::up, t.at("a", 13));
  t.clock.advance(400);
  ASSERT_TRUE(t.controls().shouldDisplayToolbar());
  t.tap(t.at("a", 14));
  EXPECT_FALSE(t.controls().shouldDisplayToolbar());
  EXPECT_EQ(t.selection(), DocumentSelection(readerTextAt("a", 11), readerTextAt("a", 16)));
  t.tap(t.at("a", 14));
  EXPECT_TRUE(t.controls().shouldDisplayToolbar());
  // Outside: no selection at all, never a caret.
  t.tap(t.at("b", 3));
  EXPECT_FALSE(t.selection());
  EXPECT_FALSE(t.controls().shouldDisplayToolbar());
  t.settle();
  // The handles' offsets are cleared with the selection, not just hidden, so old places cannot
  // come back with the next selection.
  EXPECT_FALSE(t.controls().upstreamHandleOffset());
  EXPECT_FALSE(t.android().controls()->upstreamHandle()->isVisible());
}

TEST(ReaderAndroidTouchTest, AHandleDraggedOntoTheOtherEndClearsTheSelectionOnRelease) {
  TouchReader t(readerParagraphs());
  t.hold(t.at("a", 13));
  t.pointer(PointerEventKind::up, t.at("a", 13));
  t.settle();
  AndroidDocumentTouchEditingControls* controls = t.android().controls();
  // The end handle, from the extent's caret to the base's.
  const QPointF from = t.viewport()->mapToGlobal(t.at("a", 16));
  const QPointF to = t.viewport()->mapToGlobal(t.at("a", 11));
  controls->onHandlePanStart(HandleType::downstream, from);
  // Four equal steps: the first argument is where the finger is by now, the second how far it came
  // since the last step, so the deltas add up to the whole way.
  for (int i = 1; i <= 4; ++i) controls->onHandlePanUpdate(from + (to - from) * i / 4, (to - from) / 4);
  EXPECT_TRUE(t.controls().shouldDisplayMagnifier());
  ASSERT_TRUE(t.selection());
  // The collapsed selection is kept while the finger is down, so the user can still drag the ends
  // apart again. Only the release clears it, as a reader shows no caret.
  EXPECT_TRUE(t.selection()->isCollapsed());
  controls->onHandlePanEnd();
  EXPECT_FALSE(t.selection());
  EXPECT_FALSE(t.controls().shouldDisplayMagnifier());
  EXPECT_FALSE(t.controls().shouldDisplayToolbar());
}

// Guards against a hold that stays in force after its lift: the later drag would then extend the
// selection instead of scrolling. Sixty paragraphs outgrow the 400 px high view, so there is room
// to scroll.
TEST(ReaderAndroidTouchTest, AHoldReleasedWithoutMovingLeavesLaterDragsToScroll) {
  std::vector<NodePtr> nodes;
  for (int i = 0; i < 60; ++i) nodes.push_back(ParagraphNode::make(QStringLiteral("p%1").arg(i), SpannedText("line of text to scroll by")));
  TouchReader t(std::move(nodes));
  t.hold(t.at("p1", 3));
  t.pointer(PointerEventKind::up, t.at("p1", 3));
  EXPECT_FALSE(t.android().isLongPressing());
  const DocumentSelection kept = *t.selection();
  t.clock.advance(600);
  const QPointF from = t.at("p6", 3);
  t.pointer(PointerEventKind::down, from);
  for (int i = 1; i <= 10; ++i) {
    t.clock.advance(16);
    t.pointer(PointerEventKind::move, from - QPointF(0, 20 * i));
  }
  t.pointer(PointerEventKind::up, from - QPointF(0, 200));
  // The finger moves 200 px, but the bound is loose, because the first part of a drag may go into
  // recognising it.
  EXPECT_GT(t.view->view().scrollPosition()->pixels(), 50);
  EXPECT_EQ(t.selection(), kept);
}

// The press is 200 ms old when the view goes, short of the 500 ms that hold() waits. The clock
// then runs to 800 ms, past the point where the hold would have fired into a destroyed view.
TEST(ReaderAndroidTouchTest, APendingHoldOfAGoneReaderDoesNothing) {
  auto t = std::make_unique<TouchReader>(readerParagraphs());
  t->pointer(PointerEventKind::down, t->at("a", 3));
  t->clock.advance(200);
  ManualGestureClock& clock = t->clock;
  // The clock outlives the reader here: the view goes, its timer with it.
  t->view.reset();
  clock.advance(600);
  EXPECT_FALSE(t->composer->selection());
}

TEST(ReaderAndroidTouchTest, TheControlsShowWhileFocusedAndTheToolbarFollowsTheScrolling) {
  std::vector<NodePtr> nodes;
  for (int i = 0; i < 60; ++i) nodes.push_back(ParagraphNode::make(QStringLiteral("p%1").arg(i), SpannedText("line of text to scroll by")));
  TouchReader t(std::move(nodes));
  EXPECT_TRUE(t.android().overlayController().isShowing());
  EXPECT_EQ(t.android().overlayController().displayPriority(), OverlayGroupPriority{10000});
  t.hold(t.at("p4", 2));
  t.pointer(PointerEventKind::up, t.at("p4", 2));
  ASSERT_TRUE(t.controls().isToolbarPositioned());
  const QPointF top = *t.controls().toolbarTopAnchor();
  t.view->view().scrollPosition()->jumpTo(30);
  // Makes sure the jump was not cut short, as the next check counts on the full 30 px. The anchor
  // has to follow at once, without a turn of the event loop.
  ASSERT_DOUBLE_EQ(t.view->view().scrollPosition()->pixels(), 30);
  EXPECT_NEAR(t.controls().toolbarTopAnchor()->y(), top.y() - 30, 1e-6);
  t.settle();
  ASSERT_TRUE(t.android().controls()->upstreamHandle()->isVisible());
  // Losing focus takes the overlay down along with its handles, though the selection is not
  // touched here.
  t.view->clearFocus();
  EXPECT_FALSE(t.android().overlayController().isShowing());
  EXPECT_FALSE(t.android().controls()->upstreamHandle()->isVisible());
}

// From "gamma" in the first paragraph to offset 6 in the second, so the text is the first one's
// rest, a line feed and "second". The selection is set by a request, with no touch involved.
TEST(ReaderAndroidTouchTest, CopyPutsTheSelectedPartsJoinedByALineFeedOnTheClipboardAndHidesTheToolbar) {
  TouchReader t(readerParagraphs());
  t.editor->execute(EditRequests{std::make_shared<ChangeSelectionRequest>(
      DocumentSelection(readerTextAt("a", 11), readerTextAt("b", 6)), SelectionChangeType::clearSelection, QStringLiteral("userInteraction"))});
  t.controls().showToolbar();
  QGuiApplication::clipboard()->clear();
  DefaultAndroidReaderToolbar toolbar(*t.document, t.composer->selectionNotifier(), t.controls(), t.view.get());
  ASSERT_EQ(toolbar.toolbar().buttons().size(), 1u);
  EXPECT_EQ(toolbar.toolbar().buttons()[0]->text(), QStringLiteral("Copy"));
  toolbar.toolbar().buttons()[0]->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("gamma delta\nsecond"));
  EXPECT_FALSE(t.controls().shouldDisplayToolbar());
  // Without a selection Copy only hides the toolbar.
  t.editor->execute(EditRequests{std::make_shared<ChangeSelectionRequest>(std::nullopt, SelectionChangeType::clearSelection,
                                                                          QStringLiteral("userInteraction"))});
  t.controls().showToolbar();
  // The clipboard still holds the earlier text afterwards: without a selection, copying does not
  // overwrite it with nothing.
  toolbar.copy();
  EXPECT_FALSE(t.controls().shouldDisplayToolbar());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("gamma delta\nsecond"));
}

// The selection runs backwards, from b 7 to a 6, yet the text comes in document order. It ends in
// a space because "second " takes up offsets 0 to 6. The mouse mode builds no toolbar overlay of
// its own, so the manager made here is the one under test.
TEST(ReaderIosControlsTest, CopyJoinsTheSelectedPartsByALineFeedAndHidesTheBubble) {
  TouchReader t(readerParagraphs(), DocumentGestureMode::mouse);
  BravaReaderIosControlsController& controller = t.view->iosControlsController();
  t.editor->execute(EditRequests{std::make_shared<ChangeSelectionRequest>(
      DocumentSelection(readerTextAt("b", 7), readerTextAt("a", 6)), SelectionChangeType::clearSelection, QStringLiteral("userInteraction"))});
  BravaReaderIosToolbarOverlayManager manager(
      controller, defaultIosReaderToolbarBuilder(*t.document, t.composer->selectionNotifier(), controller), t.view.get());
  controller.showToolbar();
  auto* bubble = qobject_cast<IOSTextEditingFloatingToolbar*>(manager.overlay().toolbar());
  ASSERT_NE(bubble, nullptr);
  EXPECT_EQ(bubble->labels(), QStringList{"Copy"});
  QGuiApplication::clipboard()->clear();
  bubble->buttons()[0]->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("beta gamma delta\nsecond "));
  EXPECT_FALSE(controller.shouldShowToolbar.value());
}

// Checks what was asked for rather than what is visible, so the clock need not be moved through
// any animation. The focal point gets its leader before the lens is shown, so the lens has a place
// to point at.
TEST(ReaderIosControlsTest, TheLensShowsExactlyWhileTheControllerAsksForIt) {
  QWidget window;
  window.resize(500, 300);
  window.show();
  BravaReaderIosControlsController controller;
  ManualGestureClock clock;
  BravaReaderIosMagnifierOverlayManager manager(controller, &window, MagnifierSource(), &clock);
  ASSERT_NE(manager.magnifier(), nullptr);
  EXPECT_EQ(manager.magnifier()->objectName(), QStringLiteral("document_magnifier"));
  EXPECT_FALSE(manager.magnifier()->isShowRequested());
  controller.magnifierFocalPoint.setLeader(QRectF(200, 150, 1, 1));
  controller.showMagnifier();
  EXPECT_TRUE(manager.magnifier()->isShowRequested());
  controller.hideMagnifier();
  EXPECT_FALSE(manager.magnifier()->isShowRequested());
}

// During the hold the lens is up and the toolbar is not; the lift swaps them. The flags change at
// once, but the bubble itself is looked up only after settle().
TEST(ReaderIosTouchTest, AHoldSelectsTheWordWithTheLensAndTheLiftShowsTheBubble) {
  TouchReader t(readerParagraphs(), DocumentGestureMode::iOS);
  ASSERT_NE(t.view->iosTouchInteractor(), nullptr);
  BravaReaderIosControlsController& controller = t.view->iosControlsController();
  t.hold(t.at("a", 13));
  EXPECT_EQ(t.selection(), DocumentSelection(readerTextAt("a", 11), readerTextAt("a", 16)));
  EXPECT_TRUE(controller.shouldShowMagnifier.value());
  EXPECT_FALSE(controller.shouldShowToolbar.value());
  EXPECT_TRUE(controller.magnifierFocalPoint.hasLeader());
  t.pointer(PointerEventKind::up, t.at("a", 13));
  EXPECT_FALSE(controller.shouldShowMagnifier.value());
  EXPECT_TRUE(controller.shouldShowToolbar.value());
  // The bubble is over the window with its one Copy.
  t.settle();
  ASSERT_NE(t.view->iosToolbarOverlay(), nullptr);
  auto* bubble = qobject_cast<IOSTextEditingFloatingToolbar*>(t.view->iosToolbarOverlay()->overlay().toolbar());
  ASSERT_NE(bubble, nullptr);
  EXPECT_EQ(bubble->labels(), QStringList{"Copy"});
  // A tap elsewhere clears it all; no caret stays.
  t.clock.advance(600);
  t.tap(t.at("b", 3));
  EXPECT_FALSE(t.selection());
  EXPECT_FALSE(controller.shouldShowToolbar.value());
}

TEST(ReaderIosTouchTest, ADragFromTheExtentMovesItAndTheLensShowsOnlyOnceItMoves) {
  TouchReader t(readerParagraphs(), DocumentGestureMode::iOS);
  BravaReaderIosControlsController& controller = t.view->iosControlsController();
  t.editor->execute(EditRequests{std::make_shared<ChangeSelectionRequest>(
      DocumentSelection(readerTextAt("a", 0), readerTextAt("a", 5)), SelectionChangeType::clearSelection, QStringLiteral("userInteraction"))});
  const QRectF extent = *t.view->layout().getRectForPosition(readerTextAt("a", 5));
  // 20 px below the extent's caret: still its hit area.
  const QPointF from = t.view->view().viewportPointFromDocument(QPointF(extent.left(), extent.bottom() + 20));
  // Both points lie 20 px below their carets, as a caret's centre plus half its height is its
  // bottom. The finger thus moves sideways along the line and keeps its distance from the text.
  const QPointF to = t.at("a", 16) + QPointF(0, 20 + extent.height() / 2);
  t.pointer(PointerEventKind::down, from);
  t.clock.advance(16);
  // Pressed, not moved: no lens yet.
  EXPECT_FALSE(controller.shouldShowMagnifier.value());
  for (int i = 1; i <= 6; ++i) {
    t.clock.advance(16);
    t.pointer(PointerEventKind::move, from + (to - from) * i / 6);
  }
  EXPECT_EQ(t.view->iosTouchInteractor()->dragMode(), BravaReaderIosDocumentTouchInteractor::ReaderDragMode::extent);
  EXPECT_TRUE(controller.shouldShowMagnifier.value());
  t.pointer(PointerEventKind::up, to);
  EXPECT_EQ(t.selection()->base(), readerTextAt("a", 0));
  // A lower bound rather than offset 16, since the exact end depends on how the drag is
  // recognised. Anything past 10 shows that the extent left "alpha" and went beyond "beta", while
  // the base stayed at 0.
  EXPECT_GT(t.selection()->extent().nodePositionAs<TextNodePosition>()->offset(), 10);
  EXPECT_FALSE(controller.shouldShowMagnifier.value());
  EXPECT_TRUE(controller.shouldShowToolbar.value());
}

// The press that stops the fling must not go on to become a hold: the finger stays down for 600
// ms, longer than hold() needs, and still nothing is selected. Eighty paragraphs give the fling
// room to run.
TEST(ReaderIosTouchTest, ATouchDuringAFlingOnlyStopsIt) {
  std::vector<NodePtr> nodes;
  for (int i = 0; i < 80; ++i) nodes.push_back(ParagraphNode::make(QStringLiteral("p%1").arg(i), SpannedText("line of text to scroll by")));
  TouchReader t(std::move(nodes), DocumentGestureMode::iOS);
  ScrollPosition& position = *t.view->view().scrollPosition();
  position.goBallistic(3000);
  ASSERT_TRUE(position.isAnimating());
  t.pointer(PointerEventKind::down, t.at("p2", 3));
  EXPECT_FALSE(position.isAnimating());
  t.clock.advance(600);
  EXPECT_FALSE(t.view->iosTouchInteractor()->isLongPressing());
  EXPECT_FALSE(t.selection());
}

TEST(ReaderTouchLinksTest, AnHttpsTapReachesTheHandlerAndAFileTapAsksFirstAndChangesNothing) {
  ReaderUrlRecorder recorder;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
  QStringList asked;
  // Answers no to the question, so the file address must show up in asked and not in the recorder.
  // The https address is opened without asking.
  UrlLauncher::instance().setQuestion([&](const QString& address) {
    asked << address;
    return false;
  });
  for (const DocumentGestureMode mode : {DocumentGestureMode::android, DocumentGestureMode::iOS}) {
    SCOPED_TRACE(toString(mode).toStdString());
    recorder.opened.clear();
    asked.clear();
    TouchReader t({readerLinkPara("a", "see ", "example.com", "https://example.com/page"),
                   readerLinkPara("b", "open ", "notes", "file:///home/writer/notes.txt"),
                   ParagraphNode::make("c", SpannedText("plain words here"))},
                  mode);
    // The toolbar's flag lives in a different controller in each mode, and the Android one does
    // not exist in the iOS mode, so the mode is checked before either is touched.
    auto toolbarShown = [&] {
      return mode == DocumentGestureMode::iOS ? t.view->iosControlsController().shouldShowToolbar.value() : t.controls().shouldDisplayToolbar();
    };
    t.hold(t.at("c", 2));
    t.pointer(PointerEventKind::up, t.at("c", 2));
    t.clock.advance(400);
    // A copy, not a reference: selection() refers to the composer's live value, which would
    // compare equal to itself whatever the taps did.
    const std::optional<DocumentSelection> selected = t.selection();
    ASSERT_TRUE(selected);
    ASSERT_TRUE(toolbarShown());
    t.tap(t.at("a", 7));
    EXPECT_EQ(recorder.opened, QStringList{"https://example.com/page"});
    EXPECT_EQ(t.selection(), selected);
    EXPECT_TRUE(toolbarShown());
    EXPECT_TRUE(t.view->hasFocus());
    t.tap(t.at("b", 7));
    EXPECT_EQ(asked, QStringList{"file:///home/writer/notes.txt"});
    EXPECT_EQ(recorder.opened, QStringList{"https://example.com/page"});
    EXPECT_EQ(t.selection(), selected);
  }
  // The question and the handlers are shared by the whole process, and the question refers to a
  // local list. They are taken off so that later tests do not reach into this one.
  UrlLauncher::instance().setQuestion(nullptr);
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST(ReaderTouchModesTest, TheMouseModeBuildsNoTouchInteractorAndSwitchingBuildsEachModesOne) {
  TouchReader t(readerParagraphs(), DocumentGestureMode::mouse);
  EXPECT_EQ(t.view->androidTouchInteractor(), nullptr);
  // Starts from a copy of the settings in use, so the editor, the manual clock and the haptics
  // carry over and only the mode changes.
  BravaReaderSettings s = t.view->settings();
  s.gestureMode = DocumentGestureMode::android;
  t.view->setSettings(s);
  ASSERT_NE(t.view->androidTouchInteractor(), nullptr);
  t.hold(t.at("a", 3));
  EXPECT_EQ(t.selection(), DocumentSelection(readerTextAt("a", 0), readerTextAt("a", 5)));
  s.gestureMode = DocumentGestureMode::iOS;
  // The finger of the hold above is still down, so this switch also removes the Android interactor
  // in the middle of a gesture.
  t.view->setSettings(s);
  EXPECT_EQ(t.view->androidTouchInteractor(), nullptr);
  EXPECT_NE(t.view->iosTouchInteractor(), nullptr);
  EXPECT_NE(t.view->iosMagnifierOverlay(), nullptr);
  s.gestureMode = DocumentGestureMode::mouse;
  t.view->setSettings(s);
  EXPECT_EQ(t.view->androidTouchInteractor(), nullptr);
  EXPECT_EQ(t.view->iosTouchInteractor(), nullptr);
  EXPECT_EQ(t.view->iosToolbarOverlay(), nullptr);
}

TEST(ReaderTouchModesTest, EveryModeHoldsTheIosReaderScopeWhoseToolbarFocalPointFollowsTheSelection) {
  for (const DocumentGestureMode mode : {DocumentGestureMode::mouse, DocumentGestureMode::android, DocumentGestureMode::iOS}) {
    SCOPED_TRACE(toString(mode).toStdString());
    TouchReader t(readerParagraphs(), mode);
    BravaReaderIosControlsController& controller = BravaReaderIosControlsScope::rootOf(t.viewport());
    EXPECT_EQ(&controller, &t.view->iosControlsController());
    EXPECT_FALSE(controller.toolbarFocalPoint.hasLeader());
    t.editor->execute(EditRequests{std::make_shared<ChangeSelectionRequest>(
        DocumentSelection(readerTextAt("a", 0), readerTextAt("a", 5)), SelectionChangeType::clearSelection, QStringLiteral("userInteraction"))});
    // The focal point follows the selection only after a while, so it is waited for; before a
    // selection it has no leader at all.
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return controller.toolbarFocalPoint.hasLeader(); }));
    const QRectF word = *t.view->layout().getRectForSelection(readerTextAt("a", 0), readerTextAt("a", 5));
    const QPointF corner = t.viewport()->mapTo(t.view.get(), t.view->view().viewportPointFromDocument(word.topLeft()).toPoint());
    // The expected corner was rounded to whole pixels on its way to the view's coordinates, hence
    // the tolerance.
    EXPECT_NEAR(controller.toolbarFocalPoint.leader()->left(), corner.x(), 1.5);
  }
}

TEST(ReaderIosControlsScopeTest, TheOutermostScopeWinsAndNoneFailsInTheReadersWords) {
  BravaReaderIosControlsController outer, inner;
  BravaReaderIosControlsScope outerScope(&outer);
  auto* innerScope = new BravaReaderIosControlsScope(&inner, &outerScope);
  auto* leaf = new QWidget(innerScope);
  // The search goes on past the nearest scope up to the outermost, so a reader nested in another's
  // scope shares that one's controller.
  EXPECT_EQ(&BravaReaderIosControlsScope::rootOf(leaf), &outer);
  QWidget alone;
  // maybeRootOf() answers a missing scope with null, where rootOf() below throws.
  EXPECT_EQ(BravaReaderIosControlsScope::maybeRootOf(&alone), nullptr);
  try {
    BravaReaderIosControlsScope::rootOf(&alone);
    ADD_FAILURE() << "no scope, no failure";
  } catch (const EditorException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Tried to depend upon the root IosReaderControlsScope but no such ancestor widget exists."));
  }
  // The toolbar toggles; equal values tell nobody.
  int told = 0;
  outer.shouldShowToolbar.addListener([&] { ++told; });
  outer.hideToolbar();
  outer.toggleToolbar();
  outer.showToolbar();
  // Hiding a hidden toolbar and showing a shown one change nothing, so of the three calls only the
  // toggle is heard.
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(outer.shouldShowToolbar.value());
}

}  // namespace
}  // namespace tellwick::editor

#include "reader_touch_test.moc"
