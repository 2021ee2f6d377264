#pragma once

// The outcome of converting a plaintext database file into an encrypted one.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace tellwick::sync {

enum class LocalDatabaseMigrationStatus { succeeded, failed, failedRollbackSucceeded, failedRollbackFailed };

std::string_view name(LocalDatabaseMigrationStatus status);
std::string toString(LocalDatabaseMigrationStatus status);

struct LocalDatabaseMigrationResult {
  LocalDatabaseMigrationStatus status = LocalDatabaseMigrationStatus::failed;
  std::optional<std::string> failureReason;
  std::optional<std::string> rollbackFailureReason;
};

struct MigrationExecutionResult {
  LocalDatabaseMigrationResult result;
  std::optional<QString> plaintextBackupPath;  // with succeeded: the backup's base path
};

}  // namespace tellwick::sync
