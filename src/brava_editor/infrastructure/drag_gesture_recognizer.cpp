/*
 * Turns raw downs, moves, ups and cancels into one drag with a start, updates and an end that may
 * carry a fling velocity. addPointer enters a pointer and makes the recognizer `possible`;
 * handleEvent sums the movement until it passes the slop and claims the pointer, and acceptGesture
 * begins the drag. From then on only the active pointer is reported. Ups, cancels, rejections and
 * a change of buttons all go through giveUpPointer, and the last pointer out ends the sequence in
 * finish. Each pointer's own VelocityTracker supplies the estimate that decides on a fling.
 */
#include "brava_editor/infrastructure/drag_gesture_recognizer.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace tellwick::editor {

namespace {

double squaredLength(const QPointF& p) { return p.x() * p.x() + p.y() * p.y(); }

// The slope of the least-squares line through (t, v).
double leastSquaresSlope(const std::vector<double>& t, const std::vector<double>& v) {
  const double n = static_cast<double>(t.size());
  double st = 0, sv = 0, stt = 0, stv = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    st += t[i];
    sv += v[i];
    stt += t[i] * t[i];
    stv += t[i] * v[i];
  }
  const double denominator = n * stt - st * st;
  // Fewer than two samples, or samples all at one time, determine no line; zero is returned
  // instead of dividing by almost nothing.
  if (std::abs(denominator) < 1e-12) return 0;
  return (n * stv - st * sv) / denominator;
}

double determinant3(const double m[3][3]) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The velocity at t = 0 of the least-squares parabola through (t, v): a
// pointer that slows or speeds up within the window is read at its newest
// sample, not at the window's average. Falls back to the line with fewer
// than three samples or when the samples leave the parabola undetermined.
double leastSquaresVelocity(const std::vector<double>& t, const std::vector<double>& v) {
  if (t.size() < 3) return leastSquaresSlope(t, v);
  // Normal equations of v = a + b t + c t^2.
  double s[5] = {0, 0, 0, 0, 0};
  double r[3] = {0, 0, 0};
  // Afterwards s[k] is the sum of t^k for k up to 4, and r[k] the sum of v t^k for k up to 2.
  for (std::size_t i = 0; i < t.size(); ++i) {
    double power = 1;
    for (int k = 0; k < 5; ++k) {
      s[k] += power;
      if (k < 3) r[k] += power * v[i];
      power *= t[i];
    }
  }
  const double m[3][3] = {{s[0], s[1], s[2]}, {s[1], s[2], s[3]}, {s[2], s[3], s[4]}};
  const double det = determinant3(m);
  // Scale-aware: t is in seconds, so the entries shrink with its powers.
  if (std::abs(det) <= 1e-9 * std::abs(s[0] * s[2] * s[4])) return leastSquaresSlope(t, v);
  // Cramer's rule: r replaces the second column, so the quotient is b, the parabola's slope at t =
  // 0. Samples 0, 1 and 4 at -0.02, -0.01 and 0 s lie on 4 + 400t + 10000t^2 and give 400 px/s,
  // where the line would give 200.
  const double mb[3][3] = {{s[0], r[0], s[2]}, {s[1], r[1], s[3]}, {s[2], r[2], s[4]}};
  return determinant3(mb) / det;
}

}  // namespace

void VelocityTracker::addPosition(qint64 timeMs, const QPointF& position) {
  samples_.push_back({timeMs, position});
  while (samples_.size() > static_cast<std::size_t>(kHistorySize)) samples_.pop_front();
}

std::optional<VelocityEstimate> VelocityTracker::getVelocityEstimate() const {
  if (samples_.empty()) return std::nullopt;
  const Sample& newest = samples_.back();
  std::vector<double> t, x, y;
  const Sample* oldest = &newest;
  const Sample* previous = &newest;
  // Walks from newest to oldest and stops at the first break, so nothing before a pause counts: of
  // samples at 0, 10, 60 and 70 ms, the 50 ms gap leaves only the last two. The newest has age and
  // gap 0 and is always taken.
  for (auto it = samples_.rbegin(); it != samples_.rend(); ++it) {
    const qint64 age = newest.time - it->time;
    const qint64 gap = previous->time - it->time;
    if (age > kHorizonMs || gap > kAssumePointerMoveStoppedMs) break;
    // Seconds before the newest sample, so the slope is in pixels per second.
    t.push_back(-static_cast<double>(age) / 1000.0);
    x.push_back(it->position.x());
    y.push_back(it->position.y());
    oldest = &*it;
    previous = &*it;
  }
  VelocityEstimate estimate;
  estimate.durationMs = newest.time - oldest->time;
  estimate.offset = newest.position - oldest->position;
  // A single sample, or several within the same millisecond, leaves the velocity at zero.
  if (t.size() >= 2 && estimate.durationMs > 0) estimate.pixelsPerSecond = QPointF(leastSquaresVelocity(t, x), leastSquaresVelocity(t, y));
  return estimate;
}

