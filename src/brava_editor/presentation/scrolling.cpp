/*
 * Drives scrolling by calling jumpTo on a scroll position, either once, on each frame of an
 * animation or on each timer tick. A position owns one reusable animation, and controllers
 * attached to it pass its change notices on to their own listeners. During a drag, the auto-scroll
 * is enabled first and then given a region; each tick compares that region with the viewport's
 * edge zones and jumps by a step that grows with depth. Work that must wait goes through two
 * queues: one emptied by a zero timer, the other when the outermost layout pass ends.
 */
#include "brava_editor/presentation/scrolling.h"

#include <QCoreApplication>
#include <QThread>

#include "brava_editor/core/editor_exception.h"
#include "platform/log/logger.h"

#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace tellwick::editor {

namespace {

const Logger& scrollingLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.scrolling"));
  return log;
}

const Logger& scrollingGesturesLog() {
  static const Logger& log = Logger::get(QStringLiteral("editor.gestures"));
  return log;
}

const Logger& scrollingSchedulerLog() {
  static const Logger& log = Logger::get(QStringLiteral("infrastructure.scheduler"));
  return log;
}

// The level test here comes after the caller has built its message, so a caller on a hot path
// tests the level itself before formatting.
void scrollingFinest(const QString& message) {
  if (scrollingLog().isLoggable(Level::FINEST)) scrollingLog().finest(message);
}

}  // namespace

// Clears the pointer directly: detach() would erase from the very list this loop is walking.
ScrollPosition::~ScrollPosition() {
  for (ScrollController* controller : controllers_) controller->position_ = nullptr;
}

void ScrollPosition::animateTo(double offset, int durationMs, const QEasingCurve& curve) {
  // Stopped before an immediate jump too, or the old animation's next frame would pull the offset
  // away from the new one.
  if (animation_) animation_->stop();
  if (durationMs <= 0) {
    jumpTo(offset);
    return;
  }
  // One animation, retargeted at each call: a keystroke that starts a line
  // below the view starts a scroll while the last one may still run.
  if (!animation_) {
    animation_ = std::make_unique<QVariantAnimation>();
    // Each frame goes through the virtual jumpTo, so an animated scroll obeys the same limits as a
    // direct one. The position owns the animation, which keeps the captured pointer valid while
    // frames arrive.
    QObject::connect(animation_.get(), &QVariantAnimation::valueChanged,
                     [this](const QVariant& value) { jumpTo(value.toDouble()); });
  }
  {
    // A stopped animation reports the value at its old time when its ends
    // change: nothing may jump before it starts again from the offset, and
    // it starts as a new one would, at its start value.
    const QSignalBlocker quiet(animation_.get());
    animation_->setDuration(durationMs);
    animation_->setEasingCurve(curve);
    animation_->setStartValue(pixels());
    animation_->setEndValue(offset);
    animation_->setCurrentTime(0);
  }
  animation_->start();
}

// At 1500 px/s the distance is 1500² / 6000 = 375 px and the duration 500 ms. OutQuad starts at
// twice its average speed, 2 * 375 / 0.5 = 1500 px/s, so the motion begins at the given velocity.
// A target cut short by an extent keeps the full duration and so starts slower.
void ScrollPosition::goBallistic(double velocity) {
  // A fling over the distance a decelerating motion covers (v² / 2a).
  constexpr double kDeceleration = 3000;
  // Squaring loses the sign, so it is put back: -1500 gives -375.
  const double distance = std::copysign(velocity * velocity / (2 * kDeceleration), velocity);
  // std::clamp needs the minimum extent to be no greater than the maximum.
  const double target = std::clamp(pixels() + distance, minScrollExtent(), maxScrollExtent());
  const int duration = static_cast<int>(std::abs(velocity) / kDeceleration * 1000);
  // Speeds under 3 px/s truncate to 0 ms, which animateTo would treat as a jump.
  animateTo(target, std::max(duration, 1), QEasingCurve(QEasingCurve::OutQuad));
}

