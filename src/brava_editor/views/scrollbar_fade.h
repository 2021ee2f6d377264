#pragma once

// When the overlay scrollbar shows: it fades in on a scroll, a hover or a
// thumb press, and fades out a while after the last scroll end, thumb
// release or hover exit (at once when nothing scrolls any more). Hovering
// blends the thumb's colour. Times come from a gesture clock, so tests
// need no sleeping.

#include "brava_editor/views/tap_sequence_gesture_recognizer.h"

#include <QEasingCurve>
#include <optional>

namespace tellwick::editor {

struct ScrollbarFadeTiming {
  int fadeMs = 300;
  int timeToFadeMs = 600;
  int hoverMs = 200;
};

class ScrollbarFade {
 public:
  using Timing = ScrollbarFadeTiming;
  // `clock` none: the system clock. `changed` runs when a fade or blend starts.
  explicit ScrollbarFade(Timing timing = {}, GestureClock* clock = nullptr, std::function<void()> changed = {});
  ~ScrollbarFade();

  // Timings for the next fades; one under way keeps its own.
  void setTiming(Timing timing) { timing_ = timing; }

  void onScrollUpdate(bool scrollable);
  void onScrollEnd();
  void onHover(bool overScrollbar);
  void onHoverExit();
  void onThumbPressStart();
  void onThumbPressEnd();

  // The eased fade, 0 hidden to 1 shown.
  double opacity() const;
  // 0 idle to 1 hovered, linear.
  double hoverValue() const { return hover_.at(clock_->nowMs()); }
  bool isDragging() const { return dragging_; }
  bool isAnimating() const;

 private:
  struct Motion {
    double from = 0;
    double to = 0;
    qint64 start = 0;
    int duration = 1;
    double at(qint64 now) const;
  };
  void fadeTo(double target);
  void startFadeOutTimer();
  void armFadeOutTimer(int ms);
  void cancelFadeOutTimer();

  Timing timing_;
  GestureClock* clock_;
  std::function<void()> changed_;
  QEasingCurve curve_;
  Motion fade_;
  Motion hover_;
  bool hovering_ = false;
  bool dragging_ = false;
  int timer_ = 0;
  // When the pending timer fades out; none: cancelled.
  std::optional<qint64> fadeOutAt_;
};

}  // namespace tellwick::editor
