#pragma once

// Single-pointer drags of the touch controls. `DragGestureRecognizer` tracks
// the latest accepted pointer, estimates its velocity from its last samples
// and claims the drag in the arena once it has moved past its slop; the pan
// claims after the pan slop (36 px touch, 2 px mouse) and the vertical drag
// after the same distance along y. `EagerPanGestureRecognizer` claims after
// the hit slop (18 px touch, 1 px mouse), lets its owner veto the claim and
// reports only vertical flings.

#include "brava_editor/infrastructure/gesture_arena.h"
#include "brava_editor/infrastructure/pointer_event.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tellwick::editor {

struct VelocityEstimate {
  QPointF pixelsPerSecond;
  qint64 durationMs = 0;
  // From the oldest sample used to the newest.
  QPointF offset;
};

// A least-squares parabola through the last 20 samples of one pointer, over
// the last 100 ms, read at the newest sample; a pause of 40 ms means the pointer stopped.
class VelocityTracker {
 public:
  static constexpr int kHistorySize = 20;
  static constexpr int kHorizonMs = 100;
  static constexpr int kAssumePointerMoveStoppedMs = 40;
  void addPosition(qint64 timeMs, const QPointF& position);
  std::optional<VelocityEstimate> getVelocityEstimate() const;

 private:
  struct Sample {
    qint64 time;
    QPointF position;
  };
  std::deque<Sample> samples_;
};

struct DragDownDetails {
  QPointF globalPosition;
  QPointF localPosition;
};

struct DragStartDetails {
  QPointF globalPosition;
  QPointF localPosition;
  qint64 sourceTimeStamp = 0;
  PointerDeviceKind kind = PointerDeviceKind::touch;
};

struct DragUpdateDetails {
  QPointF delta;
  QPointF globalPosition;
  QPointF localPosition;
  qint64 sourceTimeStamp = 0;
};

struct DragEndDetails {
  QPointF globalPosition;
  QPointF localPosition;
  QPointF velocity;
  double primaryVelocity = 0;
};

enum class DragStartBehavior { down, start };

class DragGestureRecognizer : public GestureArenaMember {
 public:
  enum class State { ready, possible, accepted };
  static constexpr double kPanSlop = 36;
  static constexpr double kMousePanSlop = 2;
  static constexpr double kTouchSlop = 18;
  static constexpr double kMinFlingVelocity = 50;
  static constexpr double kMaxFlingVelocity = 8000;

  DragGestureRecognizer();
  ~DragGestureRecognizer() override;
  DragGestureRecognizer(const DragGestureRecognizer&) = delete;
  DragGestureRecognizer& operator=(const DragGestureRecognizer&) = delete;

  DragStartBehavior dragStartBehavior = DragStartBehavior::start;
  // The device's touch slop; none: 18 px.
  std::optional<double> touchSlop;
  std::function<void(const DragDownDetails&)> onDown;
  std::function<void(const DragStartDetails&)> onStart;
  std::function<void(const DragUpdateDetails&)> onUpdate;
  std::function<void(const DragEndDetails&)> onEnd;
  std::function<void()> onCancel;

  // None: the recognizer is alone, its claims are granted at once.
  void setArena(GestureArena* arena) { arena_ = arena; }
  // A down; false when the pointer is refused (another button, nobody listening).
  bool addPointer(const PointerEvent& down);
  // Moves, ups and cancels of the pointers it tracks; others are ignored.
  void handleEvent(const PointerEvent& event);
  void acceptGesture(int pointer) override;
  void rejectGesture(int pointer) override;
  State state() const { return state_; }
  bool isTracking(int pointer) const { return trackers_.contains(pointer); }
  std::optional<int> activePointer() const { return activePointer_; }

 protected:
  double hitSlop(PointerDeviceKind kind) const;
  // The distance moved before acceptance that counts against the slop.
  virtual double globalDistanceOf(const QPointF& globalDelta) const;
  virtual bool hasSufficientGlobalDistanceToAccept(PointerDeviceKind kind) const;
  virtual bool isFlingGesture(const VelocityEstimate& estimate, PointerDeviceKind kind) const;
  virtual std::optional<DragEndDetails> considerFling(const VelocityEstimate& estimate, PointerDeviceKind kind) const;
  double globalDistanceMoved() const { return globalDistanceMoved_; }
  QPointF finalGlobal() const { return finalGlobal_; }
  QPointF finalLocal() const { return finalLocal_; }

 private:
  struct Tracked {
    VelocityTracker velocity;
    PointerDeviceKind kind = PointerDeviceKind::touch;
    QPointF lastLocal;
    QPointF lastGlobal;
  };
  void startDrag(PointerDeviceKind kind);
  void giveUpPointer(int pointer);
  void finish(int lastPointer);
  void resolve(int pointer, bool accepted);

  GestureArena* arena_ = nullptr;
  State state_ = State::ready;
  QPointF initialGlobal_;
  QPointF initialLocal_;
  QPointF pendingGlobal_;
  QPointF pendingLocal_;
  QPointF finalGlobal_;
  QPointF finalLocal_;
  qint64 lastPendingTime_ = 0;
  std::optional<Qt::MouseButtons> initialButtons_;
  double globalDistanceMoved_ = 0;
  std::map<int, Tracked> trackers_;
  std::vector<int> acceptedPointers_;
  std::optional<int> activePointer_;
  // Of the pointer given up last: what the end reports.
  std::optional<VelocityEstimate> lastEstimate_;
  PointerDeviceKind lastKind_ = PointerDeviceKind::touch;
};

// A drag along y only: the scroll view's own.
class VerticalDragGestureRecognizer final : public DragGestureRecognizer {
 protected:
  double globalDistanceOf(const QPointF& globalDelta) const override { return globalDelta.y(); }
  std::optional<DragEndDetails> considerFling(const VelocityEstimate& estimate, PointerDeviceKind kind) const override;
};

class EagerPanGestureRecognizer final : public DragGestureRecognizer {
 public:
  // None: any drag is taken.
  std::function<bool()> canAccept;
  void acceptGesture(int pointer) override;

 protected:
  bool hasSufficientGlobalDistanceToAccept(PointerDeviceKind kind) const override;
  bool isFlingGesture(const VelocityEstimate& estimate, PointerDeviceKind kind) const override;
  std::optional<DragEndDetails> considerFling(const VelocityEstimate& estimate, PointerDeviceKind kind) const override;
};

}  // namespace tellwick::editor