DragGestureRecognizer::DragGestureRecognizer() = default;

// The arena was given a raw pointer to this object, so it has to drop it here. A drag still
// running ends silently, with neither onEnd nor onCancel.
DragGestureRecognizer::~DragGestureRecognizer() {
  if (arena_) arena_->forget(this);
  trackers_.clear();
}

double DragGestureRecognizer::hitSlop(PointerDeviceKind kind) const {
  if (kind == PointerDeviceKind::mouse) return 1.0;
  return touchSlop.value_or(kTouchSlop);
}

// Added up per move, this measures the path and not the displacement: 10 px right and 10 px back
// count as 20. The vertical recognizer's override is signed, so there the two would cancel out.
double DragGestureRecognizer::globalDistanceOf(const QPointF& globalDelta) const {
  return QLineF(QPointF(), globalDelta).length();
}

bool DragGestureRecognizer::hasSufficientGlobalDistanceToAccept(PointerDeviceKind kind) const {
  // A device's touchSlop is the hit slop, and the pan slop is twice that: 10 gives 20 px. A mouse
  // ignores it.
  const double panSlop = kind == PointerDeviceKind::mouse ? kMousePanSlop : (touchSlop ? 2 * *touchSlop : kPanSlop);
  return std::abs(globalDistanceMoved_) > panSlop;
}

bool DragGestureRecognizer::isFlingGesture(const VelocityEstimate& estimate, PointerDeviceKind kind) const {
  const double slop = hitSlop(kind);
  return squaredLength(estimate.pixelsPerSecond) > kMinFlingVelocity * kMinFlingVelocity && squaredLength(estimate.offset) > slop * slop;
}

// Caps the speed but keeps the direction: (12000, 16000) has speed 20000 and is scaled by 0.4 to
// (4800, 6400). No value means only that there is no fling; finish still reports the end, with
// zero velocity.
std::optional<DragEndDetails> DragGestureRecognizer::considerFling(const VelocityEstimate& estimate,
                                                                   PointerDeviceKind kind) const {
  if (!isFlingGesture(estimate, kind)) return std::nullopt;
  QPointF velocity = estimate.pixelsPerSecond;
  const double speed = std::sqrt(squaredLength(velocity));
  if (speed > kMaxFlingVelocity) velocity *= kMaxFlingVelocity / speed;
  DragEndDetails details{finalGlobal_, finalLocal_, velocity, 0};
  return details;
}

std::optional<DragEndDetails> VerticalDragGestureRecognizer::considerFling(const VelocityEstimate& estimate,
                                                                           PointerDeviceKind kind) const {
  const double slop = hitSlop(kind);
  const double vy = estimate.pixelsPerSecond.y();
  // Only the y parts are tested, so a fast sideways movement is no fling here.
  if (std::abs(vy) <= kMinFlingVelocity || std::abs(estimate.offset.y()) <= slop) return std::nullopt;
  const double clamped = std::clamp(vy, -kMaxFlingVelocity, kMaxFlingVelocity);
  return DragEndDetails{finalGlobal(), finalLocal(), QPointF(0, clamped), clamped};
}

