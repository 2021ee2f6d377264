#pragma once

// Named timers that belong to one state holder, so closing the holder stops
// every timer it started. Needs a running Qt event loop to fire.

#include <QString>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace tellwick {

class HolderTimers {
 public:
  HolderTimers();
  ~HolderTimers();
  HolderTimers(const HolderTimers&) = delete;
  HolderTimers& operator=(const HolderTimers&) = delete;

  // Starting a name that is already running restarts it with the new
  // interval and callback (the usual debounce).
  void start(const QString& name, int intervalMs, std::function<void()> callback, bool periodic);
  void cancel(const QString& name);
  void cancelAll();
  bool isActive(const QString& name) const;

 private:
  struct Entry {
    std::unique_ptr<QTimer> timer;
    std::function<void()> callback;
  };
  std::map<QString, std::unique_ptr<Entry>> entries_;
};

}  // namespace tellwick
