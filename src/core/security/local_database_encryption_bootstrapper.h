#pragma once

// What the database open calls before it opens the file: it makes sure the
// key exists and turns every outcome into a status, never an error.

#include <QFuture>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/security/database_encryption_key_manager.h"

namespace tellwick::security {

enum class LocalDatabaseEncryptionBootstrapStatus { keyReady, keyStoreUnavailable, unsupportedPlatform };

// "keyReady", and the text form "LocalDatabaseEncryptionBootstrapStatus.keyReady".
std::string_view name(LocalDatabaseEncryptionBootstrapStatus status);
std::string toString(LocalDatabaseEncryptionBootstrapStatus status);

struct LocalDatabaseEncryptionBootstrapResult {
  LocalDatabaseEncryptionBootstrapStatus status = LocalDatabaseEncryptionBootstrapStatus::keyStoreUnavailable;
  std::optional<LocalDatabaseEncryptionKeyMetadata> keyMetadata;  // with keyReady
  std::optional<std::string> failureReason;                       // with keyStoreUnavailable: the error's type name
  std::optional<SecureStoreErrorKind> storeError = std::nullopt;   // with keyStoreUnavailable: what the store said

  friend bool operator==(const LocalDatabaseEncryptionBootstrapResult&,
                         const LocalDatabaseEncryptionBootstrapResult&) = default;
};

// The type name a secure-store failure is reported under.
inline constexpr char kSecureStoreErrorTypeName[] = "SecureStoreError";
// How long the database open waits for the key store before it goes on
// without it: a key store that cannot ask for its password never answers.
inline constexpr std::chrono::milliseconds kKeyStoreAnswerTimeout{10000};
// The reason given when the key store did not answer in time.
inline constexpr char kKeyStoreNoAnswer[] = "KeyStoreNoAnswer";

// Why the key could not be had, in the writer's words, to follow "because".
std::string keyStoreFailureCause(SecureStoreErrorKind kind);

class LocalDatabaseEncryptionBootstrapper {
 public:
  // Without a manager, one over the system key store with the defaults.
  explicit LocalDatabaseEncryptionBootstrapper(std::shared_ptr<DatabaseEncryptionKeyManager> keyManager = {});

  // Never fails: a store failure is (keyStoreUnavailable, its type name).
  // Given the database path, a missing key is made again only when no file
  // is there or the file is plaintext; an encrypted file without its key
  // gives (keyStoreUnavailable, kMissingKeyForEncryptedFile).
  QFuture<LocalDatabaseEncryptionBootstrapResult> prepareForDatabaseOpen(const QString& databasePath = {}) const;
  // The key text the last prepare read or made, handed over once (the open
  // that follows it reads the store no second time); the store's otherwise.
  QFuture<DatabaseEncryptionKeyManager::MaterialResult> readKeyMaterialForDatabaseOpen() const;

  const std::shared_ptr<DatabaseEncryptionKeyManager>& keyManager() const { return keyManager_; }

 private:
  // Held between a prepare and the open's read; wiped when replaced, and at the end.
  struct HeldKey;

  std::shared_ptr<DatabaseEncryptionKeyManager> keyManager_;
  std::shared_ptr<HeldKey> held_;
};

}  // namespace tellwick::security