bool DragGestureRecognizer::addPointer(const PointerEvent& down) {
  // Set from the first pointer's down until finish. Later pointers must bring the same buttons;
  // the check for listeners is made only for the first.
  if (initialButtons_) {
    if (down.buttons != *initialButtons_) return false;
  } else if (!onDown && !onStart && !onUpdate && !onEnd && !onCancel) {
    return false;
  }
  if (down.buttons != Qt::LeftButton) return false;
  Tracked& tracked = trackers_[down.pointer];
  tracked.kind = down.device;
  tracked.lastLocal = down.position;
  tracked.lastGlobal = down.globalPosition;
  tracked.velocity.addPosition(down.timeStampMs, down.position);
  // Entered before the switch, since a pointer joining a running drag is claimed right there.
  if (arena_) arena_->add(down.pointer, this);
  switch (state_) {
    case State::ready:
      initialButtons_ = down.buttons;
      state_ = State::possible;
      initialGlobal_ = finalGlobal_ = down.globalPosition;
      initialLocal_ = finalLocal_ = down.position;
      pendingGlobal_ = pendingLocal_ = QPointF();
      globalDistanceMoved_ = 0;
      lastPendingTime_ = down.timeStampMs;
      if (onDown) onDown(DragDownDetails{down.globalPosition, down.position});
      break;
    case State::accepted:
      // A further finger during a drag claims at once, without a slop; once granted it becomes the
      // active pointer and no second start is reported.
      resolve(down.pointer, true);
      break;
    // Joins the sequence without resetting it: the start point stays the first pointer's, and the
    // movement of both adds to the same distance.
    case State::possible:
      break;
  }
  return true;
}

// Without an arena the verdict is carried out directly, so a claim starts the drag within the same
// call.
void DragGestureRecognizer::resolve(int pointer, bool accepted) {
  if (arena_) {
    arena_->resolve(pointer, this, accepted);
  } else if (accepted) {
    acceptGesture(pointer);
  } else {
    rejectGesture(pointer);
  }
}

void DragGestureRecognizer::handleEvent(const PointerEvent& event) {
  auto it = trackers_.find(event.pointer);
  if (it == trackers_.end()) return;
  Tracked& tracked = it->second;
  if (event.kind == PointerEventKind::down || event.kind == PointerEventKind::move) {
    tracked.velocity.addPosition(event.timeStampMs, event.position);
  }
  if (event.kind == PointerEventKind::move) {
    if (initialButtons_ && event.buttons != *initialButtons_) {
      giveUpPointer(event.pointer);
      return;
    }
    const QPointF localDelta = event.position - tracked.lastLocal;
    const QPointF globalDelta = event.globalPosition - tracked.lastGlobal;
    // Updated for inactive pointers too, so that one taking over later reports only its newest
    // step and not a jump.
    tracked.lastLocal = event.position;
    tracked.lastGlobal = event.globalPosition;
    // Before acceptance every pointer counts; after it only the active one.
    if (state_ == State::accepted && activePointer_ != event.pointer) return;
    finalGlobal_ = event.globalPosition;
    finalLocal_ = event.position;
    if (state_ == State::accepted) {
      if (onUpdate) onUpdate(DragUpdateDetails{localDelta, event.globalPosition, event.position, event.timeStampMs});
      return;
    }
    pendingGlobal_ += globalDelta;
    pendingLocal_ += localDelta;
    lastPendingTime_ = event.timeStampMs;
    globalDistanceMoved_ += globalDistanceOf(globalDelta);
    if (hasSufficientGlobalDistanceToAccept(event.device)) {
      if (std::find(acceptedPointers_.begin(), acceptedPointers_.end(), event.pointer) != acceptedPointers_.end()) {
        startDrag(event.device);
      } else {
        // Repeated on each move past the slop for as long as the drag has not started.
        resolve(event.pointer, true);
      }
    }
    return;
  }
  if (event.kind == PointerEventKind::up || event.kind == PointerEventKind::cancel) {
    giveUpPointer(event.pointer);
  }
}

void DragGestureRecognizer::acceptGesture(int pointer) {
  if (!trackers_.contains(pointer)) return;
  if (std::find(acceptedPointers_.begin(), acceptedPointers_.end(), pointer) == acceptedPointers_.end()) {
    acceptedPointers_.push_back(pointer);
  }
  // The latest pointer takes over; its own last position keeps the deltas whole.
  activePointer_ = pointer;
  startDrag(trackers_[pointer].kind);
}

void DragGestureRecognizer::rejectGesture(int pointer) { giveUpPointer(pointer); }

