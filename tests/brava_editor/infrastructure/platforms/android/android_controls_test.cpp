/*
 * Tests the Android selection controls against a real editor window that holds one paragraph. The
 * first group feeds handle drags straight to the selection strategy and checks the selections it
 * reports, by word or by character. The second builds the whole overlay on a manual clock and
 * sends it touches or pan calls, then reads the outcome from the controller's flags, the
 * composer's selection, the document text and the clipboard. The last checks which controller a
 * widget finds through nested scopes.
 */
#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/editor_exception.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/common_editor_operations.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/infrastructure/platforms/android/android_controls_overlay.h"
#include "brava_editor/keyboard/qt_clipboard.h"
#include "brava_editor/views/document_host_window.h"
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"
#include "../../touch_fakes.h"
#include "platform/log/logger.h"
#include "support/test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

// Set by a static initializer, so that it holds before the tests run. It changes the root logger
// and so reaches beyond the tests here.
const bool kAndroidLogsQuiet = [] {
  tellwick::Logger::root().setLevel(tellwick::Level::WARNING);
  return true;
}();

DocumentPosition at(int offset) { return DocumentPosition::text(QStringLiteral("p"), offset); }

// Shows a window with a single paragraph whose id is "p", the id that at() builds its positions
// from. Tests name caret places by text offset and get screen points from globalAt.
struct HostedParagraph {
  explicit HostedParagraph(const QString& text)
      : window(std::make_shared<MutableDocument>(std::vector<NodePtr>{ParagraphNode::make(QStringLiteral("p"), SpannedText(text))}),
               defaultStylesheet(), {}, {}, nullptr,
               [](std::shared_ptr<MutableDocument> document, std::shared_ptr<MutableDocumentComposer> composer) {
                 // The editor is built on the window's own document and composer, so what a
                 // request changes is what the window shows and the tests read back.
                 return std::make_unique<Editor>(std::vector<EditContext::Entry>{{"document", document}, {"composer", composer}},
                                                 defaultRequestHandlers(), defaultEditorReactions());
               }) {
    window.resize(600, 400);
    window.show();
    // Caret rectangles come from the layout, so the constructor waits for a finished pass with
    // nothing pending. Without it globalAt could find no rectangle.
    tellwick::testing::waitUntil([&] { return window.view().passes() > 0 && !window.layout().hasPendingLayout(); });
  }
  // The screen point at the middle of the caret before `offset`.
  QPointF globalAt(int offset) const {
    // Without a rectangle the document's origin is used, so a wrong offset shows up as a misplaced
    // point and not as a crash.
    const auto rect = window.layout().getRectForPosition(at(offset));
    return window.layout().getGlobalOffsetFromDocumentOffset(rect ? rect->center() : QPointF());
  }
  // Goes through an editor request and not straight to the composer, so the editor's handlers and
  // reactions run as they do for a user's selection.
  void select(const DocumentSelection& selection) {
    window.editor()->execute(EditRequests{
        std::make_shared<ChangeSelectionRequest>(selection, SelectionChangeType::expandSelection, QStringLiteral("userInteraction"))});
  }
  DocumentHostWindow window;
};

// Drags a handle of the strategy from one caret to the next, as a finger does.
struct HandleDrag {
  // `reported` and `finger` are declared after the strategy and are built after it, so the
  // strategy must not call back from its constructor.
  HandleDrag(HostedParagraph& host, const DocumentSelection& start, HandleType type)
      : host(host), strategy(host.window.document(), host.window.layout(), [this](const DocumentSelection& s) { reported.push_back(s); }) {
    strategy.onHandlePanStart(start, type);
    const bool downstream = start.hasDownstreamAffinity(host.window.document());
    // Picks the end that the handle holds. In a downstream selection such as 0 to 5, the upstream
    // handle holds the base and the downstream handle the extent; in a reversed one they swap. For
    // a caret both ends are the same.
    const DocumentPosition& from = (type == HandleType::upstream) == downstream ? start.base() : start.extent();
    finger = host.globalAt(from.nodePositionAs<TextNodePosition>()->offset());
  }
  // Each call sends the way from the last finger position as the delta, so `finger` has to be kept
  // up to date or the next delta would count the same distance twice.
  void to(int offset) {
    const QPointF target = host.globalAt(offset);
    strategy.onHandlePanUpdate(DragUpdateDetails{target - finger, target, target, 0});
    finger = target;
  }
  // Gives the base and extent offsets of the latest report. At least one report must have come in,
  // because back() needs a non-empty list.
  std::pair<int, int> ends() const {
    const DocumentSelection& s = reported.back();
    return {s.base().nodePositionAs<TextNodePosition>()->offset(), s.extent().nodePositionAs<TextNodePosition>()->offset()};
  }
  HostedParagraph& host;
  AndroidTextFieldDragHandleSelectionStrategy strategy;
  std::vector<DocumentSelection> reported;
  QPointF finger;
};

