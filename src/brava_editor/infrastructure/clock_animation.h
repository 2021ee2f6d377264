#pragma once

// A value from 0 to 1 that runs forward and in reverse over the gesture
// clock; each frame of its ticker reads the clock, so tests step it by
// advancing a manual clock and ticking.

#include "brava_editor/presentation/repeating_timer.h"

#include <functional>
#include <memory>

namespace tellwick::editor {

class GestureClock;

class ClockAnimation {
 public:
  // `clock` none: the system clock; `ticker` none: a 16 ms QTimer, running only while animating.
  ClockAnimation(int forwardMs, int reverseMs, GestureClock* clock = nullptr, std::unique_ptr<RepeatingTimer> ticker = nullptr);
  ~ClockAnimation();
  void forward();
  void reverse();
  void stop();
  // Stands at `value` at once, without a run.
  void jumpTo(double value);
  double value() const { return value_; }
  bool isAnimating() const { return target_ >= 0; }
  // Whether it is at rest at 0.
  bool isDismissed() const { return !isAnimating() && value_ <= 0; }
  void tick();
  std::function<void()> onChange;

 private:
  void runTo(double target, int durationMs);

  int forwardMs_;
  int reverseMs_;
  GestureClock* clock_;
  std::unique_ptr<RepeatingTimer> ticker_;
  double value_ = 0;
  double from_ = 0;
  double target_ = -1;
  qint64 startMs_ = 0;
  int durationMs_ = 0;
};

}  // namespace tellwick::editor
