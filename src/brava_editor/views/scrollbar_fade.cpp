/*
 * Works out the scrollbar's opacity and hover blend from the clock whenever they are asked for,
 * with no ticking of its own. Scroll, hover and press events start a motion or move the fade-out
 * deadline. The callback tells of a motion's start only, so the owner has to keep repainting while
 * `isAnimating()` holds.
 */
#include "brava_editor/views/scrollbar_fade.h"

#include <algorithm>

namespace tellwick::editor {

double ScrollbarFade::Motion::at(qint64 now) const {
  // Progress is held to 0..1, so a motion read after its end stays at `to`: 150 ms into a 300 ms
  // fade from 0 to 1 gives 0.5.
  const double t = std::clamp(static_cast<double>(now - start) / duration, 0.0, 1.0);
  return from + (to - from) * t;
}

ScrollbarFade::ScrollbarFade(Timing timing, GestureClock* clock, std::function<void()> changed)
    : timing_(timing), clock_(clock ? clock : &GestureClock::system()), changed_(std::move(changed)),
      curve_(QEasingCurve::BezierSpline) {
  curve_.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1, 1));
}

ScrollbarFade::~ScrollbarFade() {
  if (timer_) clock_->cancelTimer(timer_);
}

double ScrollbarFade::opacity() const { return curve_.valueForProgress(fade_.at(clock_->nowMs())); }

bool ScrollbarFade::isAnimating() const {
  const qint64 now = clock_->nowMs();
  return now < fade_.start + fade_.duration || now < hover_.start + hover_.duration;
}

void ScrollbarFade::fadeTo(double target) {
  const qint64 now = clock_->nowMs();
  const double current = fade_.at(now);
  // Compares with the target, not the present value, so a scroll update at every frame does not
  // restart a running fade.
  if (fade_.to == target) return;
  // From where it stands, over the share of the time that is left to go.
  const int duration = std::max(1, static_cast<int>(timing_.fadeMs * std::abs(target - current)));
  // With `fadeMs` 300, turning back to 1 at 0.5 takes 150 ms. At least 1 ms is kept because
  // `Motion::at` divides by the duration.
  fade_ = Motion{current, target, now, duration};
  if (changed_) changed_();
}

// A scroll ends at every frame: the pending timer stays and only its
// deadline moves, rather than a timer made and dropped per frame.
void ScrollbarFade::startFadeOutTimer() {
  fadeOutAt_ = clock_->nowMs() + timing_.timeToFadeMs;
  if (!timer_) armFadeOutTimer(timing_.timeToFadeMs);
}

void ScrollbarFade::armFadeOutTimer(int ms) {
  timer_ = clock_->startTimer(ms, [this] {
    timer_ = 0;
    if (!fadeOutAt_) return;
    // If scrolls end at 0 and 500 ms with a 600 ms wait, the timer fires at 600, finds 500 ms left
    // and is armed again for 1100.
    const qint64 left = *fadeOutAt_ - clock_->nowMs();
    if (left > 0) {
      armFadeOutTimer(static_cast<int>(left));
      return;
    }
    fadeOutAt_.reset();
    fadeTo(0);
  });
}

// The timer itself runs on; when it fires without a deadline it does nothing.
void ScrollbarFade::cancelFadeOutTimer() { fadeOutAt_.reset(); }

void ScrollbarFade::onScrollUpdate(bool scrollable) {
  if (!scrollable) {
    cancelFadeOutTimer();
    fadeTo(0);
    return;
  }
  fadeTo(1);
  cancelFadeOutTimer();
}

void ScrollbarFade::onScrollEnd() {
  // While the thumb is held the bar must stay, so the release starts the wait instead.
  if (!dragging_) startFadeOutTimer();
}

void ScrollbarFade::onHover(bool overScrollbar) {
  if (overScrollbar) {
    fadeTo(1);
    cancelFadeOutTimer();
    if (!hovering_) {
      hovering_ = true;
      const qint64 now = clock_->nowMs();
      // Starts from the present blend, so turning back midway makes no jump. Unlike the fade, it
      // takes the whole `hoverMs` however little is left.
      hover_ = Motion{hover_.at(now), 1, now, timing_.hoverMs};
      if (changed_) changed_();
    }
  } else if (hovering_) {
    onHoverExit();
  }
}

void ScrollbarFade::onHoverExit() {
  startFadeOutTimer();
  if (!hovering_) return;
  hovering_ = false;
  const qint64 now = clock_->nowMs();
  hover_ = Motion{hover_.at(now), 0, now, timing_.hoverMs};
  if (changed_) changed_();
}

void ScrollbarFade::onThumbPressStart() {
  cancelFadeOutTimer();
  dragging_ = true;
  fadeTo(1);
}

void ScrollbarFade::onThumbPressEnd() {
  dragging_ = false;
  startFadeOutTimer();
}

}  // namespace tellwick::editor
