/*
 * Replays scripted pointer events against an eager pan recognizer and checks when it claims a
 * pointer and what its callbacks report. The first test drives the recognizer alone: runDrag turns
 * a script into timed events, logs the callbacks as strings, and the whole log is compared. The
 * second puts it in an arena beside a rival and sets a permitted claim against a vetoed one. The
 * last feeds samples straight to the velocity tracker, with no gesture around it.
 */
#include "brava_editor/infrastructure/drag_gesture_recognizer.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

// One pointer event of a script: after `waitMs`, at (x, y).
struct Step {
  PointerEventKind kind;
  double x = 0;
  double y = 0;
  // Counted from the step before. The fling cases lift with a wait of 0, so that no pause after
  // the last move slows the measured speed.
  int waitMs = 10;
  int pointer = 1;
};

struct DragCase {
  const char* name;
  PointerDeviceKind device;
  std::vector<Step> steps;
  // None: the recognizer has no veto.
  std::optional<bool> canAccept;
  QStringList expected;
};

QString point(const QPointF& p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); }

// Runs one case on a fresh recognizer without an arena. The log keeps the order in which the
// callbacks fired, so a missing, extra or misplaced one changes the result.
QStringList runDrag(const DragCase& c) {
  EagerPanGestureRecognizer pan;
  // With `down`, the start is reported where the finger landed and the first update carries the
  // whole way since: a touch that moves from 0 to 18.5 gives start@0,0 and then update+18.5,0.
  pan.dragStartBehavior = DragStartBehavior::down;
  if (c.canAccept) pan.canAccept = [v = *c.canAccept] { return v; };
  QStringList heard;
  pan.onStart = [&](const DragStartDetails& d) { heard << "start@" + point(d.localPosition); };
  pan.onUpdate = [&](const DragUpdateDetails& d) { heard << "update+" + point(d.delta) + "@" + point(d.localPosition); };
  pan.onEnd = [&](const DragEndDetails& d) { heard << "end v=" + point(d.velocity) + QStringLiteral(" p=%1").arg(d.primaryVelocity); };
  pan.onCancel = [&] { heard << "cancel"; };
  qint64 now = 1000;
  for (const Step& step : c.steps) {
    now += step.waitMs;
    // The global position lies (100, 200) away from the local one, so a callback that mixed them
    // up would show in the log as start@100,200 instead of start@0,0.
    PointerEvent event{step.pointer, step.kind, c.device, QPointF(step.x, step.y), QPointF(step.x + 100, step.y + 200), now};
    if (step.kind == PointerEventKind::down) {
      pan.addPointer(event);
    } else {
      pan.handleEvent(event);
    }
  }
  return heard;
}

using K = PointerEventKind;

