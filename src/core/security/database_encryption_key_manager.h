#pragma once

// The one key of the local database, kept only in the system key store. It
// is made at random the first time it is needed and read back before every
// open. Three entries hold it: the key text, its version, and when it was
// made.

#include <QFuture>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result/result.h"
#include "platform/secure/secure_store.h"
#include "platform/time/date_time.h"

namespace tellwick::security {

inline constexpr char kKeyMaterialEntry[] = "local_db_encryption_key_material_v1";
inline constexpr char kKeyVersionEntry[] = "local_db_encryption_key_version_v1";
inline constexpr char kKeyGeneratedAtEntry[] = "local_db_encryption_key_generated_at_v1";

// The message of the error ensureKey gives when it may not replace a missing key.
inline constexpr char kMissingKeyForEncryptedFile[] = "MissingKeyForEncryptedDatabase";

struct LocalDatabaseEncryptionKeyMetadata {
  int version = 0;
  DateTime generatedAt;  // UTC

  friend bool operator==(const LocalDatabaseEncryptionKeyMetadata&,
                         const LocalDatabaseEncryptionKeyMetadata&) = default;
};

using Clock = std::function<DateTime()>;
using RandomBytes = std::function<std::vector<std::uint8_t>(int count)>;

// From the operating system's secure random source.
std::vector<std::uint8_t> defaultRandomBytes(int count);

// A stored version: a whole number above 0, else the fallback.
int parseVersion(const std::optional<std::string>& text, int fallback);
// A stored time as UTC, or the fallback when absent or unreadable.
DateTime parseGeneratedAt(const std::optional<std::string>& text, DateTime fallback);
// 32 random bytes in URL-safe base64 with padding: 44 characters, one "=".
std::string encodeKeyMaterial(const std::vector<std::uint8_t>& bytes);

class DatabaseEncryptionKeyManager {
 public:
  using KeyResult = Result<LocalDatabaseEncryptionKeyMetadata, SecureStoreError>;
  using MaterialResult = Result<std::optional<std::string>, SecureStoreError>;

  explicit DatabaseEncryptionKeyManager(std::shared_ptr<SecureStore> storage, Clock clock = {},
                                        RandomBytes randomBytes = {});

  // Makes sure key material exists and gives the stored key's metadata.
  // Store failures come back as the error; entries written before a failed
  // write stay, and a present key is never replaced. When `mayMakeKey` says
  // no, a missing key is the error kMissingKeyForEncryptedFile instead of a
  // new key (a new key would never open the file that needs the old one).
  QFuture<KeyResult> ensureKey(std::function<bool()> mayMakeKey = {}) const;
  // The same, with the key text it read or made, so an open that follows at
  // once needs no second read of the store. The caller wipes the text.
  struct KeyWithMaterial {
    LocalDatabaseEncryptionKeyMetadata metadata;
    std::string material;
  };
  using KeyWithMaterialResult = Result<KeyWithMaterial, SecureStoreError>;
  QFuture<KeyWithMaterialResult> ensureKeyWithMaterial(std::function<bool()> mayMakeKey = {}) const;
  // The stored key text; empty optional when the entry is absent.
  QFuture<MaterialResult> readKeyMaterial() const;
  // Replaces the stored key text (the library moved to another form of its
  // key); the version and the time it was made stay.
  QFuture<SecureStore::WriteResult> storeKeyMaterial(const std::string& material) const;

 private:
  std::shared_ptr<SecureStore> storage_;
  Clock clock_;
  RandomBytes randomBytes_;
};

}  // namespace tellwick::security