// With an animation from 100 to 300 now showing 200, a delta of 50 moves the start to 150 and the
// offset to 250. The end becomes 350 when the change lies above the destination and stays 300
// otherwise.
void ScrollPosition::followContent(double delta, bool aboveDestination) {
  if (isAnimating()) {
    // Its next frame would undo the jump below.
    const QSignalBlocker quiet(animation_.get());
    // Changing either end can make a running animation report a new value at once; with signals
    // blocked, that does not reach jumpTo halfway through the shift.
    animation_->setStartValue(animation_->startValue().toDouble() + delta);
    if (aboveDestination) animation_->setEndValue(animation_->endValue().toDouble() + delta);
  }
  jumpTo(pixels() + delta);
}

bool ScrollPosition::isAnimating() const {
  return animation_ && animation_->state() == QAbstractAnimation::Running;
}

double ScrollPosition::destinationPixels() const {
  return isAnimating() ? animation_->endValue().toDouble() : pixels();
}

ScrollController::~ScrollController() { detach(); }

// Passing null just detaches. The listeners belong to the controller, not to the position, so they
// carry over to the next position attached.
void ScrollController::attach(ScrollPosition* position) {
  detach();
  position_ = position;
  if (!position_) return;
  position_->controllers_.push_back(this);
  handle_ = position_->addListener([this] {
    // Works on a copy, so a listener may add or remove listeners while being called; one removed
    // during the round is still called in that round.
    const auto listeners = listeners_;
    for (const auto& [key, listener] : listeners) listener();
  });
}

// Does nothing to a position that died first, since its destructor has already cleared the
// pointer. The back pointer must go along with the listener, or the position would later write to
// a controller that no longer exists.
void ScrollController::detach() {
  if (position_) {
    position_->removeListener(handle_);
    std::erase(position_->controllers_, this);
  }
  position_ = nullptr;
}

// The header's offset, extent and movement calls all come through here, so they throw as well
// while nothing is attached; hasPosition() tells beforehand.
ScrollPosition& ScrollController::position() const {
  if (!position_) throw EditorException(QStringLiteral("The scroller has no scroll position attached"));
  return *position_;
}

void ScrollController::addScrollChangeListener(const QString& key, std::function<void()> listener) {
  for (auto& entry : listeners_) {
    if (entry.first == key) {
      entry.second = std::move(listener);
      return;
    }
  }
  listeners_.emplace_back(key, std::move(listener));
}

void ScrollController::removeScrollChangeListener(const QString& key) {
  std::erase_if(listeners_, [&](const auto& entry) { return entry.first == key; });
}

// Drops the listeners only; the position stays attached until detach() or destruction.
void ScrollController::dispose() { listeners_.clear(); }

QString AxisOffset::toString() const {
  return QStringLiteral("[AxisOffset] - leading: %1, trailing: %2").arg(leading).arg(trailing);
}

// Queued notices share the flag. One that fires after this object is gone finds it false and
// returns before touching a member.
AutoScrollController::~AutoScrollController() {
  *alive_ = false;
  detachScrollable();
}

// Both callbacks are kept and asked again when needed, while the change listener goes on the
// position returned during this call.
void AutoScrollController::attachScrollable(std::function<ViewportBox()> viewport,
                                            std::function<ScrollPosition*()> position,
                                            std::unique_ptr<RepeatingTimer> ticker) {
  detachScrollable();
  ticker_ = ticker ? std::move(ticker) : std::make_unique<QtRepeatingTimer>();
  viewport_ = std::move(viewport);
  position_ = std::move(position);
  listenedPosition_ = position_ ? position_() : nullptr;
  if (listenedPosition_) {
    // Listeners hear of a scroll after the pass that applied it.
    // One notice however many changes come before it.
    positionListener_ = listenedPosition_->addListener([this, alive = alive_] {
      if (notifyQueued_) return;
      notifyQueued_ = true;
      QTimer::singleShot(0, [this, alive] {
        if (!*alive) return;
        notifyQueued_ = false;
        // A detach may come between the queueing and this turn of the event loop; the notice is
        // then dropped.
        if (isAttached()) notifyListeners();
      });
    });
  }
}

