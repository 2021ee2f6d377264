/*
 * A signal handler passes each signal's number as one byte through a process-wide pipe, and a
 * notifier on the read end lets the event loop turn those bytes into Qt signals. The two
 * descriptors are the shared state: -1 means no pipe is open, which is how a second install knows
 * to do nothing.
 */
#include "platform/process/process_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tellwick {

namespace {

int processSignalsPipe[2] = {-1, -1};

void processSignalsHandler(int number) {
  const char code = static_cast<char>(number);
  // Async-signal-safe; a full pipe just drops the byte.
  [[maybe_unused]] const auto written = ::write(processSignalsPipe[1], &code, 1);
}

}  // namespace

void ProcessSignals::installHandlers() {
  if (processSignalsPipe[0] >= 0) return;
  if (::pipe(processSignalsPipe) != 0) return;
  for (int fd : processSignalsPipe) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  struct sigaction action = {};
  action.sa_handler = &processSignalsHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : {SIGTERM, SIGINT, SIGUSR1}) ::sigaction(number, &action, nullptr);
}

ProcessSignals::ProcessSignals(QObject* parent) : QObject(parent) {
  installHandlers();
  if (processSignalsPipe[0] < 0) return;
  // A byte already waiting makes the notifier fire once the event loop runs.
  notifier_ = std::make_unique<QSocketNotifier>(processSignalsPipe[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &ProcessSignals::drain);
}

ProcessSignals::~ProcessSignals() {
  // Default handling comes back before the pipe closes, so no handler writes to a closed
  // descriptor.
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  for (int number : {SIGTERM, SIGINT, SIGUSR1}) ::sigaction(number, &action, nullptr);
  notifier_.reset();
  for (int& fd : processSignalsPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void ProcessSignals::drain() {
  char code = 0;
  // Several signals may wait behind one notification. The loop ends because the read end is
  // non-blocking: an empty pipe gives -1 instead of stalling the thread.
  while (::read(processSignalsPipe[0], &code, 1) == 1) {
    if (code == SIGUSR1) {
      emit showRequested();
    } else {
      emit quitRequested();
    }
  }
}

}  // namespace tellwick
