#pragma once

// A repeating tick: the caret's blink and the auto-scroll frames. Tests
// hand in their own and tick it by hand.

#include <QTimer>
#include <functional>

namespace tellwick::editor {

class RepeatingTimer {
 public:
  virtual ~RepeatingTimer() = default;
  virtual void start(int intervalMs, std::function<void()> tick) = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
};

class QtRepeatingTimer final : public RepeatingTimer {
 public:
  QtRepeatingTimer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (tick_) tick_();
    });
  }
  void start(int intervalMs, std::function<void()> tick) override {
    tick_ = std::move(tick);
    timer_.start(intervalMs);
  }
  void stop() override { timer_.stop(); }
  bool isActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> tick_;
};

}  // namespace tellwick::editor
