#pragma once

// A clock the panel tests move by hand, so the 400 ms quiet times run
// without waiting.

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/time/timer_source.h"

namespace tellwick::page_layout::panel_testing {

class HandClock final : public TimerSource {
 public:
  struct Entry {
    qint64 due;
    std::function<void()> fire;
    bool alive = true;
  };
  class Handle final : public Timer {
   public:
    explicit Handle(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
    ~Handle() override { entry_->alive = false; }

   private:
    std::shared_ptr<Entry> entry_;
  };

  qint64 nowMs() const override { return now_; }
  std::unique_ptr<Timer> startSingleShot(int ms, std::function<void()> fire) override {
    auto entry = std::make_shared<Entry>(Entry{now_ + ms, std::move(fire)});
    entries_.push_back(entry);
    return std::make_unique<Handle>(entry);
  }
  // Moves the clock on, firing what falls due in order of due time.
  void advance(qint64 ms) {
    const qint64 until = now_ + ms;
    while (true) {
      std::shared_ptr<Entry> next;
      for (const auto& e : entries_) {
        if (e->alive && e->due <= until && (!next || e->due < next->due)) next = e;
      }
      if (!next) break;
      now_ = next->due;
      next->alive = false;
      next->fire();
    }
    now_ = until;
    std::erase_if(entries_, [](const auto& e) { return !e->alive; });
  }
  int waiting() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->alive; }));
  }

 private:
  qint64 now_ = 0;
  std::vector<std::shared_ptr<Entry>> entries_;
};

// Replaces a line edit's text as a user would: select all, then type.
inline void retype(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  if (text.isEmpty()) {
    QTest::keyClick(edit, Qt::Key_Backspace);
  } else {
    QTest::keyClicks(edit, text);
  }
}

}  // namespace tellwick::page_layout::panel_testing
