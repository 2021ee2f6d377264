#pragma once

// The clock and one-shot timers the editor's saving rules run on, behind an
// interface so that tests drive time by hand.

#include <QtGlobal>
#include <functional>
#include <memory>

namespace tellwick {

// Cancels its timer when destroyed.
class EditorTimer {
 public:
  virtual ~EditorTimer() = default;
};

class EditorTimerSource {
 public:
  virtual ~EditorTimerSource() = default;
  // Milliseconds on a steady clock.
  virtual qint64 nowMs() const = 0;
  // Runs `fire` once, `ms` from now, on this thread, unless the handle is gone.
  virtual std::unique_ptr<EditorTimer> startSingleShot(int ms, std::function<void()> fire) = 0;
};

// Over QTimer and a monotonic clock.
std::shared_ptr<EditorTimerSource> makeQtEditorTimerSource();

}  // namespace tellwick
