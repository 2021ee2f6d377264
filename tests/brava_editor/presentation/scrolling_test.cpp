/*
 * Checks how the editor's view scrolls: by a drag near the viewport's edges, to bring a rectangle
 * into view, by a handle, through a scroller with listeners, and by a timed animation. The
 * auto-scroll tests use a fake position that logs what it is asked and a fake timer that never
 * fires, so a scroll step happens only when the test calls tick() and the distances come out
 * exact. The animation test and the second half of the scheduler test depend on real time instead,
 * and pump Qt's event loop until a condition holds.
 */
#include "brava_editor/core/editor_exception.h"
#include "brava_editor/presentation/scrolling.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

// A position that records its animations instead of running them.
class RecordedPosition final : public ScrollPosition {
 public:
  RecordedPosition(double pixels, double max, double viewport) : pixels_(pixels), max_(max), viewport_(viewport) {}
  double pixels() const override { return pixels_; }
  // A bar's whole pixels, when set.
  double shownPixels() const override { return shown.value_or(pixels_); }
  double maxScrollExtent() const override { return max_; }
  double viewportDimension() const override { return viewport_; }
  // Takes the offset as given, without clamping it to the extents, so limits seen in the tests
  // come from the code under test. The call to changed() is what lets attached scrollers hear of
  // the move.
  void jumpTo(double offset) override {
    pixels_ = offset;
    changed();
  }
  // Leaves pixels_ alone and tells no listener, so a test reads the requested target from the log
  // while the offset stays where it was.
  void animateTo(double offset, int durationMs, const QEasingCurve& curve) override {
    animations.push_back({offset, durationMs, curve.type()});
  }
  void goBallistic(double velocity) override { flings.push_back(velocity); }
  struct Animation {
    double target;
    int ms;
    QEasingCurve::Type curve;
  };
  std::vector<Animation> animations;
  std::vector<double> flings;
  std::optional<double> shown;

 private:
  double pixels_;
  double max_;
  double viewport_;
};

// Drops both the interval and the callback, keeping only whether it runs. The flag lives with the
// test because the timer itself is handed over in a unique_ptr and can't be asked afterwards.
class CountedTimer final : public RepeatingTimer {
 public:
  explicit CountedTimer(bool* active) : active_(active) {}
  void start(int, std::function<void()>) override { *active_ = true; }
  void stop() override { *active_ = false; }
  bool isActive() const override { return *active_; }

 private:
  bool* active_;
};

// A viewport at global y 1000, 700 high.
struct AutoScrollSetup {
  RecordedPosition position;
  AutoScrollController controller;
  bool tickerActive = false;
  // The lambda captures this and the timer keeps the address of tickerActive, so a setup must stay
  // where it was built: a copied or moved one would still refer to the first.
  explicit AutoScrollSetup(double offset = 500, double max = 5000) : position(offset, max, 700) {
    controller.attachScrollable([] { return ViewportBox{QPointF(0, 1000), QSizeF(600, 700)}; },
                                [this] { return &position; }, std::make_unique<CountedTimer>(&tickerActive));
  }
};

TEST(AutoScrollTest, TheDragScrollsByItsDepthInTheEdgeZones) {
  struct Case {
    double pointerY;  // global
    double offset;
    double moved;
  };
  // The numbers fit edge zones 100 deep and a step of a fifth of the depth. At 1040 the pointer is
  // 60 inside the top zone, which ends at 1100, giving -12. At 1710 the rectangle's bottom, 1711,
  // is 111 past 1600, giving 22.2. At 850 the depth is 250, giving -50. The last two cases already
  // stand at an extent and must not move.
  const Case cases[] = {
      {1040, 500, -12}, {1100, 500, 0}, {1710, 500, 22.2}, {850, 500, -50}, {1040, 0, 0}, {1710, 5000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointerY);
    AutoScrollSetup setup(c.offset);
    setup.controller.enableAutoScrolling();
    EXPECT_TRUE(setup.tickerActive);
    setup.controller.setGlobalAutoScrollRegion(QRectF(10, c.pointerY, 1, 1));
    setup.controller.tick();
    EXPECT_NEAR(setup.position.pixels() - c.offset, c.moved, 1e-9);
    // The reported delta runs opposite to the offset: a step of -12 is reported as 12.
    EXPECT_NEAR(setup.controller.deltaWhileAutoScrolling(), -c.moved, 1e-9);
    setup.controller.disableAutoScrolling();
    EXPECT_FALSE(setup.tickerActive);
  }
  // Detached: nothing.
  AutoScrollSetup detached;
  detached.controller.detachScrollable();
  detached.controller.enableAutoScrolling();
  EXPECT_FALSE(detached.controller.isAutoScrolling());
}

