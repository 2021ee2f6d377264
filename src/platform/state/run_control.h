#pragma once

// The handle of a long run that works in steps on the UI thread's loop (a
// replace-all, an index rebuild): it hears (done, total) after each step and
// can be asked to stop, which ends the run after the step in hand.

#include <functional>

namespace tellwick {

class RunControl {
 public:
  std::function<void(int done, int total)> onProgress;

  void stop() { stopRequested_ = true; }
  bool stopRequested() const { return stopRequested_; }

  void report(int done, int total) const {
    if (onProgress) onProgress(done, total);
  }

 private:
  bool stopRequested_ = false;
};

}  // namespace tellwick