// Must run while the listened position still exists, because it calls into it. Repeated calls are
// harmless, as each pointer is tested and then cleared.
void AutoScrollController::detachScrollable() {
  // The position may go with its view: no listener is left on it.
  if (listenedPosition_) listenedPosition_->removeListener(positionListener_);
  listenedPosition_ = nullptr;
  if (ticker_) ticker_->stop();
  ticker_.reset();
  viewport_ = nullptr;
  position_ = nullptr;
}

// A second call during a drag returns early and keeps the first start offset, from which the delta
// is counted.
void AutoScrollController::enableAutoScrolling() {
  if (!isAttached() || autoScrolling_) return;
  ScrollPosition* position = position_();
  if (!position) return;
  autoScrolling_ = true;
  startOffset_ = position->pixels();
  delta_ = 0;
  ticker_->start(kTickMs, [this] { tick(); });
}

// Scrolling down gives a negative delta: from 200 to 260 it is -60. Once auto-scrolling has
// stopped, the value stored by the last tick is returned.
double AutoScrollController::deltaWhileAutoScrolling() const {
  ScrollPosition* position = autoScrolling_ && position_ ? position_() : nullptr;
  return position ? startOffset_ - position->pixels() : delta_;
}

// The region is forgotten, so the next drag does not scroll until it has set its own. The last
// delta stays readable until auto-scrolling is enabled again.
void AutoScrollController::disableAutoScrolling() {
  autoScrolling_ = false;
  region_.reset();
  if (ticker_) ticker_->stop();
}

void AutoScrollController::setGlobalAutoScrollRegion(const QRectF& globalRect) {
  if (autoScrolling_) region_ = globalRect;
}

// For a viewport at y 50, 600 high, with 100-pixel zones, the top zone ends at 150 and the bottom
// one starts at 550. A region whose top is at 120 is 30 deep and scrolls up 20 * 30 / 100 = 6 px;
// at 30, above the edge, it is 120 deep and scrolls 24 px. A region that meets both zones scrolls
// up.
void AutoScrollController::tick() {
  if (!region_) return;
  if (!isAttached()) {
    if (ticker_) ticker_->stop();
    ticker_.reset();
    return;
  }
  ScrollPosition* position = position_();
  if (!position) return;
  const ViewportBox box = viewport_();
  const double top = box.globalTopLeft.y();
  const double topZoneEnd = top + boundary_.leading;
  const double bottomZoneStart = top + box.size.height() - boundary_.trailing;
  if (region_->top() < topZoneEnd) {
    scrollUp(topZoneEnd - region_->top());
  } else if (region_->bottom() > bottomZoneStart) {
    scrollDown(region_->bottom() - bottomZoneStart);
  }
  delta_ = startOffset_ - position->pixels();
}

void AutoScrollController::scrollUp(double depth) {
  ScrollPosition* position = position_();
  const double step = fullDepthSpeed_ * depth / boundary_.leading;
  scrollingFinest(QStringLiteral("Scrolling up on tick"));
  scrollingFinest(QStringLiteral("Speed percent: %1").arg(depth / boundary_.leading));
  if (position->pixels() <= 0) {
    scrollingFinest(QStringLiteral("Tried to scroll up but the scroll position is already at the top"));
    return;
  }
  scrollingFinest(QStringLiteral("Jumping to: %1").arg(position->pixels() - step));
  // Near the top this may ask for a negative offset, such as 4 - 6 = -2; jumpTo has to bring it
  // back within the extents.
  position->jumpTo(position->pixels() - step);
}

void AutoScrollController::scrollDown(double depth) {
  ScrollPosition* position = position_();
  const double step = fullDepthSpeed_ * depth / boundary_.trailing;
  scrollingFinest(QStringLiteral("Scrolling down on tick"));
  scrollingFinest(QStringLiteral("Speed percent: %1").arg(depth / boundary_.trailing));
  // A document that fits its viewport, with offset and maximum both 0, stops here as well.
  if (position->pixels() >= position->maxScrollExtent()) {
    scrollingFinest(QStringLiteral("Tried to scroll down but the scroll position is already beyond the max"));
    return;
  }
  scrollingFinest(QStringLiteral("Jumping to: %1").arg(position->pixels() + step));
  position->jumpTo(position->pixels() + step);
}

