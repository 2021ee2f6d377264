#pragma once

// One running copy per data folder. The first start holds a lock file that
// names its process; a later start finds it, asks that process to bring its
// window to the front (SIGUSR1) and leaves. A lock left by a run that
// crashed names a process that is gone and is taken over.

#include <QString>
#include <memory>

class QLockFile;

namespace tellwick {

class SingleInstance {
 public:
  // Tries to take "<folder>/tellwick.lock".
  explicit SingleInstance(const QString& folder);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  bool isFirst() const { return first_; }
  // The running copy's process id, or 0 when none is known.
  qint64 runningPid() const { return runningPid_; }
  // Asks the running copy to show its window; false when it could not be reached.
  bool askRunningCopyToShow() const;
  QString lockPath() const { return lockPath_; }

 private:
  QString lockPath_;
  std::unique_ptr<QLockFile> lock_;
  bool first_ = false;
  qint64 runningPid_ = 0;
};

}  // namespace tellwick