TEST(AutoScrollTest, EnsuringARectIsVisibleAnimatesByWhatLiesOutsideWithinTheExtents) {
  struct Case {
    QRectF global;
    double offset;
    std::optional<double> target;
    std::optional<double> shown = std::nullopt;  // the bar's whole pixels the rectangle was measured at
  };
  // The target is the offset plus the overhang, held within 0 and the maximum. The first rectangle
  // spans 1710 to 1730 against a bottom edge of 1700, so 500 + 30 = 530. The fourth ends at 1820,
  // and 4950 + 120 = 5070 is cut to 5000; the fifth would reach 40 - 100 = -60 and stops at 0.
  // With 500.4 shown as 500 the sum starts from 500, not from 500.4.
  const Case cases[] = {
      {QRectF(10, 1000 + 700 + 30 - 20, 2, 20), 500, 530},  // 30 below the bottom
      {QRectF(10, 995, 2, 20), 500, 495},                   // 5 above the top
      {QRectF(10, 1200, 2, 20), 500, std::nullopt},         // inside
      {QRectF(10, 1800, 2, 20), 4950, 5000},                // beyond the maximum
      {QRectF(10, 900, 2, 20), 40, 0},                      // before the start
      // A scroll's fraction beside the bar's whole pixel: measured on screen at the pixel shown.
      {QRectF(10, 1000 + 700 + 30 - 20, 2, 20), 500.4, 530, 500},
      {QRectF(10, 995, 2, 20), 499.6, 495, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.global.top());
    AutoScrollSetup setup(c.offset);
    setup.position.shown = c.shown;
    setup.controller.ensureGlobalRectIsVisible(c.global);
    // A visible rectangle must start no animation at all, not even one to the current offset.
    if (!c.target) {
      EXPECT_TRUE(setup.position.animations.empty());
      continue;
    }
    // Guards the indexing below; on failure it leaves the whole test, so later cases don't run.
    ASSERT_EQ(setup.position.animations.size(), 1u);
    EXPECT_DOUBLE_EQ(setup.position.animations[0].target, *c.target);
    EXPECT_EQ(setup.position.animations[0].ms, 100);
    EXPECT_EQ(setup.position.animations[0].curve, QEasingCurve::OutCubic);
  }
}

TEST(AutoScrollTest, AFlingNeedsRoomToScrollButAlwaysGivesThePointerBack) {
  for (const double max : {0.0, 800.0}) {
    AutoScrollSetup setup(0, max);
    bool restored = false;
    setup.controller.onPointersRestored = [&] { restored = true; };
    setup.controller.goBallistic(1200);
    // With a maximum of 0 the fling isn't passed on to the position, yet the callback must still
    // run.
    EXPECT_EQ(setup.position.flings.size(), max > 0 ? 1u : 0u);
    EXPECT_TRUE(restored);
  }
}

TEST(AutoScrollTest, TheHandleScrollerMovesFivePixelsPerTickAtFullSpeed) {
  RecordedPosition position(100, 1000, 700);
  bool active = false;
  AutoScroller scroller(std::make_unique<CountedTimer>(&active));
  scroller.setScrollPosition(&position);
  // The speed scales a step of 5: 0.5 moves 100 to 102.5, then full speed upwards takes 5 off, to
  // 97.5.
  scroller.startScrollingDown(0.5);
  EXPECT_TRUE(active);
  scroller.tick();
  EXPECT_DOUBLE_EQ(position.pixels(), 102.5);
  scroller.stopScrollingDown();
  scroller.startScrollingUp(1);
  scroller.tick();
  EXPECT_DOUBLE_EQ(position.pixels(), 97.5);
  scroller.stopScrolling();
  EXPECT_FALSE(active);
  EXPECT_EQ(AxisOffset({100, 100}).toString(), "[AxisOffset] - leading: 100, trailing: 100");
}

TEST(DocumentScrollerTest, ItMovesTheAttachedPositionAndItsListenersFollowIt) {
  DocumentScroller scroller;
  EXPECT_THROW(scroller.scrollOffset(), EditorException);
  RecordedPosition first(10, 900, 700);
  RecordedPosition second(0, 900, 700);
  std::vector<QString> heard;
  scroller.attach(&first);
  scroller.addScrollChangeListener(QStringLiteral("a"), [&] { heard.push_back(QStringLiteral("a")); });
  scroller.addScrollChangeListener(QStringLiteral("b"), [&] { heard.push_back(QStringLiteral("b")); });
  // Registering a key again replaces its listener, so one jump gives "a2" and "b" and the first
  // "a" stays silent.
  scroller.addScrollChangeListener(QStringLiteral("a"), [&] { heard.push_back(QStringLiteral("a2")); });
  scroller.jumpBy(20);
  EXPECT_EQ(first.pixels(), 30);
  EXPECT_EQ(heard, (std::vector<QString>{"a2", "b"}));
  scroller.animateTo(400);
  ASSERT_EQ(first.animations.size(), 1u);
  // The call named no duration, so this is the scroller's default.
  EXPECT_EQ(first.animations[0].ms, 150);
  // Moved to another position: the old one is no longer heard.
  scroller.attach(&second);
  heard.clear();
  first.jumpTo(0);
  EXPECT_TRUE(heard.empty());
  second.jumpTo(5);
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_EQ(scroller.maxScrollExtent(), 900);
}

