/*
 * Names, moves, restores and deletes a database together with its -wal and -shm files, going
 * through one suffix list. Renames go through SyncFileOps, while deletions use QFile directly.
 * moveDatabaseArtifacts fills the caller's list as renames succeed, and restoreMovedArtifacts can
 * take that same list to undo a move that stopped part-way. The functions that return an optional
 * string give nothing on success.
 */
#include "core/sync/database_file_set.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/sync/sync_file_ops.h"
#include "platform/sql/database.h"

namespace tellwick::sync {

namespace {

// The empty suffix stands for the main file and must stay first: a move then finds it missing
// before it has touched any file at the target.
const QString kSuffixes[] = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};

Result<void, SyncError> removeFile(const QString& path) {
  QFile file(path);
  // A file that is already absent counts as deleted, so a deletion can be repeated.
  if (!file.exists() || file.remove()) return {};
  return fail(SyncError{kFileSystemErrorType, ("could not delete " + path + ": " + file.errorString()).toStdString()});
}

bool anyExists(const QString& base) {
  for (const QString& suffix : kSuffixes) {
    if (QFileInfo::exists(base + suffix)) return true;
  }
  return false;
}

}  // namespace

QStringList databaseArtifactPaths(const QString& base) {
  QStringList paths;
  for (const QString& suffix : kSuffixes) paths << base + suffix;
  return paths;
}

QString plaintextBackupPath(const QString& path) { return path + QStringLiteral(".plaintext_backup"); }

QString encryptedMigrationTempPath(const QString& path) { return path + QStringLiteral(".encrypted_migration_tmp"); }

QString setAsidePath(const QString& path, const QString& label) {
  const QString stem =
      path + u'.' + label + u'-' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString candidate = stem;
  // With the stem and its "-2" both in use, this gives "-3"; a leftover -wal alone is enough to
  // make a name taken.
  for (int n = 2; anyExists(candidate); ++n) candidate = stem + u'-' + QString::number(n);
  return candidate;
}

Result<void, SyncError> moveDatabaseArtifacts(SyncFileOps& ops, const QString& source, const QString& target,
                                              std::vector<MovedDatabaseArtifact>& moves) {
  for (const QString& suffix : kSuffixes) {
    const QString from = source + suffix;
    const QString to = target + suffix;
    if (!QFileInfo::exists(from)) {
      if (suffix.isEmpty()) return fail(SyncError::state("MissingDatabaseFile"));
      continue;
    }
    // What lay at the target is deleted without being recorded, so undoing the moves does not
    // bring it back.
    if (auto cleared = removeFile(to); !cleared) return cleared;
    if (auto renamed = ops.rename(from, to); !renamed) return renamed;
    moves.push_back({from, to});
  }
  return {};
}

std::optional<std::string> restoreMovedArtifacts(SyncFileOps& ops, const std::vector<MovedDatabaseArtifact>& moves) {
  // Going backwards returns the main file last; the first failure stops the loop and leaves the
  // earlier moves in place.
  for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
    // Nothing to bring back: whatever lies at the source path is then left alone.
    if (!QFileInfo::exists(it->toPath)) continue;
    if (auto cleared = removeFile(it->fromPath); !cleared) return cleared.error().type;
    if (auto renamed = ops.rename(it->toPath, it->fromPath); !renamed) return renamed.error().type;
  }
  return std::nullopt;
}

std::optional<std::string> restoreDatabaseBackup(SyncFileOps& ops, const std::optional<QString>& backup,
                                                 const QString& path) {
  if (!backup) return std::string("MissingPlaintextBackupPath");
  // All three files go first, because a move skips a suffix the backup lacks and an old -wal would
  // stay beside the restored main file.
  if (auto deleted = deleteDatabaseArtifacts(path); !deleted) return deleted.error().type;
  std::vector<MovedDatabaseArtifact> moves;
  if (auto moved = moveDatabaseArtifacts(ops, *backup, path, moves); !moved) return moved.error().type;
  return std::nullopt;
}

Result<void, SyncError> deleteDatabaseArtifacts(const QString& base) {
  for (const QString& file : databaseArtifactPaths(base)) {
    if (auto removed = removeFile(file); !removed) return removed;
  }
  return {};
}

std::optional<std::string> deleteDatabaseArtifactsQuietly(const QString& base) {
  auto deleted = deleteDatabaseArtifacts(base);
  if (!deleted) return deleted.error().type;
  return std::nullopt;
}

std::optional<std::string> deletePlaintextLeftovers(const QString& path) {
  // Only the backup of the last conversion: copies set aside before later
  // conversions may hold rows nothing else holds, and stay.
  return deleteDatabaseArtifactsQuietly(plaintextBackupPath(path));
}

bool startsWithPlaintextHeader(const QString& path) { return sql::hasPlaintextHeader(path); }

}  // namespace tellwick::sync
