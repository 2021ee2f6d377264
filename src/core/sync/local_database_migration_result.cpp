/*
 * Turns a migration status into text: name gives the bare enumerator name, and toString prefixes
 * the enum's own name, as in "LocalDatabaseMigrationStatus.succeeded".
 */
#include "core/sync/local_database_migration_result.h"

namespace tellwick::sync {

std::string_view name(LocalDatabaseMigrationStatus status) {
  switch (status) {
    case LocalDatabaseMigrationStatus::succeeded:
      return "succeeded";
    case LocalDatabaseMigrationStatus::failed:
      return "failed";
    case LocalDatabaseMigrationStatus::failedRollbackSucceeded:
      return "failedRollbackSucceeded";
    case LocalDatabaseMigrationStatus::failedRollbackFailed:
      return "failedRollbackFailed";
  }
  // Reached only by a value outside the enumerators; it reads as a plain failure.
  return "failed";
}

std::string toString(LocalDatabaseMigrationStatus status) {
  return "LocalDatabaseMigrationStatus." + std::string(name(status));
}

}  // namespace tellwick::sync