TEST(EagerPanGestureRecognizerTest, ClaimsAfterTheHitSlopAndReportsOnlyVerticalFlings) {
  const auto touch = PointerDeviceKind::touch;
  const auto mouse = PointerDeviceKind::mouse;
  // The slop limits are exclusive: exactly 18 px by touch or 1 px by mouse is still no drag. In
  // the two-finger case the first finger's move from 30 to 40 yields no update, the update of 5 is
  // the second finger's way from 200 to 205, and the two lifts give a single end.
  const std::vector<DragCase> cases{
      {"an 18 px touch drag is not claimed", touch, {{K::down, 0, 0}, {K::move, 18, 0, 100}, {K::up, 18, 0, 100}}, {}, {"cancel"}},
      {"an 18.5 px touch drag is claimed", touch, {{K::down, 0, 0}, {K::move, 18.5, 0, 100}, {K::up, 18.5, 0, 100}}, {},
       {"start@0,0", "update+18.5,0@18.5,0", "end v=0,0 p=0"}},
      {"a mouse drag past 1 px is claimed", mouse, {{K::down, 0, 0}, {K::move, 1.5, 0, 100}, {K::up, 1.5, 0, 100}}, {},
       {"start@0,0", "update+1.5,0@1.5,0", "end v=0,0 p=0"}},
      {"a mouse drag of 1 px is not", mouse, {{K::down, 0, 0}, {K::move, 1, 0, 100}, {K::up, 1, 0, 100}}, {}, {"cancel"}},
      {"moves add up before the claim", touch, {{K::down, 0, 0}, {K::move, 10, 0, 100}, {K::move, 20, 0, 100}, {K::up, 20, 0, 100}}, {},
       {"start@0,0", "update+20,0@20,0", "end v=0,0 p=0"}},
      {"canAccept false cancels on lift", touch, {{K::down, 0, 0}, {K::move, 40, 0, 50}, {K::move, 80, 0, 50}, {K::up, 80, 0, 50}}, false,
       {"cancel"}},
      {"canAccept true takes it", touch, {{K::down, 0, 0}, {K::move, 30, 0, 100}, {K::up, 30, 0, 100}}, true,
       {"start@0,0", "update+30,0@30,0", "end v=0,0 p=0"}},
      // 95 px every 10 ms: 9,500 px/s, diagonally.
      {"a 9,500 px/s fling reports (0, 8000)", touch,
       {{K::down, 0, 0}, {K::move, 95, 95}, {K::move, 190, 190}, {K::move, 285, 285}, {K::up, 285, 285, 0}}, {},
       {"start@0,0", "update+95,95@95,95", "update+95,95@190,190", "update+95,95@285,285", "end v=0,8000 p=8000"}},
      {"an upward fling reports -8000", touch,
       {{K::down, 0, 400}, {K::move, 0, 305}, {K::move, 0, 210}, {K::up, 0, 210, 0}}, {},
       {"start@0,400", "update+0,-95@0,305", "update+0,-95@0,210", "end v=0,-8000 p=-8000"}},
      {"a 1,000 px/s fling keeps its speed", touch,
       {{K::down, 0, 0}, {K::move, 0, 10}, {K::move, 0, 20}, {K::move, 0, 30}, {K::up, 0, 30, 0}}, {},
       {"start@0,0", "update+0,20@0,20", "update+0,10@0,30", "end v=0,1000 p=1000"}},
      {"a slow release is no fling", touch,
       {{K::down, 0, 0}, {K::move, 0, 19, 500}, {K::move, 0, 19.4, 20}, {K::move, 0, 19.8, 20}, {K::up, 0, 19.8, 0}}, {},
       {"start@0,0", "update+0,19@0,19", "update+0,0.4@0,19.4", "update+0,0.4@0,19.8", "end v=0,0 p=0"}},
      {"a cancelled pointer ends the drag as a release", touch, {{K::down, 0, 0}, {K::move, 0, 30, 100}, {K::cancel, 0, 30, 0}}, {},
       {"start@0,0", "update+0,30@0,30", "end v=0,0 p=0"}},
      // The second finger's own moves: no jump to where it lies.
      {"a second finger takes over without a jump", touch,
       {{K::down, 0, 0}, {K::move, 0, 30, 100}, {K::down, 200, 200, 10, 2}, {K::move, 0, 40, 10}, {K::move, 200, 205, 10, 2},
        {K::up, 200, 205, 100, 2}, {K::up, 0, 40, 100}},
       {},
       {"start@0,0", "update+0,30@0,30", "update+0,5@200,205", "end v=0,0 p=0"}},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(runDrag(c), c.expected);
  }
}

