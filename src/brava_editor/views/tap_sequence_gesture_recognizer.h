#pragma once

// Single, double and triple clicks of the primary button as one family: a
// tap up at the first release, a double-tap down at the second press and a
// triple-tap down at the third. It is fed presses, moves, releases and
// cancels of one mouse pointer; a drag that wins over the taps calls
// `rejectGesture` on the press that is down.

#include <QPointF>
#include <QtGlobal>
#include <functional>
#include <map>
#include <optional>

namespace tellwick::editor {

// Time and one-shot timers for gestures; tests advance their own.
class GestureClock {
 public:
  virtual ~GestureClock() = default;
  virtual qint64 nowMs() const = 0;
  // Answers a handle for `cancelTimer`.
  virtual int startTimer(int ms, std::function<void()> fire) = 0;
  virtual void cancelTimer(int handle) = 0;
  // The steady clock with QTimer single shots.
  static GestureClock& system();
};

// A clock that moves only when told to; due timers fire in `advance`.
class ManualGestureClock final : public GestureClock {
 public:
  qint64 nowMs() const override { return now_; }
  int startTimer(int ms, std::function<void()> fire) override;
  void cancelTimer(int handle) override { timers_.erase(handle); }
  void advance(qint64 ms);

 private:
  struct Pending {
    qint64 due;
    std::function<void()> fire;
  };
  qint64 now_ = 1000;
  int next_ = 1;
  std::map<int, Pending> timers_;
};

struct TapDownDetails {
  QPointF globalPosition;
  QPointF localPosition;
};

struct TapUpDetails {
  QPointF globalPosition;
  QPointF localPosition;
};

class TapSequenceGestureRecognizer {
 public:
  static constexpr int kDoubleTapTimeoutMs = 300;
  static constexpr int kDoubleTapMinTimeMs = 40;
  static constexpr double kDoubleTapSlop = 100;
  static constexpr double kTouchSlop = 18;

  // `clock` none: the system clock. It outlives the recognizer.
  explicit TapSequenceGestureRecognizer(GestureClock* clock = nullptr);
  ~TapSequenceGestureRecognizer();
  TapSequenceGestureRecognizer(const TapSequenceGestureRecognizer&) = delete;
  TapSequenceGestureRecognizer& operator=(const TapSequenceGestureRecognizer&) = delete;

  std::function<void(const TapDownDetails&)> onTapDown;
  std::function<void(const TapUpDetails&)> onTapUp;
  std::function<void()> onTapCancel;
  std::function<void(const TapDownDetails&)> onDoubleTapDown;
  std::function<void(const TapUpDetails&)> onDoubleTapUp;
  std::function<void()> onDoubleTap;
  std::function<void(const TapDownDetails&)> onTripleTapDown;
  std::function<void(const TapUpDetails&)> onTripleTapUp;
  std::function<void()> onTripleTap;

  // False when the press is not the primary button alone.
  bool addPointer(const QPointF& globalPosition, const QPointF& localPosition, Qt::MouseButtons buttons);
  void handleMove(const QPointF& globalPosition);
  void handleRelease(const QPointF& globalPosition, const QPointF& localPosition);
  void handleCancel();
  // Another gesture took the press that is down.
  void rejectGesture();
  void reset();

  // Only between gestures.
  void setClock(GestureClock* clock) {
    reset();
    clock_ = clock ? clock : &GestureClock::system();
  }
  bool isTracking() const { return tracker_.has_value(); }
  int registeredTaps() const { return secondTap_ ? 2 : firstTap_ ? 1 : 0; }

 private:
  struct Tracker {
    QPointF initialGlobal;
    Qt::MouseButtons buttons;
    qint64 pressedAt = 0;
  };
  enum class PressFit { far, tooSoonOrOtherButton, fits };
  PressFit fitOf(const Tracker& tap, const QPointF& globalPosition, Qt::MouseButtons buttons) const;
  void startFirstPress(const TapDownDetails& details);
  void rejectTracker();
  void startTimerIfIdle();
  void stopTimer();

  GestureClock* clock_;
  std::optional<Tracker> tracker_;
  std::optional<Tracker> firstTap_;
  std::optional<Tracker> secondTap_;
  std::optional<TapDownDetails> firstTapDown_;
  int timer_ = 0;
};

}  // namespace tellwick::editor
