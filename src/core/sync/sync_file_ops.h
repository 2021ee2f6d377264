#pragma once

// The file operations of the database open that tests replace: whether a
// file exists, renaming (moving) one, and whether a folder takes new files. Deleting files goes straight to the
// file system.

#include <QString>
#include <memory>

#include "core/sync/sync_error.h"
#include "platform/paths/app_paths.h"
#include "platform/result/result.h"

namespace tellwick::sync {

inline constexpr char kFileSystemErrorType[] = "FileSystemError";
// The open stopped because the disk or its permissions failed, not the file.
inline constexpr char kFileAccessErrorType[] = "FileAccessError";

class SyncFileOps {
 public:
  virtual ~SyncFileOps();
  virtual bool exists(const QString& path) = 0;
  // Fails when the target exists; callers remove it first.
  [[nodiscard]] virtual Result<void, SyncError> rename(const QString& from, const QString& to) = 0;
  // checkFolderWritable, unless a test stands in a full disk.
  virtual FolderWriteProblem folderWriteProblem(const QString& folder);
};

// The platform's implementation (the local file system on the desktop).
std::unique_ptr<SyncFileOps> createSyncFileOps();
std::unique_ptr<SyncFileOps> createSyncFileOpsImpl();

}  // namespace tellwick::sync
