#pragma once

// The clock and one-shot timers that the application's waits run on (the
// editor's saving rules, snapshots), behind an interface so that tests drive
// time by hand.

#include <QtGlobal>
#include <functional>
#include <memory>

namespace tellwick {

// Cancels its timer when destroyed.
class Timer {
 public:
  virtual ~Timer() = default;
};

class TimerSource {
 public:
  virtual ~TimerSource() = default;
  // Milliseconds on a steady clock.
  virtual qint64 nowMs() const = 0;
  // Runs `fire` once, `ms` from now, on this thread, unless the handle is gone.
  virtual std::unique_ptr<Timer> startSingleShot(int ms, std::function<void()> fire) = 0;
};

// Over QTimer and a monotonic clock.
std::shared_ptr<TimerSource> makeQtTimerSource();

// The time of day, for expiry times that come from elsewhere (a session's
// "expires_at"); waits still run on a TimerSource.
class WallClock {
 public:
  virtual ~WallClock() = default;
  // Microseconds since the Unix epoch.
  virtual qint64 nowUs() const = 0;
};

std::shared_ptr<WallClock> makeSystemWallClock();

// The editor's names for the same.
using EditorTimer = Timer;
using EditorTimerSource = TimerSource;
inline std::shared_ptr<TimerSource> makeQtEditorTimerSource() { return makeQtTimerSource(); }

}  // namespace tellwick
