#include "platform/time/timer_source.h"

#include <QElapsedTimer>
#include <QTimer>

namespace tellwick {

namespace {

class QtEditorTimer final : public EditorTimer {
 public:
  QtEditorTimer(int ms, std::function<void()> fire) {
    timer_.setSingleShot(true);
    // A coarse timer may fire 5% late, which would stretch the 1.5 s autosave bound.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [fire = std::move(fire)] { fire(); });
    timer_.start(ms);
  }

 private:
  QTimer timer_;
};

class QtEditorTimerSource final : public EditorTimerSource {
 public:
  QtEditorTimerSource() { clock_.start(); }
  qint64 nowMs() const override { return clock_.elapsed(); }
  std::unique_ptr<EditorTimer> startSingleShot(int ms, std::function<void()> fire) override {
    return std::make_unique<QtEditorTimer>(ms, std::move(fire));
  }

 private:
  QElapsedTimer clock_;
};

}  // namespace

std::shared_ptr<EditorTimerSource> makeQtEditorTimerSource() { return std::make_shared<QtEditorTimerSource>(); }

}  // namespace tellwick
