/*
 * Checks that overlay widgets keep to a moving leader rectangle and that touches are shared out
 * between tap, pan and scrolling. A binder turns a document rectangle into a leader on a link, and
 * a follower places itself from that link without waiting for an event. The arena test sends Qt
 * touch events to a real viewport and reads the outcome from counters and the scroll position.
 * Tests on a real window first wait for a finished layout, since positions and scroll range depend
 * on it.
 */
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/infrastructure/leader_link.h"
#include "brava_editor/infrastructure/touch_gesture_arena.h"
#include "brava_editor/views/document_host_window.h"
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"
#include "platform/log/logger.h"
#include "support/test_support.h"

#include <QPointingDevice>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>

namespace tellwick::editor {
namespace {

// Run for its side effect while the program's statics are initialised, so the log level is already
// raised when the first test starts.
const bool kTouchLogsQuiet = [] {
  tellwick::Logger::root().setLevel(tellwick::Level::WARNING);
  return true;
}();

// Each paragraph holds 60 words of seven characters with their space, "touch0 " to "touch6 " over
// and over, 420 characters in all. They wrap over several lines, so a few dozen paragraphs outgrow
// the 400 pixel high windows and leave room to scroll.
std::shared_ptr<MutableDocument> touchManuscript(int paragraphs) {
  std::vector<NodePtr> nodes;
  for (int i = 0; i < paragraphs; ++i) {
    QString text;
    for (int w = 0; w < 60; ++w) text += QStringLiteral("touch%1 ").arg(w % 7);
    nodes.push_back(ParagraphNode::make(QStringLiteral("p%1").arg(i), SpannedText(text)));
  }
  return std::make_shared<MutableDocument>(std::move(nodes));
}

TEST(LinkFollowerTest, SitsAtItsLeaderPlusTheDeviceOffsetWithinOneDevicePixel) {
  struct Case {
    double dpr;
    QRectF leader;
    QPointF expectedTopLeft;
  };
  // First case: the leader's bottom centre is (101.4, 68.2). The follower's top centre goes 16
  // below it, and half its width of 20 is taken off, giving (91.4, 84.2). In the last case x would
  // be 386, but a 20 wide follower in a 400 wide window stops at 380.
  const std::vector<Case> cases{
      {1, {100.4, 50.2, 2, 18}, {91.4, 84.2}},
      {3, {100.4, 50.2, 2, 18}, {91.4, 84.2}},
      {3, {100.5, 10.1, 2, 18}, {91.5, 44.1}},
      // Kept inside the window.
      {1, {395, 50, 2, 18}, {380, 84}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpr);
    QWidget window;
    window.resize(400, 300);
    LeaderLink link;
    // Declared after the link and the window, so it is destroyed before both. A child widget on
    // the stack has to go before its parent, which would otherwise try to delete it.
    LinkFollower follower(&link, &window);
    follower.devicePixelRatioSource = [&] { return c.dpr; };
    follower.resize(20, 10);
    follower.leaderAnchor = {0.5, 1};
    follower.followerAnchor = {0.5, 0};
    // 16 logical pixels below, given in device pixels.
    follower.setDeviceOffset(QPointF(0, 16 * c.dpr));
    // isHidden() is asked because the window is never shown: isVisible() would be false
    // throughout, with or without a leader.
    EXPECT_TRUE(follower.isHidden());
    link.setLeader(c.leader);
    ASSERT_FALSE(follower.isHidden());
    // A widget's position is in whole pixels, so the fraction is made up while painting: 91.4 is
    // position 91 plus an offset near 0.4. Multiplying the error by the ratio measures it in
    // device pixels, so at ratio 3 it may be at most a third of a logical pixel.
    const QPointF painted = QPointF(follower.pos()) + follower.paintOffset();
    EXPECT_LE(std::abs(painted.x() - c.expectedTopLeft.x()) * c.dpr, 1.0);
    EXPECT_LE(std::abs(painted.y() - c.expectedTopLeft.y()) * c.dpr, 1.0);
    EXPECT_EQ(follower.pos(), QPoint(std::floor(c.expectedTopLeft.x()), std::floor(c.expectedTopLeft.y())));
    link.setLeader(std::nullopt);
    EXPECT_TRUE(follower.isHidden());
  }
}

TEST(LinkFollowerTest, FollowsTheDocumentsScrollInTheSameFrame) {
  DocumentHostWindow window(touchManuscript(40));
  window.resize(700, 400);
  window.show();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return window.view().passes() > 0 && !window.layout().hasPendingLayout(); }));
  LeaderLink link;
  DocumentLeaderBinder binder(window.view());
  const QRectF caretInDocument(30, 300, 2, 20);
  // Binding sets the leader at once, as the check below relies on. The lambda holds the rectangle
  // by reference, so the rectangle has to outlive the binding.
  binder.bind([&] { return std::optional<QRectF>(caretInDocument); }, &link);
  LinkFollower follower(&link, &window);
  follower.resize(20, 20);
  ASSERT_TRUE(link.leader());
  const QPointF before = link.leader()->topLeft();
  const QPoint followerBefore = follower.pos();
  window.scroller().jumpBy(40);
  // No event has run since: the leader and its follower moved already.
  EXPECT_EQ(link.leader()->topLeft(), before - QPointF(0, 40));
  EXPECT_EQ(follower.pos(), followerBefore - QPoint(0, 40));
  // The leader goes: so does the follower.
  binder.bind([] { return std::optional<QRectF>(); }, &link);
  EXPECT_TRUE(follower.isHidden());
}