// Allowed, the pan wins during the move and the rival is rejected there and then. Vetoed, the
// arena has no winner until the finger lifts.
TEST(EagerPanGestureRecognizerTest, InAnArenaTheClaimRejectsTheOthersAndAVetoLeavesThePointer) {
  struct Rival final : GestureArenaMember {
    QStringList heard;
    void acceptGesture(int) override { heard << "accepted"; }
    void rejectGesture(int) override { heard << "rejected"; }
  };
  for (const bool allow : {true, false}) {
    SCOPED_TRACE(allow);
    GestureArena arena;
    Rival rival;
    EagerPanGestureRecognizer pan;
    pan.setArena(&arena);
    pan.canAccept = [&] { return allow; };
    bool started = false;
    pan.onStart = [&](const DragStartDetails&) { started = true; };
    // Both members must be in before the arena closes, so that the move meets a real contest.
    arena.add(1, &rival);
    pan.addPointer({1, K::down, PointerDeviceKind::touch, {0, 0}, {0, 0}, 0});
    arena.close(1);
    // 30 px is past the 18 px touch slop, so canAccept alone decides between the two outcomes.
    pan.handleEvent({1, K::move, PointerDeviceKind::touch, {0, 30}, {0, 30}, 20});
    EXPECT_EQ(started, allow);
    EXPECT_EQ(arena.winner(1), allow ? static_cast<GestureArenaMember*>(&pan) : nullptr);
    EXPECT_EQ(rival.heard, allow ? QStringList{"rejected"} : QStringList{});
    pan.handleEvent({1, K::up, PointerDeviceKind::touch, {0, 30}, {0, 30}, 40});
    arena.sweep(1);
    // Vetoed: the pan gave the pointer up at the lift and the rival takes it.
    EXPECT_EQ(rival.heard, allow ? QStringList{"rejected"} : QStringList{"accepted"});
    EXPECT_EQ(pan.state(), DragGestureRecognizer::State::ready);
  }
}

TEST(VelocityTrackerTest, FitsTheRecentSamplesOnlyAndReadsTheNewest) {
  VelocityTracker tracker;
  // 2 px per ms; of the last 20 samples, those of the last 100 ms.
  for (int i = 0; i < 25; ++i) tracker.addPosition(60 + 8 * i, {0, 100.0 + 16 * i});
  auto estimate = tracker.getVelocityEstimate();
  ASSERT_TRUE(estimate);
  EXPECT_NEAR(estimate->pixelsPerSecond.y(), 2000, 1e-6);
  EXPECT_NEAR(estimate->pixelsPerSecond.x(), 0, 1e-6);
  // The samples run from 60 to 252 ms and the window opens at 152. The oldest sample inside it is
  // i = 12 at 156 ms, and 252 - 156 = 96. The last 20 samples alone would reach back to 100 ms and
  // span 152.
  EXPECT_EQ(estimate->durationMs, 96);
  // A pause of more than 40 ms: what came before it no longer counts.
  VelocityTracker paused;
  paused.addPosition(0, {0, 0});
  paused.addPosition(10, {0, 100});
  // This comes 50 ms after the sample before, so the 100 px jump is dropped. What is left is 1 px
  // in 10 ms, or 100 px/s: two samples must be enough for an estimate.
  paused.addPosition(60, {0, 101});
  paused.addPosition(70, {0, 102});
  estimate = paused.getVelocityEstimate();
  ASSERT_TRUE(estimate);
  EXPECT_NEAR(estimate->pixelsPerSecond.y(), 100, 1e-6);
  // A slowing pointer is read at its newest sample: y = 500 t + 2000 t^2
  // (t in seconds before the newest) moves at 500 px/s now, while a line
  // through the same window would say about 700.
  VelocityTracker slowing;
  // Ten samples, 10 ms apart over 90 ms, stay within both the 100 ms window and the 40 ms gap
  // limit, so the whole curve takes part in the fit.
  for (int ms = -90; ms <= 0; ms += 10) {
    const double t = ms / 1000.0;
    slowing.addPosition(1000 + ms, {0, 500 * t + 2000 * t * t});
  }
  estimate = slowing.getVelocityEstimate();
  ASSERT_TRUE(estimate);
  EXPECT_NEAR(estimate->pixelsPerSecond.y(), 500, 1e-3);
}

}  // namespace
}  // namespace tellwick::editor
