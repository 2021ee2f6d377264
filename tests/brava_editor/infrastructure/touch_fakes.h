#pragma once

// Stand-ins of the touch tests: a scroll position over a number, a ticker
// ticked by hand and a haptics motor that counts.

#include "brava_editor/infrastructure/haptic_feedback.h"
#include "brava_editor/presentation/scrolling.h"
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"

#include <functional>

#include <algorithm>

namespace tellwick::editor {

class NumberScrollPosition final : public ScrollPosition {
 public:
  NumberScrollPosition(double pixels, double max, double viewport) : pixels_(pixels), max_(max), viewport_(viewport) {}
  double pixels() const override { return pixels_; }
  double maxScrollExtent() const override { return max_; }
  double viewportDimension() const override { return viewport_; }
  void jumpTo(double offset) override {
    pixels_ = std::clamp(offset, 0.0, max_);
    changed();
  }

 private:
  double pixels_;
  double max_;
  double viewport_;
};

class HandTicker final : public RepeatingTimer {
 public:
  void start(int, std::function<void()> tick) override {
    tick_ = std::move(tick);
    active_ = true;
  }
  void stop() override { active_ = false; }
  bool isActive() const override { return active_; }
  // One frame, when running.
  void fire() {
    if (active_ && tick_) tick_();
  }

 private:
  std::function<void()> tick_;
  bool active_ = false;
};

class CountingHaptics final : public HapticFeedback {
 public:
  void lightImpact() override { ++impacts; }
  int impacts = 0;
};

// One finger's gestures on a manual clock, told to `pointer` in viewport
// coordinates: taps in a row, and drags held first or not.
struct TouchFingerScript {
  std::function<void(PointerEventKind, QPointF)> pointer;
  ManualGestureClock& clock;
  void tap(QPointF local, int taps = 1) {
    for (int i = 0; i < taps; ++i) {
      if (i) clock.advance(90);
      pointer(PointerEventKind::down, local);
      clock.advance(10);
      pointer(PointerEventKind::up, local);
    }
    clock.advance(400);
  }
  // Down at `from`, held `holdMs`, moved to `to` in steps, and up.
  void drag(QPointF from, QPointF to, int holdMs = 0, int steps = 8) {
    pointer(PointerEventKind::down, from);
    clock.advance(holdMs);
    for (int i = 1; i <= steps; ++i) {
      clock.advance(16);
      pointer(PointerEventKind::move, from + (to - from) * i / steps);
    }
    clock.advance(16);
    pointer(PointerEventKind::up, to);
    clock.advance(400);
  }
};

}  // namespace tellwick::editor
