#pragma once

// Editor timers whose time moves only when the test says so.

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/time/timer_source.h"

namespace tellwick::editing {

class FakeEditorTimers final : public EditorTimerSource {
 public:
  class Timer final : public EditorTimer {
   public:
    Timer(FakeEditorTimers* owner, int id) : owner_(owner), id_(id) {}
    // A timer let go of before it fired drops its callback, and says so.
    ~Timer() override { owner_->cancelled_ += static_cast<int>(owner_->due_.erase(id_)); }

   private:
    FakeEditorTimers* owner_;
    int id_;
  };

  qint64 nowMs() const override { return now_; }
  std::unique_ptr<EditorTimer> startSingleShot(int ms, std::function<void()> fire) override {
    const int id = next_++;
    due_[id] = {now_ + ms, std::move(fire)};
    return std::make_unique<Timer>(this, id);
  }
  void advance(qint64 ms) {
    const qint64 until = now_ + ms;
    for (;;) {
      auto first = due_.end();
      for (auto it = due_.begin(); it != due_.end(); ++it) {
        if (it->second.first <= until && (first == due_.end() || it->second.first < first->second.first)) first = it;
      }
      if (first == due_.end()) break;
      now_ = first->second.first;
      auto fire = std::move(first->second.second);
      due_.erase(first);
      fire();
    }
    now_ = until;
  }
  // Callbacks still waiting, and those dropped because their timer went first.
  std::size_t pending() const { return due_.size(); }
  int cancelled() const { return cancelled_; }

 private:
  qint64 now_ = 0;
  int next_ = 0;
  int cancelled_ = 0;
  std::map<int, std::pair<qint64, std::function<void()>>> due_;
};

}  // namespace tellwick::editing
