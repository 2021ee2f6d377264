/*
 * Backs the database open's file operations with Qt's local file system, turning a failed rename
 * into a typed error.
 */
#include "core/sync/sync_file_ops.h"

#include <QFile>
#include <QFileInfo>

namespace tellwick::sync {

namespace {

class IoSyncFileOps final : public SyncFileOps {
 public:
  bool exists(const QString& path) override { return QFileInfo::exists(path); }

  Result<void, SyncError> rename(const QString& from, const QString& to) override {
    // The QFile object is kept in a variable because errorString() belongs to it, so the reason
    // for a failed rename can still be read afterwards. QFile::rename never overwrites an existing
    // target.
    QFile file(from);
    if (file.rename(to)) return {};
    return fail(SyncError{kFileSystemErrorType,
                          ("could not rename " + from + " to " + to + ": " + file.errorString()).toStdString()});
  }
};

}  // namespace

SyncFileOps::~SyncFileOps() = default;

FolderWriteProblem SyncFileOps::folderWriteProblem(const QString& folder) { return checkFolderWritable(folder); }

std::unique_ptr<SyncFileOps> createSyncFileOps() { return createSyncFileOpsImpl(); }

std::unique_ptr<SyncFileOps> createSyncFileOpsImpl() { return std::make_unique<IoSyncFileOps>(); }

}  // namespace tellwick::sync
