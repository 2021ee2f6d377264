#pragma once

// One running copy per data folder. The first start holds a lock file that
// names its process; a later start finds it, asks that process to bring its
// window to the front (SIGUSR1) and leaves. A lock left by a run that
// crashed names a process that is gone and is taken over. A folder that
// takes no file (a full disk, no permission) is told apart from a lock held
// by another copy.
//
// The SIGUSR1 handler (ProcessSignals) must be installed before the lock is
// taken: a later start signals the process the moment it can read its id,
// and without a handler that signal ends the first copy.

#include <QString>
#include <functional>
#include <memory>

#include "platform/paths/app_paths.h"

class QLockFile;

namespace tellwick {

class SingleInstance {
 public:
  enum class State {
    first,             // this process holds the lock
    otherCopyRunning,  // another process holds it
    cannotWrite,       // the folder takes no lock file: see writeProblem()
  };
  // The folder check that runs before the lock; replaced in tests to stand
  // for a full disk.
  using FolderCheck = std::function<FolderWriteProblem(const QString& folder)>;

  // Tries to take "<folder>/tellwick.lock".
  explicit SingleInstance(const QString& folder, FolderCheck folderCheck = &checkFolderWritable);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  State state() const { return state_; }
  bool isFirst() const { return state_ == State::first; }
  FolderWriteProblem writeProblem() const { return writeProblem_; }
  // The running copy's process id, or 0 when none is known.
  qint64 runningPid() const { return runningPid_; }
  // Asks the running copy to show its window; false when it could not be reached.
  bool askRunningCopyToShow() const;
  QString folder() const { return folder_; }
  QString lockPath() const { return lockPath_; }

 private:
  QString folder_;
  QString lockPath_;
  std::unique_ptr<QLockFile> lock_;
  State state_ = State::cannotWrite;
  FolderWriteProblem writeProblem_ = FolderWriteProblem::none;
  qint64 runningPid_ = 0;
};

}  // namespace tellwick