// Scrolls by the least that brings the rectangle in, and not at all if it will be visible anyway.
// Say the view shows 100 on its way to 300, so 200 lies ahead: a rectangle now at 700 to 720 in a
// 600-high viewport will end at 500 to 520 and needs no new scroll.
void AutoScrollController::ensureGlobalRectIsVisible(const QRectF& globalRect) {
  if (!isAttached()) return;
  ScrollPosition* position = position_();
  if (!position) return;
  const ViewportBox box = viewport_();
  // Judged where a running scroll will end, so a scroll already under way (the typewriter's) is not undone;
  // the rectangle was measured on screen, at the shown offset.
  const double ahead = position->destinationPixels() - position->shownPixels();
  const QRectF local(globalRect.topLeft() - box.globalTopLeft - QPointF(0, ahead), globalRect.size());
  const double beyondTop = local.top() < 0 ? -local.top() : 0;
  const double beyondBottom = std::max(0.0, local.bottom() - box.size.height());
  // Formatted only when logged: every keystroke comes through here.
  if (scrollingLog().isLoggable(Level::FINEST)) {
    scrollingFinest(QStringLiteral("Ensuring extent is visible."));
    scrollingFinest(QStringLiteral(" - beyond top: %1").arg(beyondTop));
    scrollingFinest(QStringLiteral(" - beyond bottom: %1").arg(beyondBottom));
  }
  double target;
  // The top is tested first, so a rectangle that sticks out at both ends is aligned by its top
  // edge.
  if (beyondTop > 0) {
    target = position->destinationPixels() - beyondTop;
  } else if (beyondBottom > 0) {
    target = position->destinationPixels() + beyondBottom;
  } else {
    return;
  }
  // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  target = std::clamp(target, 0.0, std::max(0.0, position->maxScrollExtent()));
  if (scrollingLog().isLoggable(Level::FINEST)) scrollingFinest(QStringLiteral("Animating scroll offset to: %1").arg(target));
  position->animateTo(target, kEnsureVisibleMs, QEasingCurve(QEasingCurve::OutCubic));
}

void AutoScrollController::goBallistic(double velocity) {
  ScrollPosition* position = position_ ? position_() : nullptr;
  if (!position) return;
  if (position->maxScrollExtent() > 0) position->goBallistic(velocity);
  // Called as soon as the fling has started, not when it ends, and also when the content is too
  // short to scroll.
  if (onPointersRestored) onPointersRestored();
}

AutoScroller::AutoScroller(std::unique_ptr<RepeatingTimer> ticker)
    : ticker_(ticker ? std::move(ticker) : std::make_unique<QtRepeatingTimer>()) {}

// The speed is stored before the early return, so repeated calls change the pace without
// restarting the timer. Both directions share this one speed, and the latest call sets it.
void AutoScroller::startScrollingUp(double speed) {
  speed_ = speed;
  if (up_) return;
  if (scrollingGesturesLog().isLoggable(Level::FINEST)) scrollingGesturesLog().finest(QStringLiteral("Starting to auto-scroll up"));
  up_ = true;
  if (!ticker_->isActive()) ticker_->start(AutoScrollController::kTickMs, [this] { tick(); });
}

void AutoScroller::startScrollingDown(double speed) {
  speed_ = speed;
  if (down_) return;
  if (scrollingGesturesLog().isLoggable(Level::FINEST)) scrollingGesturesLog().finest(QStringLiteral("Starting to auto-scroll down"));
  down_ = true;
  if (!ticker_->isActive()) ticker_->start(AutoScrollController::kTickMs, [this] { tick(); });
}

void AutoScroller::stopScrollingUp() {
  if (!up_) return;
  up_ = false;
  // The other direction may still be scrolling.
  if (!down_) ticker_->stop();
}