// The position's own animation, retargeted while it runs: it goes on from
// where the view is, never back and never ahead before it starts again.
TEST(DocumentScrollerTest, ARetargetedAnimationGoesOnFromTheCurrentOffset) {
  class JumpingPosition final : public ScrollPosition {
   public:
    double pixels() const override { return pixels_; }
    double maxScrollExtent() const override { return 5000; }
    double viewportDimension() const override { return 700; }
    void jumpTo(double offset) override {
      pixels_ = offset;
      jumps.push_back(offset);
      changed();
    }
    std::vector<double> jumps;

   private:
    double pixels_ = 0;
  };
  JumpingPosition position;
  // Gives up silently after 20 seconds, so a stuck animation shows in the checks that follow
  // rather than as a hang.
  auto runUntil = [&](const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  };
  position.animateTo(300, 2000, QEasingCurve(QEasingCurve::Linear));
  EXPECT_TRUE(position.isAnimating());
  EXPECT_EQ(position.destinationPixels(), 300);
  runUntil([&] { return position.pixels() > 0; });
  const double from = position.pixels();
  // Counted before the retarget, so that a jump made inside animateTo itself is checked too.
  const std::size_t before = position.jumps.size();
  position.animateTo(600, 200, QEasingCurve(QEasingCurve::OutCubic));
  EXPECT_EQ(position.destinationPixels(), 600);
  runUntil([&] { return !position.isAnimating(); });
  ASSERT_GT(position.jumps.size(), before);
  for (std::size_t i = before; i < position.jumps.size(); ++i) {
    EXPECT_GT(position.jumps[i], i == before ? from : position.jumps[i - 1]);
  }
  EXPECT_EQ(position.pixels(), 600);
  // Once more after it stopped, back up, then at once.
  position.animateTo(100, 50, QEasingCurve(QEasingCurve::OutCubic));
  // A duration of 0 lands at once and must also cancel the animation to 100 begun just before.
  position.animateTo(40, 0, QEasingCurve());
  EXPECT_FALSE(position.isAnimating());
  EXPECT_EQ(position.pixels(), 40);
  // Gives a leftover step of the cancelled animation the chance to run and move the offset away
  // from 40.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(position.pixels(), 40);
  position.animateTo(0, 100, QEasingCurve(QEasingCurve::OutCubic));
  const std::size_t back = position.jumps.size();
  runUntil([&] { return !position.isAnimating(); });
  for (std::size_t i = back; i < position.jumps.size(); ++i) {
    EXPECT_LT(position.jumps[i], i == back ? 40 : position.jumps[i - 1]);
  }
  EXPECT_EQ(position.pixels(), 0);
}

// A view's position may go before its creator's scroller: the scroller lets
// go of it (and its destructor leaves it alone), while a second scroller on
// the same position keeps working until then.
TEST(DocumentScrollerTest, APositionThatGoesFirstLeavesItsScrollersWithoutOne) {
  auto scroller = std::make_unique<DocumentScroller>();
  DocumentScroller other;
  {
    RecordedPosition position(0, 900, 700);
    scroller->attach(&position);
    other.attach(&position);
    // Detaching one scroller must leave the other attached, and attaching again must work as
    // before.
    other.detach();
    other.attach(&position);
    scroller->jumpBy(12);
    // The offset is read from the shared position, so a jump through one scroller shows in the
    // other.
    EXPECT_EQ(other.offset(), 12);
  }
  EXPECT_FALSE(scroller->hasPosition());
  EXPECT_FALSE(other.hasPosition());
  EXPECT_THROW(scroller->scrollOffset(), EditorException);
  scroller.reset();
}

TEST(SchedulerTest, ActionsWaitForTheEndOfAPassAndNextFrameSkipsAGoneOwner) {
  // The scheduler is shared by the whole process, so beginPass() needs its endPass(), or the open
  // pass would carry over into whatever uses it next.
  Scheduler& scheduler = Scheduler::instance();
  std::vector<int> ran;
  scheduler.runAsSoonAsPossible([&] { ran.push_back(1); });
  EXPECT_EQ(ran, std::vector<int>{1});
  scheduler.beginPass();
  scheduler.runAsSoonAsPossible([&] { ran.push_back(2); }, QStringLiteral("later"));
  EXPECT_EQ(ran, std::vector<int>{1});
  scheduler.endPass();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));

  auto kept = std::make_unique<QObject>();
  auto gone = std::make_unique<QObject>();
  Frames::onNextFrame(kept.get(), [&] { ran.push_back(3); });
  Frames::onNextFrame(gone.get(), [&] { ran.push_back(4); });
  gone.reset();
  // Neither callback may run inside onNextFrame(); both wait for the event loop.
  EXPECT_EQ(ran.size(), 2u);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return ran.size() == 3; }));
  // One more round, so that a callback wrongly kept for the destroyed owner would show up as a 4.
  QCoreApplication::processEvents();
  EXPECT_EQ(ran.back(), 3);
  EXPECT_EQ(ran.size(), 3u);
}

}  // namespace
}  // namespace tellwick::editor
