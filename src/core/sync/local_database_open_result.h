#pragma once

// How the local database was opened at start-up. Set once per process.

#include <string>
#include <string_view>

namespace tellwick::sync {

enum class LocalDatabaseRuntimeMode { encrypted, plaintext };

enum class LocalDatabaseOpenStatus {
  encryptedOpened,
  encryptedOpenedAfterMigration,
  plaintextFallbackUnsupportedPlatform,
  plaintextFallbackKeyStoreUnavailable,
  plaintextFallbackEncryptedFactoryUnavailable,
  plaintextFallbackMissingKeyMaterial,
  plaintextFallbackEncryptedOpenFailed,
  plaintextFallbackMigrationFailed,
  plaintextFallbackRollbackFailed,
};

// The value's name ("encryptedOpened") and its text form
// ("LocalDatabaseOpenStatus.encryptedOpened").
std::string_view name(LocalDatabaseRuntimeMode mode);
std::string_view name(LocalDatabaseOpenStatus status);
std::string toString(LocalDatabaseRuntimeMode mode);
std::string toString(LocalDatabaseOpenStatus status);

// The mode that goes with each status.
LocalDatabaseRuntimeMode modeOf(LocalDatabaseOpenStatus status);

struct LocalDatabaseOpenResult {
  LocalDatabaseRuntimeMode runtimeMode = LocalDatabaseRuntimeMode::plaintext;
  LocalDatabaseOpenStatus status = LocalDatabaseOpenStatus::plaintextFallbackKeyStoreUnavailable;

  static LocalDatabaseOpenResult of(LocalDatabaseOpenStatus status) { return {modeOf(status), status}; }
  friend bool operator==(const LocalDatabaseOpenResult&, const LocalDatabaseOpenResult&) = default;
};

}  // namespace tellwick::sync
