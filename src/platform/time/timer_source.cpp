/*
 * Backs the timer and clock interfaces with Qt, where a timer fires only while the thread that
 * started it runs an event loop.
 */
#include "platform/time/timer_source.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

namespace tellwick {

namespace {

class QtTimer final : public Timer {
 public:
  QtTimer(int ms, std::function<void()> fire) {
    timer_.setSingleShot(true);
    // A coarse timer may fire 5% late, which would stretch the 1.5 s autosave bound.
    timer_.setTimerType(Qt::PreciseTimer);
    // The connection ends with its sender, so destroying this object before the timeout means
    // `fire` is not called.
    QObject::connect(&timer_, &QTimer::timeout, [fire = std::move(fire)] { fire(); });
    timer_.start(ms);
  }

 private:
  QTimer timer_;
};

class QtTimerSource final : public TimerSource {
 public:
  // elapsed() needs a started clock, so nowMs() counts from the creation of this source.
  QtTimerSource() { clock_.start(); }
  qint64 nowMs() const override { return clock_.elapsed(); }
  std::unique_ptr<Timer> startSingleShot(int ms, std::function<void()> fire) override {
    return std::make_unique<QtTimer>(ms, std::move(fire));
  }

 private:
  QElapsedTimer clock_;
};

}  // namespace

std::shared_ptr<TimerSource> makeQtTimerSource() { return std::make_shared<QtTimerSource>(); }

namespace {

class SystemWallClock final : public WallClock {
 public:
  // The source has millisecond resolution, so the result is a multiple of 1000.
  qint64 nowUs() const override { return QDateTime::currentMSecsSinceEpoch() * 1000; }
};

}  // namespace

std::shared_ptr<WallClock> makeSystemWallClock() { return std::make_shared<SystemWallClock>(); }

}  // namespace tellwick
