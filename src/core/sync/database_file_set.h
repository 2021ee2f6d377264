#pragma once

// The database files of a base path, always treated as one set in this
// order: the base path, base + "-wal", base + "-shm". The main file is the one
// whose presence counts; the other two may be missing.

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "core/sync/sync_error.h"
#include "platform/result/result.h"

namespace tellwick::sync {

class SyncFileOps;

QStringList databaseArtifactPaths(const QString& base);

// Names next to the database path P.
QString plaintextBackupPath(const QString& path);         // P.plaintext_backup
QString encryptedMigrationTempPath(const QString& path);  // P.encrypted_migration_tmp
// A base path beside P that no file of a set uses yet:
// P.<label>-<yyyyMMdd-HHmmss>, with "-2", "-3", … when taken.
QString setAsidePath(const QString& path, const QString& label);
inline constexpr char kUnreadableSetAsideLabel[] = "unreadable";
// Another program's file: the name says it was never a library of ours.
inline constexpr char kForeignSetAsideLabel[] = "not-a-tellwick-library";
inline constexpr char kPlaintextBackupSetAsideLabel[] = "plaintext_backup.set_aside";

struct MovedDatabaseArtifact {
  QString fromPath;
  QString toPath;
  friend bool operator==(const MovedDatabaseArtifact&, const MovedDatabaseArtifact&) = default;
};

// Moves the files of `source` to `target`, replacing files there. Each rename
// is appended to `moves` the moment it is made, so a failure part-way leaves
// the made ones recorded. A missing main file fails with "MissingDatabaseFile".
[[nodiscard]] Result<void, SyncError> moveDatabaseArtifacts(SyncFileOps& ops, const QString& source,
                                                            const QString& target,
                                                            std::vector<MovedDatabaseArtifact>& moves);
// Undoes recorded moves, last first; the first error's type name, or none.
std::optional<std::string> restoreMovedArtifacts(SyncFileOps& ops, const std::vector<MovedDatabaseArtifact>& moves);
// Puts the backup's files back at `path`; a reason text, or none on success.
std::optional<std::string> restoreDatabaseBackup(SyncFileOps& ops, const std::optional<QString>& backup,
                                                 const QString& path);

[[nodiscard]] Result<void, SyncError> deleteDatabaseArtifacts(const QString& base);
// The error's type name, or none.
std::optional<std::string> deleteDatabaseArtifactsQuietly(const QString& base);
// Deletes the plaintext backup a conversion leaves beside P; set-aside copies
// are never deleted. The error's type name, or none.
std::optional<std::string> deletePlaintextLeftovers(const QString& path);

// Whether the file begins with the 16 bytes of an unencrypted SQLite file.
bool startsWithPlaintextHeader(const QString& path);

}  // namespace tellwick::sync
