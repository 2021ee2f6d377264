/*
 * Moves a value between 0 and 1 in a straight line over time read from a clock, while a repeating
 * timer merely prompts the reads. A run stores its start value, target and start time, and each
 * tick computes the value afresh from these, so late or dropped ticks add no error. A target of -1
 * means rest and turns a stray tick into a no-op.
 */
#include "brava_editor/infrastructure/clock_animation.h"

#include "brava_editor/views/tap_sequence_gesture_recognizer.h"

#include <algorithm>
#include <cmath>

namespace tellwick::editor {

ClockAnimation::ClockAnimation(int forwardMs, int reverseMs, GestureClock* clock, std::unique_ptr<RepeatingTimer> ticker)
    : forwardMs_(forwardMs),
      reverseMs_(reverseMs),
      clock_(clock ? clock : &GestureClock::system()),
      ticker_(ticker ? std::move(ticker) : std::make_unique<QtRepeatingTimer>()) {}

ClockAnimation::~ClockAnimation() { ticker_->stop(); }

void ClockAnimation::forward() { runTo(1, forwardMs_); }
void ClockAnimation::reverse() { runTo(0, reverseMs_); }

void ClockAnimation::runTo(double target, int durationMs) {
  if (value_ == target) {
    stop();
    return;
  }
  from_ = value_;
  target_ = target;
  // With durationMs 200 and the value at 0.25, a run to 1 gets 150 ms. The floor of 1 keeps tick()
  // from dividing by zero.
  startMs_ = clock_->nowMs();
  // From where it stands: the rest of the way takes its share of the time.
  durationMs_ = std::max(1, static_cast<int>(std::lround(durationMs * std::abs(target - value_))));
  if (!ticker_->isActive()) ticker_->start(16, [this] { tick(); });
}

void ClockAnimation::stop() {
  target_ = -1;
  ticker_->stop();
}

void ClockAnimation::jumpTo(double value) {
  stop();
  value_ = std::clamp(value, 0.0, 1.0);
}

void ClockAnimation::tick() {
  if (target_ < 0) return;
  const double progress = std::clamp(double(clock_->nowMs() - startMs_) / durationMs_, 0.0, 1.0);
  value_ = from_ + (target_ - from_) * progress;
  if (progress >= 1) {
    value_ = target_;
    stop();
  }
  // Comes last, so on the final tick the listener reads the exact target and isAnimating() is
  // already false.
  if (onChange) onChange();
}

}  // namespace tellwick::editor
