/*
 * Counts clicks by keeping the press that is down apart from the taps already released. A press is
 * matched against the latest released tap and triggers a down callback; its release makes it the
 * first or second tap and starts a timer, or ends the sequence at the third. The next press stops
 * that timer, while a timeout or a rejected press clears the whole count. Both clocks number their
 * timers from 1, which lets the recognizer use 0 for "no timer".
 */
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"

#include <QElapsedTimer>
#include <QLineF>
#include <QTimer>
#include <memory>

namespace tellwick::editor {

namespace {

class SystemGestureClock final : public GestureClock {
 public:
  SystemGestureClock() { elapsed_.start(); }
  qint64 nowMs() const override { return elapsed_.elapsed(); }
  int startTimer(int ms, std::function<void()> fire) override {
    const int handle = next_++;
    auto* timer = new QTimer();
    timer->setSingleShot(true);
    // The entry goes before the callback runs, so cancelling this handle from inside it finds
    // nothing. Deletion is deferred because the timer's own signal is still being delivered.
    QObject::connect(timer, &QTimer::timeout, timer, [this, handle, timer, fire = std::move(fire)] {
      timers_.erase(handle);
      timer->deleteLater();
      fire();
    });
    timers_[handle] = timer;
    timer->start(ms);
    return handle;
  }
  void cancelTimer(int handle) override {
    auto it = timers_.find(handle);
    if (it == timers_.end()) return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
  }

 private:
  QElapsedTimer elapsed_;
  int next_ = 1;
  std::map<int, QTimer*> timers_;
};

}  // namespace

GestureClock& GestureClock::system() {
  static SystemGestureClock clock;
  return clock;
}

int ManualGestureClock::startTimer(int ms, std::function<void()> fire) {
  const int handle = next_++;
  timers_[handle] = Pending{now_ + ms, std::move(fire)};
  return handle;
}

// Fires due timers in order of time, with the clock standing at each one's due time. From 1000
// with timers of 300 and 40 ms, advance(500) fires at 1040, then at 1300, and ends at 1500. The
// search restarts after each callback, so a timer started there also fires if it falls due by the
// target.
void ManualGestureClock::advance(qint64 ms) {
  const qint64 target = now_ + ms;
  for (;;) {
    auto due = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due <= target && (due == timers_.end() || it->second.due < due->second.due)) due = it;
    }
    if (due == timers_.end()) break;
    now_ = due->second.due;
    auto fire = std::move(due->second.fire);
    timers_.erase(due);
    fire();
  }
  now_ = target;
}

TapSequenceGestureRecognizer::TapSequenceGestureRecognizer(GestureClock* clock)
    : clock_(clock ? clock : &GestureClock::system()) {}

TapSequenceGestureRecognizer::~TapSequenceGestureRecognizer() {
  // Nobody hears the reset of a recognizer that goes.
  onTapCancel = nullptr;
  // Also cancels the pending timer, whose callback holds a pointer to this object.
  reset();
}

// Time runs from press to press: after a press at 1000, one at 1030 is too soon and one at 1040
// fits. A distance of exactly kDoubleTapSlop still fits.
TapSequenceGestureRecognizer::PressFit TapSequenceGestureRecognizer::fitOf(const Tracker& tap,
                                                                           const QPointF& globalPosition,
                                                                           Qt::MouseButtons buttons) const {
  if (QLineF(tap.initialGlobal, globalPosition).length() > kDoubleTapSlop) return PressFit::far;
  if (clock_->nowMs() - tap.pressedAt < kDoubleTapMinTimeMs || buttons != tap.buttons) {
    return PressFit::tooSoonOrOtherButton;
  }
  return PressFit::fits;
}

void TapSequenceGestureRecognizer::startFirstPress(const TapDownDetails& details) {
  // Without a listener the press is not recorded either, so its rejection reports no onTapCancel.
  if (!onTapDown) return;
  firstTapDown_ = details;
  onTapDown(details);
}

bool TapSequenceGestureRecognizer::addPointer(const QPointF& globalPosition, const QPointF& localPosition,
                                              Qt::MouseButtons buttons) {
  if (buttons != Qt::LeftButton) return false;
  // A press while one is down (never with one mouse) starts over.
  if (tracker_) reset();
  const TapDownDetails details{globalPosition, localPosition};
  const std::optional<Tracker>& previous = secondTap_ ? secondTap_ : firstTap_;
  if (!previous) {
    startFirstPress(details);
  } else {
    // A far press is a new first tap: two quick clicks in two places
    // leave the caret at the second.
    if (fitOf(*previous, globalPosition, buttons) != PressFit::fits) {
      reset();
      startFirstPress(details);
    } else if (secondTap_) {
      if (onTripleTapDown) onTripleTapDown(details);
    } else {
      if (onDoubleTapDown) onDoubleTapDown(details);
    }
  }
  // Stopped so that a long hold cannot time out the taps counted so far; the wait starts again at
  // the release.
  stopTimer();
  tracker_ = Tracker{globalPosition, buttons, clock_->nowMs()};
  return true;
}

// Measures from the press point, not along the path: 18 away keeps the tap, 19 rejects it together
// with the earlier taps.
void TapSequenceGestureRecognizer::handleMove(const QPointF& globalPosition) {
  if (!tracker_) return;
  if (QLineF(tracker_->initialGlobal, globalPosition).length() > kTouchSlop) rejectTracker();
}

void TapSequenceGestureRecognizer::handleRelease(const QPointF& globalPosition, const QPointF& localPosition) {
  if (!tracker_) return;
  const TapUpDetails details{globalPosition, localPosition};
  const Tracker tap = *tracker_;
  // Cleared before the third tap's reset, which would otherwise treat this press as rejected.
  tracker_.reset();
  if (!firstTap_) {
    startTimerIfIdle();
    firstTap_ = tap;
    if (onTapUp) onTapUp(details);
  } else if (!secondTap_) {
    startTimerIfIdle();
    secondTap_ = tap;
    if (onDoubleTapUp) onDoubleTapUp(details);
    if (onDoubleTap) onDoubleTap();
  } else {
    reset();
    if (onTripleTapUp) onTripleTapUp(details);
    if (onTripleTap) onTripleTap();
  }
}

void TapSequenceGestureRecognizer::handleCancel() { rejectTracker(); }

void TapSequenceGestureRecognizer::rejectGesture() { rejectTracker(); }

// With firstTap_ still set, the press is a second or third one and the sequence ends without
// onTapCancel. tracker_ is emptied before reset is called, which ends the mutual recursion between
// the two.
void TapSequenceGestureRecognizer::rejectTracker() {
  if (!tracker_) return;
  tracker_.reset();
  if (!firstTap_) {
    if (firstTapDown_) {
      firstTapDown_.reset();
      if (onTapCancel) onTapCancel();
    }
  }
  reset();
}

void TapSequenceGestureRecognizer::reset() {
  stopTimer();
  secondTap_.reset();
  firstTap_.reset();
  if (tracker_) rejectTracker();
  firstTapDown_.reset();
}

void TapSequenceGestureRecognizer::startTimerIfIdle() {
  if (timer_) return;
  timer_ = clock_->startTimer(kDoubleTapTimeoutMs, [this] {
    // This handle has already fired, so it is forgotten before reset tries to cancel it.
    timer_ = 0;
    reset();
  });
}

void TapSequenceGestureRecognizer::stopTimer() {
  if (!timer_) return;
  clock_->cancelTimer(timer_);
  timer_ = 0;
}

}  // namespace tellwick::editor