// Counts the mouse presses Qt makes of touches.
struct MousePressCounter final : QObject {
  int presses = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) ++presses;
    // False lets the event go on to the viewport; the filter counts and changes nothing.
    return false;
  }
};

TEST(TouchGestureArenaTest, RealTouchEventsReachItAndAnUnclaimedDragScrollsTheDocument) {
  DocumentHostWindow window(touchManuscript(60));
  window.resize(700, 400);
  window.show();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return window.view().passes() > 0 && !window.layout().hasPendingLayout(); }));
  QWidget* viewport = window.view().viewport();
  MousePressCounter mice;
  viewport->installEventFilter(&mice);
  ManualGestureClock clock;
  TapSequenceGestureRecognizer tap(&clock);
  int taps = 0;
  tap.onTapUp = [&](const TapUpDetails&) { ++taps; };
  EagerPanGestureRecognizer pan;
  bool panAllowed = false;
  // Asked through a reference to the flag, so the same recognizer can refuse the first drag and
  // claim the second.
  pan.canAccept = [&] { return panAllowed; };
  int panStarts = 0;
  pan.onStart = [&](const DragStartDetails&) { ++panStarts; };
  TouchGestureArena arena(viewport, [&] { return window.view().scrollPosition(); });
  arena.setTapRecognizer(&tap);
  arena.setEagerPan(&pan);
  EXPECT_TRUE(viewport->testAttribute(Qt::WA_AcceptTouchEvents));
  QPointingDevice* screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);

  // A tap is the tap sequence's.
  QTest::touchEvent(&window, screen).press(0, QPoint(200, 200), viewport);
  QTest::touchEvent(&window, screen).release(0, QPoint(200, 200), viewport);
  EXPECT_EQ(taps, 1);

  // A drag of 100 px up, in steps: the scroll view takes it past its 36 px slop.
  auto drag = [&](QPoint from, int dy) {
    QTest::touchEvent(&window, screen).press(0, from, viewport);
    for (int step = 1; step <= 10; ++step) QTest::touchEvent(&window, screen).move(0, from + QPoint(0, dy * step / 10), viewport);
    QTest::touchEvent(&window, screen).release(0, from + QPoint(0, dy), viewport);
  };
  // A second passes on the manual clock, so the drag's press is well apart from the tap before it.
  clock.advance(1000);
  const double top = window.view().scrollPosition()->pixels();
  drag(QPoint(200, 300), -100);
  const double scrolled = window.view().scrollPosition()->pixels() - top;
  // Steps are 10 px, so the 36 px slop is passed on the fourth, at 40. Depending on how that step
  // is counted the scroll may differ from 64 by up to one step; the 1e-9 covers rounding.
  EXPECT_NEAR(scrolled, 100 - 36, 10.0 + 1e-9);
  EXPECT_GT(scrolled, 50);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(panStarts, 0);

  // A drag the eager pan claims does not scroll.
  clock.advance(1000);
  panAllowed = true;
  const double before = window.view().scrollPosition()->pixels();
  window.view().scrollPosition()->jumpTo(before);
  drag(QPoint(200, 300), -100);
  EXPECT_EQ(panStarts, 1);
  EXPECT_DOUBLE_EQ(window.view().scrollPosition()->pixels(), before);
  // Qt makes mouse events of touches that nobody accepts. None after a tap and two drags shows
  // that the viewport did not get the same gesture a second time as a mouse press.
  EXPECT_EQ(mice.presses, 0);
}

}  // namespace
}  // namespace tellwick::editor