// The words lie at 0 to 5, 6 to 10 and 11 to 16. The steps share one drag and their order matters:
// 13 gives the word end 16 on the way out, but 13 itself after the turn back from 15.
TEST(AndroidDragHandleSelectionTest, ByWordsMovingAwayByCharactersAfterATurnBack) {
  HostedParagraph host(QStringLiteral("alpha beta gamma"));
  HandleDrag drag(host, DocumentSelection(at(0), at(5)), HandleType::downstream);
  struct Step {
    int to;
    std::pair<int, int> ends;
  };
  const std::vector<Step> steps{
      {8, {0, 10}},   // into "beta": its end
      {13, {0, 16}},  // into "gamma": its end
      {15, {0, 16}},
      {13, {0, 13}},  // two positions back: by character
      {12, {0, 12}},
      {15, {0, 16}},  // away again: by word
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.to);
    drag.to(step.to);
    EXPECT_EQ(drag.ends(), step.ends);
  }
}

TEST(AndroidDragHandleSelectionTest, ASelectionDraggedInsideOutKeepsItsOtherEnd) {
  HostedParagraph host(QStringLiteral("alpha beta gamma"));
  // The selection covers "beta", with the base at 6. Dragging back to 8 and then to 3 goes by
  // character and crosses the base, which stays at 6 while the extent passes to its left.
  HandleDrag drag(host, DocumentSelection(at(6), at(10)), HandleType::downstream);
  drag.to(8);
  EXPECT_EQ(drag.ends(), std::make_pair(6, 8));
  drag.to(3);
  EXPECT_EQ(drag.ends(), std::make_pair(6, 3));
  // Turned inside out: the extent goes to the start of each word.
  drag.to(1);
  EXPECT_EQ(drag.ends(), std::make_pair(6, 0));
  // The upstream handle moves the base by word, leftwards.
  HandleDrag upstream(host, DocumentSelection(at(11), at(16)), HandleType::upstream);
  // Offset 8 lies inside "beta", so the base snaps to that word's start at 6 and the extent stays
  // at 16.
  upstream.to(8);
  EXPECT_EQ(upstream.ends(), std::make_pair(6, 16));
  // The caret handle: position by position.
  HandleDrag caret(host, DocumentSelection::collapsed(at(2)), HandleType::collapsed);
  caret.to(8);
  EXPECT_EQ(caret.ends(), std::make_pair(8, 8));
}

TEST(AndroidDragHandleSelectionTest, AHandleThatDoesNotMatchTheSelectionFails) {
  HostedParagraph host(QStringLiteral("alpha beta"));
  AndroidTextFieldDragHandleSelectionStrategy strategy(host.window.document(), host.window.layout(), [](const DocumentSelection&) {});
  // Caught by hand and not with EXPECT_THROW, so that the message can be compared as well.
  // ADD_FAILURE is reached only when nothing was thrown.
  try {
    strategy.onHandlePanStart(DocumentSelection(at(0), at(4)), HandleType::collapsed);
    ADD_FAILURE();
  } catch (const EditorException& e) {
    EXPECT_EQ(e.message(), "Tried to drag a collapsed Android handle but the selection is expanded.");
  }
  try {
    strategy.onHandlePanStart(DocumentSelection::collapsed(at(2)), HandleType::downstream);
    ADD_FAILURE();
  } catch (const EditorException& e) {
    EXPECT_EQ(e.message(), "Tried to drag an expanded Android handle but the selection is collapsed.");
  }
}

