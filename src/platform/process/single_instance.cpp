#include "platform/process/single_instance.h"

#include <QDir>
#include <QLockFile>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace tellwick {

namespace {

// The holder writes its id just after it creates the file: a start that
// comes in between reads an empty file for a moment.
constexpr int kLockInfoReads = 50;
constexpr int kLockInfoReadPauseMs = 2;

}  // namespace

SingleInstance::SingleInstance(const QString& folder, FolderCheck folderCheck)
    : folder_(folder),
      lockPath_(QDir(folder).filePath(QStringLiteral("tellwick.lock"))),
      lock_(std::make_unique<QLockFile>(lockPath_)) {
  writeProblem_ = folderCheck ? folderCheck(folder_) : FolderWriteProblem::none;
  if (writeProblem_ != FolderWriteProblem::none) {
    state_ = State::cannotWrite;
    return;
  }
  // Never stale by age: a copy may run for weeks. A lock whose process is
  // gone counts as stale all the same, and tryLock takes it over.
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) {
    state_ = State::first;
    return;
  }
  if (lock_->error() != QLockFile::LockFailedError) {
    // Our own probe passed, yet the lock file could not be made or written.
    state_ = State::cannotWrite;
    writeProblem_ = folderCheck ? folderCheck(folder_) : FolderWriteProblem::none;
    if (writeProblem_ == FolderWriteProblem::none) writeProblem_ = FolderWriteProblem::notWritable;
    return;
  }
  state_ = State::otherCopyRunning;
  QString host;
  QString app;
  for (int read = 0; read < kLockInfoReads; ++read) {
    if (lock_->getLockInfo(&runningPid_, &host, &app) && runningPid_ > 0) break;
    runningPid_ = 0;
    QThread::msleep(kLockInfoReadPauseMs);
  }
  if (runningPid_ == ::getpid()) runningPid_ = 0;
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::askRunningCopyToShow() const {
  if (state_ != State::otherCopyRunning || runningPid_ <= 0) return false;
  return ::kill(static_cast<pid_t>(runningPid_), SIGUSR1) == 0;
}

}  // namespace tellwick