void DragGestureRecognizer::startDrag(PointerDeviceKind kind) {
  // Only the first grant starts the drag; later ones merely change the active pointer.
  if (state_ == State::accepted) return;
  state_ = State::accepted;
  const QPointF pendingLocal = pendingLocal_;
  const QPointF pendingGlobal = pendingGlobal_;
  const qint64 time = lastPendingTime_;
  // For a down at y = 100 moved straight to 140, `start` reports the start at 140 and drops the 40
  // px, while `down` reports it at 100 and follows with an update of 40.
  if (dragStartBehavior == DragStartBehavior::start) {
    initialGlobal_ += pendingGlobal;
    initialLocal_ += pendingLocal;
  }
  pendingGlobal_ = pendingLocal_ = QPointF();
  lastPendingTime_ = 0;
  if (onStart) onStart(DragStartDetails{initialGlobal_, initialLocal_, time, kind});
  if (dragStartBehavior == DragStartBehavior::down && !pendingLocal.isNull() && onUpdate) {
    onUpdate(DragUpdateDetails{pendingLocal, initialGlobal_ + pendingGlobal, initialLocal_ + pendingLocal, time});
  }
}

void DragGestureRecognizer::giveUpPointer(int pointer) {
  auto it = trackers_.find(pointer);
  if (it == trackers_.end()) return;
  lastKind_ = it->second.kind;
  // Read before the tracker is erased, because finish needs the estimate of the last pointer.
  lastEstimate_ = it->second.velocity.getVelocityEstimate();
  // Erased before the arena is told: should that call back into rejectGesture, the pointer is no
  // longer found and the recursion ends.
  trackers_.erase(it);
  const bool wasAccepted = std::find(acceptedPointers_.begin(), acceptedPointers_.end(), pointer) != acceptedPointers_.end();
  std::erase(acceptedPointers_, pointer);
  if (!wasAccepted && arena_) arena_->resolve(pointer, this, false);
  if (activePointer_ == pointer) {
    // The earliest granted pointer still down takes over.
    activePointer_ = acceptedPointers_.empty() ? std::nullopt : std::optional<int>(acceptedPointers_.front());
  }
  if (trackers_.empty()) finish(pointer);
}

void DragGestureRecognizer::finish(int) {
  // The state is reset before the callbacks run, so a handler finds the recognizer ready for a new
  // sequence. An accepted drag ends in onEnd, one never accepted in onCancel.
  const State was = state_;
  state_ = State::ready;
  initialButtons_.reset();
  acceptedPointers_.clear();
  activePointer_.reset();
  if (was == State::accepted) {
    std::optional<DragEndDetails> fling;
    if (lastEstimate_) fling = considerFling(*lastEstimate_, lastKind_);
    const DragEndDetails details = fling ? *fling : DragEndDetails{finalGlobal_, finalLocal_, QPointF(), 0.0};
    if (onEnd) onEnd(details);
  } else if (was == State::possible) {
    if (onCancel) onCancel();
  }
}

bool EagerPanGestureRecognizer::hasSufficientGlobalDistanceToAccept(PointerDeviceKind kind) const {
  // The owner is asked only once the slop is passed.
  if (std::abs(globalDistanceMoved()) <= hitSlop(kind)) return false;
  return canAccept ? canAccept() : true;
}

void EagerPanGestureRecognizer::acceptGesture(int pointer) {
  // Asked again at the grant, which may come without this recognizer's own claim. After a veto the
  // pointer stays tracked: before a drag, a later move can claim again, and lifting it ends in
  // onCancel.
  if (canAccept && !canAccept()) return;
  DragGestureRecognizer::acceptGesture(pointer);
}

bool EagerPanGestureRecognizer::isFlingGesture(const VelocityEstimate& estimate, PointerDeviceKind kind) const {
  const double slop = hitSlop(kind);
  // 2500 is 50 px/s squared, equal to kMinFlingVelocity squared but not tied to that constant.
  return squaredLength(estimate.pixelsPerSecond) > 2500 && squaredLength(estimate.offset) > slop * slop;
}

std::optional<DragEndDetails> EagerPanGestureRecognizer::considerFling(const VelocityEstimate& estimate,
                                                                       PointerDeviceKind kind) const {
  if (!isFlingGesture(estimate, kind)) return std::nullopt;
  // Speed and distance were tested in any direction, but only y is reported: a flick of (3000, 20)
  // passes and ends with a velocity of 20.
  const double vy = std::clamp(estimate.pixelsPerSecond.y(), -kMaxFlingVelocity, kMaxFlingVelocity);
  return DragEndDetails{finalGlobal(), finalLocal(), QPointF(0, vy), vy};
}

}  // namespace tellwick::editor