// The controls over a hosted paragraph, on a manual clock.
struct ControlsHost : HostedParagraph {
  // Wires the overlay to the hosted window: it reads the selection from the composer's notifier
  // and writes it back through select, so a handle drag takes the same road as a request made by
  // the test.
  ControlsHost()
      : HostedParagraph(QStringLiteral("alpha beta gamma delta")),
        controller(&clock),
        ops(window.document(), *window.editor(), window.composer(), [this] { return &window.layout(); },
            std::make_shared<QtEditorClipboard>()) {
    AndroidControlsOverlaySettings s;
    s.document = &window.document();
    s.getDocumentLayout = [this] { return &window.layout(); };
    s.selection = &window.composer().selectionNotifier();
    // An empty selection is ignored here, so the controls cannot clear the selection in these
    // tests.
    s.setSelection = [this](const std::optional<DocumentSelection>& sel) {
      if (sel) select(*sel);
    };
    s.haptics = &haptics;
    s.clock = &clock;
    s.tickerFactory = [] { return std::make_unique<HandTicker>(); };
    s.magnifierSource = documentMagnifierSource(window.view());
    s.viewport = [this] { return window.view().viewport(); };
    s.defaultToolbarBuilder = [this](QWidget* w, LeaderLink*) -> QWidget* {
      return new DefaultAndroidEditorToolbar(ops, controller, window.composer().selectionNotifier(), w);
    };
    overlay = std::make_unique<BravaEditorAndroidControlsOverlayManager>(controller, std::move(s), &window);
  }
  // A press, moves and a lift on a handle, in screen coordinates.
  void touch(AndroidHandleFollower* handle, QPointF from, const std::vector<QPointF>& path) {
    qint64 t = clock.nowMs();
    handle->handlePointer({1, PointerEventKind::down, PointerDeviceKind::touch, from, from, t});
    QPointF last = from;
    for (const QPointF& p : path) {
      handle->handlePointer({1, PointerEventKind::move, PointerDeviceKind::touch, p, p, t += 16});
      last = p;
    }
    handle->handlePointer({1, PointerEventKind::up, PointerDeviceKind::touch, last, last, t += 16});
  }
  // The controller is given this clock's address and the overlay the addresses of the clock, the
  // haptics and the controller, so those have to be declared before their users. The overlay comes
  // last and is therefore destroyed first, while what it points to still exists.
  ManualGestureClock clock;
  CountingHaptics haptics;
  BravaEditorAndroidControlsController controller;
  CommonEditorOperations ops;
  std::unique_ptr<BravaEditorAndroidControlsOverlayManager> overlay;
};

