#include "platform/process/single_instance.h"

#include <QDir>
#include <QLockFile>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace tellwick {

SingleInstance::SingleInstance(const QString& folder)
    : lockPath_(QDir(folder).filePath(QStringLiteral("tellwick.lock"))),
      lock_(std::make_unique<QLockFile>(lockPath_)) {
  // Never stale by age: a copy may run for weeks. A lock whose process is
  // gone counts as stale all the same, and tryLock takes it over.
  lock_->setStaleLockTime(0);
  first_ = lock_->tryLock(0);
  if (!first_) {
    QString host;
    QString app;
    if (lock_->getLockInfo(&runningPid_, &host, &app) && runningPid_ == ::getpid()) runningPid_ = 0;
  }
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::askRunningCopyToShow() const {
  if (first_ || runningPid_ <= 0) return false;
  return ::kill(static_cast<pid_t>(runningPid_), SIGUSR1) == 0;
}

}  // namespace tellwick
