#pragma once

// Turns the process signals the application answers into Qt signals on the
// UI thread: SIGTERM and SIGINT (logout, kill, Ctrl+C) ask it to quit the
// way closing the window does, SIGUSR1 (a second start) asks it to show its
// window. The handler only writes one byte into a pipe; everything else runs
// later in the event loop.

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace tellwick {

class ProcessSignals : public QObject {
  Q_OBJECT

 public:
  // The handlers alone, before the toolkit is up: a signal that comes while
  // it starts waits in the pipe for the object below. Safe to call twice.
  static void installHandlers();
  // One per process; installs the handlers unless they are, and hands on
  // what came in since.
  explicit ProcessSignals(QObject* parent = nullptr);
  ~ProcessSignals() override;

 signals:
  void quitRequested();
  void showRequested();

 private:
  void drain();
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tellwick