TEST(AndroidControlsTest, ACaretHandleDragShowsTheMagnifierAndTheHandleHidesFiveSecondsAfterRelease) {
  ControlsHost host;
  host.select(DocumentSelection::collapsed(at(2)));
  host.controller.showCollapsedHandle();
  host.controller.showToolbar();
  ASSERT_TRUE(host.overlay->caretHandle()->isWanted());
  // The three flags start at the opposite of what is expected, so the checks after the touch fail
  // if no update ever arrives.
  bool magnifierDuringDrag = false;
  bool toolbarDuringDrag = true;
  bool blinkDuringDrag = true;
  // What holds during a drag is gone again after the lift, so it is sampled from within. The
  // wrapper replaces the handle's callback and has to forward to the overlay first; otherwise the
  // drag would have no effect.
  host.overlay->caretHandle()->onPanUpdate = [&](const DragUpdateDetails& d) {
    host.overlay->onHandlePanUpdate(d);
    magnifierDuringDrag = host.controller.shouldShowMagnifier.value() && !host.overlay->magnifier()->isHidden();
    toolbarDuringDrag = host.controller.shouldShowToolbar.value();
    blinkDuringDrag = host.controller.shouldCaretBlink.value();
  };
  const QPointF start = host.globalAt(2);
  host.touch(host.overlay->caretHandle(), start, {start + QPointF(2, 0), host.globalAt(8), host.globalAt(14)});
  EXPECT_TRUE(magnifierDuringDrag);
  EXPECT_FALSE(toolbarDuringDrag);
  EXPECT_FALSE(blinkDuringDrag);
  EXPECT_EQ(host.window.composer().selection(), DocumentSelection::collapsed(at(14)));
  // One impact per change of the caret.
  EXPECT_EQ(host.haptics.impacts, 2);
  // Released: blinking again, the magnifier gone, the handle for 5 s more.
  EXPECT_TRUE(host.controller.shouldCaretBlink.value());
  EXPECT_FALSE(host.controller.shouldShowMagnifier.value());
  // 4999 ms and then 1 ms more pin the limit exactly: the handle is still there just before 5,000
  // ms and gone at it.
  host.clock.advance(4999);
  EXPECT_TRUE(host.controller.shouldShowCollapsedHandle.value());
  host.clock.advance(1);
  EXPECT_FALSE(host.controller.shouldShowCollapsedHandle.value());
}

TEST(AndroidControlsTest, ATapOnTheCaretHandleTogglesTheToolbarAndOnAnExpandedHandleDoesNothing) {
  ControlsHost host;
  host.select(DocumentSelection::collapsed(at(2)));
  host.controller.showCollapsedHandle();
  const QPointF p = host.globalAt(2);
  host.touch(host.overlay->caretHandle(), p, {});
  EXPECT_TRUE(host.controller.shouldShowToolbar.value());
  ASSERT_NE(host.overlay->toolbar(), nullptr);
  // Fails only if the toolbar is hidden although its focal point has a leader. Without a leader
  // there is no place to put it, and staying hidden is accepted.
  EXPECT_FALSE(host.overlay->toolbar()->isHidden() && host.controller.toolbarFocalPoint.hasLeader());
  host.touch(host.overlay->caretHandle(), p, {});
  EXPECT_FALSE(host.controller.shouldShowToolbar.value());
  host.select(DocumentSelection(at(0), at(5)));
  host.controller.showExpandedHandles();
  host.touch(host.overlay->downstreamHandle(), host.globalAt(5), {});
  host.touch(host.overlay->upstreamHandle(), host.globalAt(0), {});
  EXPECT_FALSE(host.controller.shouldShowToolbar.value());
  EXPECT_EQ(host.window.composer().selection(), DocumentSelection(at(0), at(5)));
  // Neither the taps nor the selections made by the test count as a handle moving the selection,
  // so there is no impact.
  EXPECT_EQ(host.haptics.impacts, 0);
}

TEST(AndroidControlsTest, AnExpandedHandleDraggedShutGivesWayToTheCaretHandle) {
  ControlsHost host;
  host.select(DocumentSelection(at(6), at(10)));
  host.controller.showExpandedHandles();
  // The overlay's pan methods are called directly, without a touch on the handle, so no slop has
  // to be overcome before the drag counts.
  host.overlay->onHandlePanStart(HandleType::downstream);
  // Straight back to the base, by characters.
  const QPointF from = host.globalAt(10);
  // Positions are left empty and only the deltas are filled in, so the overlay has to find the
  // handle's place by adding them up: from 10 to 8, then from 8 to 6, where the base is.
  host.overlay->onHandlePanUpdate(DragUpdateDetails{host.globalAt(8) - from, {}, {}, 0});
  host.overlay->onHandlePanUpdate(DragUpdateDetails{host.globalAt(6) - host.globalAt(8), {}, {}, 0});
  ASSERT_TRUE(host.window.composer().selection()->isCollapsed());
  host.overlay->onHandlePanEnd(HandleType::downstream);
  EXPECT_FALSE(host.controller.shouldShowExpandedHandles.value());
  EXPECT_TRUE(host.controller.shouldShowCollapsedHandle.value());
  // The caret handle that takes over is on the same timed hiding as one released after its own
  // drag.
  EXPECT_TRUE(host.controller.isCountingDown());
  // A drag that ends expanded shows the toolbar.
  host.select(DocumentSelection(at(0), at(5)));
  host.controller.showExpandedHandles();
  // Started and ended without an update in between, so the selection is still 0 to 5 at the end.
  host.overlay->onHandlePanStart(HandleType::downstream);
  host.overlay->onHandlePanEnd(HandleType::downstream);
  EXPECT_TRUE(host.controller.shouldShowToolbar.value());
}

