/*
 * Gives the text forms of the open status and runtime mode, and derives the mode from the status.
 * The toString overloads build on the name overloads, so both forms change together.
 * LocalDatabaseOpenResult::of uses modeOf to fill its mode, which keeps the pair consistent.
 */
#include "core/sync/local_database_open_result.h"

namespace tellwick::sync {

std::string_view name(LocalDatabaseRuntimeMode mode) {
  return mode == LocalDatabaseRuntimeMode::encrypted ? "encrypted" : "plaintext";
}

std::string_view name(LocalDatabaseOpenStatus status) {
  using S = LocalDatabaseOpenStatus;
  switch (status) {
    case S::encryptedOpened:
      return "encryptedOpened";
    case S::encryptedOpenedAfterMigration:
      return "encryptedOpenedAfterMigration";
    case S::plaintextFallbackUnsupportedPlatform:
      return "plaintextFallbackUnsupportedPlatform";
    case S::plaintextFallbackKeyStoreUnavailable:
      return "plaintextFallbackKeyStoreUnavailable";
    case S::plaintextFallbackEncryptedFactoryUnavailable:
      return "plaintextFallbackEncryptedFactoryUnavailable";
    case S::plaintextFallbackMissingKeyMaterial:
      return "plaintextFallbackMissingKeyMaterial";
    case S::plaintextFallbackEncryptedOpenFailed:
      return "plaintextFallbackEncryptedOpenFailed";
    case S::plaintextFallbackMigrationFailed:
      return "plaintextFallbackMigrationFailed";
    case S::plaintextFallbackRollbackFailed:
      return "plaintextFallbackRollbackFailed";
  }
  // Reached only by a value outside the enumerators; it reads as the status a default
  // LocalDatabaseOpenResult carries.
  return "plaintextFallbackKeyStoreUnavailable";
}

std::string toString(LocalDatabaseRuntimeMode mode) { return "LocalDatabaseRuntimeMode." + std::string(name(mode)); }

std::string toString(LocalDatabaseOpenStatus status) { return "LocalDatabaseOpenStatus." + std::string(name(status)); }

// Only the two statuses listed here count as encrypted. A newly added status maps to plaintext
// until it is named here too.
LocalDatabaseRuntimeMode modeOf(LocalDatabaseOpenStatus status) {
  return status == LocalDatabaseOpenStatus::encryptedOpened ||
                 status == LocalDatabaseOpenStatus::encryptedOpenedAfterMigration
             ? LocalDatabaseRuntimeMode::encrypted
             : LocalDatabaseRuntimeMode::plaintext;
}

}  // namespace tellwick::sync
