// Converting a plaintext database file into an encrypted one: export into a
// temporary encrypted copy, prove that the copy opens with the key, then swap
// the files so the plaintext file ends up under the backup name. Every move
// of the swap is recorded and undone when a later one fails.

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <vector>

#include "core/sync/database_file_set.h"
#include "core/sync/sync_schema.h"
#include "core/sync/sync_service.h"
#include "platform/sql/database.h"

namespace tellwick::sync {

namespace {

constexpr char kValidationFailed[] = "EncryptedMigrationValidationFailed";
constexpr char kInsufficientDiskSpace[] = "InsufficientDiskSpaceError";

MigrationExecutionResult failed(std::string reason) {
  return {LocalDatabaseMigrationResult{LocalDatabaseMigrationStatus::failed, std::move(reason), std::nullopt},
          std::nullopt};
}

SyncError migrationSqlError(const sql::SqlError& error) { return SyncError{"SqlError", error.describe()}; }

// The copy and the backup each take about the file's size.
bool enoughSpaceFor(const QString& path) {
  qint64 size = 0;
  for (const QString& file : databaseArtifactPaths(path)) {
    const QFileInfo info(file);
    if (info.exists()) size += info.size();
  }
  const QStorageInfo storage(QFileInfo(path).absolutePath());
  if (!storage.isValid()) return true;  // nothing known: let the copy find out
  return storage.bytesAvailable() >= 2 * size;
}

// Copies the plaintext file at `path` into an encrypted file at `target`.
// The file is opened bare, without the connection settings or the synced
// schema, so a failed conversion leaves it as it was (its journal mode too).
Result<void, SyncError> exportEncryptedCopy(const QString& path, const QString& target,
                                            const std::string& keyMaterial) {
  // The connection's flags hold for the attached copy too: it must be allowed to create it.
  auto opened = sql::Database::open(path, std::nullopt);
  if (!opened) return fail(migrationSqlError(opened.error()));
  sql::Database& db = *opened.value();
  // Both the file name and the key are bound: the key never enters SQL text.
  auto attached = db.execute("ATTACH DATABASE ? AS encrypted KEY ?", {target.toStdString(), keyMaterial});
  if (!attached) return fail(migrationSqlError(attached.error()));
  // The copy becomes the library file: owner-only from the start.
  QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  auto exported = db.execute("SELECT sqlcipher_export('encrypted')");
  (void)db.execute("DETACH DATABASE encrypted");
  if (!exported) return fail(migrationSqlError(exported.error()));
  return {};
}

}  // namespace

Result<MigrationExecutionResult, SyncError> SyncService::tryMigratePlaintextDatabase(const QString& path,
                                                                                     const std::string& keyMaterial) {
  if (!encryptedDatabaseFactory) return failed("EncryptedDatabaseFactoryUnavailable");
  const QString temp = encryptedMigrationTempPath(path);
  const QString backup = plaintextBackupPath(path);

  // Leftovers of an earlier attempt: the copy is deleted, a backup is kept
  // aside (after a failed rollback it may hold the only copy of the data).
  if (auto cleared = deleteDatabaseArtifacts(temp); !cleared) return fail(cleared.error());
  if (fileOps->exists(backup)) {
    std::vector<MovedDatabaseArtifact> aside;
    const QString target = setAsidePath(path, QString::fromLatin1(kPlaintextBackupSetAsideLabel));
    if (auto moved = moveDatabaseArtifacts(*fileOps, backup, target, aside); !moved) return fail(moved.error());
  }
  if (!enoughSpaceFor(path)) return failed(kInsufficientDiskSpace);

  if (auto exported = exportEncryptedCopy(path, temp, keyMaterial); !exported) {
    if (auto cleared = deleteDatabaseArtifacts(temp); !cleared) return fail(cleared.error());
    return failed(exported.error().type);
  }

  DatabaseOpenAttempt validation = tryOpenEncryptedDatabase(keyMaterial, temp, /*attemptConflictResolution=*/false);
  if (!validation.database) {
    if (auto cleared = deleteDatabaseArtifacts(temp); !cleared) return fail(cleared.error());
    return failed(validation.failureReason.empty() ? std::string(kValidationFailed) : validation.failureReason);
  }
  closeQuietly(validation.database.get());
  validation.database.reset();

  std::vector<MovedDatabaseArtifact> movedAside;  // P to the backup
  std::vector<MovedDatabaseArtifact> movedIn;     // the copy to P
  auto swapped = moveDatabaseArtifacts(*fileOps, path, backup, movedAside);
  if (swapped) swapped = moveDatabaseArtifacts(*fileOps, temp, path, movedIn);
  if (swapped) {
    return MigrationExecutionResult{
        LocalDatabaseMigrationResult{LocalDatabaseMigrationStatus::succeeded, std::nullopt, std::nullopt}, backup};
  }

  const auto undoIn = restoreMovedArtifacts(*fileOps, movedIn);
  const auto undoAside = restoreMovedArtifacts(*fileOps, movedAside);
  if (auto cleared = deleteDatabaseArtifacts(temp); !cleared) return fail(cleared.error());
  const auto rollbackFailure = undoIn ? undoIn : undoAside;
  return MigrationExecutionResult{
      LocalDatabaseMigrationResult{rollbackFailure ? LocalDatabaseMigrationStatus::failedRollbackFailed
                                                   : LocalDatabaseMigrationStatus::failedRollbackSucceeded,
                                   swapped.error().type, rollbackFailure},
      std::nullopt};
}

}  // namespace tellwick::sync