// The steps build on each other: copying fills the clipboard that is pasted later, and the undo
// restores the text that the later offsets rely on.
TEST(AndroidControlsTest, TheToolbarActsOnTheDocumentAndTheClipboard) {
  ControlsHost host;
  auto* toolbar = qobject_cast<DefaultAndroidEditorToolbar*>(host.overlay->toolbar());
  ASSERT_NE(toolbar, nullptr);
  host.select(DocumentSelection::collapsed(at(2)));
  EXPECT_EQ(toolbar->floating().labels(), (QStringList{"Paste", "Select All"}));
  // 6 to 11 takes in the space after "beta", so cutting it leaves a single space between "alpha"
  // and "gamma".
  host.select(DocumentSelection(at(6), at(11)));
  ASSERT_EQ(toolbar->floating().labels(), (QStringList{"Cut", "Copy", "Paste", "Select All"}));
  // Clicks the button by its label. A label that is not shown clicks nothing, and the check that
  // follows then fails.
  auto press = [&](const QString& label) {
    for (ToolbarTextButton* b : toolbar->floating().toolbar().buttons()) {
      if (b->text() == label) b->click();
    }
  };
  // Fetches the node anew on each call, so it shows the text after the latest edit and not a node
  // held from before.
  auto text = [&] { return std::static_pointer_cast<const ParagraphNode>(host.window.document().getNodeById("p"))->text().plainText(); };
  press("Copy");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "beta ");
  host.select(DocumentSelection(at(6), at(11)));
  // Shown first, so that the check after the cut proves that Cut hides it.
  host.controller.showToolbar();
  press("Cut");
  EXPECT_EQ(text(), "alpha gamma delta");
  EXPECT_FALSE(host.controller.shouldShowToolbar.value());
  host.window.editor()->undo();
  EXPECT_EQ(text(), "alpha beta gamma delta");
  host.select(DocumentSelection::collapsed(at(0)));
  press("Paste");
  EXPECT_EQ(text(), "beta alpha beta gamma delta");
  press("Select All");
  // The 22 characters of the first text and the 5 pasted ones make 27.
  EXPECT_EQ(host.window.composer().selection(), DocumentSelection(at(0), at(27)));
}

// The leaf has both scopes above it, the inner one nearer, and still gets the outer controller.
// With no scope above, maybeRootOf returns null and rootOf throws.
TEST(AndroidControlsScopeTest, TheOutermostScopeHoldsAndNoneFails) {
  BravaEditorAndroidControlsController outer, inner;
  BravaEditorAndroidControlsScope root(&outer);
  // Owned by its Qt parent: the root deletes the nested scope, which deletes the leaf.
  auto* nested = new BravaEditorAndroidControlsScope(&inner, &root);
  auto* leaf = new QWidget(nested);
  EXPECT_EQ(BravaEditorAndroidControlsScope::maybeRootOf(leaf), &outer);
  EXPECT_EQ(&BravaEditorAndroidControlsScope::rootOf(leaf), &outer);
  QWidget alone;
  EXPECT_EQ(BravaEditorAndroidControlsScope::maybeRootOf(&alone), nullptr);
  try {
    BravaEditorAndroidControlsScope::rootOf(&alone);
    ADD_FAILURE();
  } catch (const EditorException& e) {
    EXPECT_EQ(e.message(), "Tried to depend upon the root BravaEditorAndroidControlsScope but no such ancestor widget exists.");
  }
}

}  // namespace
}  // namespace tellwick::editor