void AutoScroller::stopScrollingDown() {
  if (!down_) return;
  down_ = false;
  if (!up_) ticker_->stop();
}

void AutoScroller::stopScrolling() {
  stopScrollingUp();
  stopScrollingDown();
}

// Moves 5 px times the speed, so 10 px at speed 2. Without a position it only logs a warning and
// the timer keeps running, so a position set later is picked up on the next tick.
void AutoScroller::tick() {
  const Logger& log = scrollingGesturesLog();
  for (const bool up : {true, false}) {
    if (up ? !up_ : !down_) continue;
    if (!position_) {
      log.warning(up ? QStringLiteral("Tried to scroll up but the scroll position is null")
                     : QStringLiteral("Tried to scroll down but the scroll position is null"));
      continue;
    }
    if (up && position_->pixels() > 0) {
      position_->jumpTo(position_->pixels() - kMaxSpeed * speed_);
    } else if (!up && position_->pixels() < position_->maxScrollExtent()) {
      position_->jumpTo(position_->pixels() + kMaxSpeed * speed_);
    }
  }
}

void Frames::onNextFrame(QObject* context, std::function<void()> callback) {
  QPointer<QObject> guard(context);
  // The shared queue below has no lock, so only the application's own thread may use it; other
  // threads, and calls made before the application object exists, get a timer of their own.
  if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
    QTimer::singleShot(0, context, [guard, callback = std::move(callback)] {
      if (guard) callback();
    });
    return;
  }
  // One zero timer for them all: a posted call writes to the event loop's
  // wake-up every time, a timer that is due wakes nothing up.
  struct Due {
    QTimer timer;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> calls;
  };
  // Created on first use and never deleted, so no destructor runs on the timer at exit.
  static Due* const due = [] {
    auto* made = new Due;
    made->timer.setSingleShot(true);
    made->timer.setInterval(0);
    QObject::connect(&made->timer, &QTimer::timeout, [made] {
      // Takes the list out first: a callback that asks for another frame adds to a fresh list and
      // starts the timer again, instead of growing the list being walked.
      const auto calls = std::exchange(made->calls, {});
      for (const auto& [alive, call] : calls) {
        // Tested just before each call, since an earlier callback in the round may have destroyed
        // a later one's context.
        if (alive) call();
      }
    });
    return made;
  }();
  due->calls.emplace_back(std::move(guard), std::move(callback));
  if (!due->timer.isActive()) due->timer.start();
}

Scheduler& Scheduler::instance() {
  static Scheduler scheduler;
  return scheduler;
}

// Outside a pass the action has already finished when this returns, so a caller must be ready for
// its effects at once. Inside a pass, actions run later in the order they were queued.
void Scheduler::runAsSoonAsPossible(std::function<void()> action, const QString& debugLabel) {
  const Logger& log = scrollingSchedulerLog();
  const bool loggable = log.isLoggable(Level::INFO);
  if (loggable) log.info(QStringLiteral("Running action as soon as possible: '") + debugLabel + QStringLiteral("'."));
  if (isInPass()) {
    if (loggable) {
      log.info(QStringLiteral("The view is being built: deferring '") + debugLabel + QStringLiteral("' to the end of the frame."));
    }
    deferred_.emplace_back(debugLabel, std::move(action));
    return;
  }
  if (loggable) log.info(QStringLiteral("No build in progress: running '") + debugLabel + QStringLiteral("' immediately."));
  action();
}

// Passes may nest: after two beginPass calls, only the second endPass runs the queue.
void Scheduler::endPass() {
  if (depth_ > 0) --depth_;
  if (depth_ > 0) return;
  // The depth is already 0 and the queue taken out, so an action that schedules another has it run
  // immediately rather than added to the list in this loop.
  auto deferred = std::exchange(deferred_, {});
  const Logger& log = scrollingSchedulerLog();
  for (auto& [label, action] : deferred) {
    if (log.isLoggable(Level::INFO)) {
      log.info(QStringLiteral("Building is done: running '") + label + QStringLiteral("' at the end of the frame."));
    }
    action();
  }
}

}  // namespace tellwick::editor
