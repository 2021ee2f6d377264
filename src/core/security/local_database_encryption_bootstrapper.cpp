#include "core/security/local_database_encryption_bootstrapper.h"

#include <QPromise>
#include <exception>
#include <typeinfo>

#include <QFileInfo>

#include "platform/di/type_name.h"
#include "platform/sql/database.h"
#include "platform/secure/keychain_secure_store.h"

namespace tellwick::security {

namespace {

// A new key can only serve a file that does not need an old one.
bool bootstrapFileMayTakeNewKey(const QString& path) {
  return !QFileInfo::exists(path) || QFileInfo(path).size() == 0 || sql::hasPlaintextHeader(path);
}

}  // namespace

std::string_view name(LocalDatabaseEncryptionBootstrapStatus status) {
  switch (status) {
    case LocalDatabaseEncryptionBootstrapStatus::keyReady:
      return "keyReady";
    case LocalDatabaseEncryptionBootstrapStatus::keyStoreUnavailable:
      return "keyStoreUnavailable";
    case LocalDatabaseEncryptionBootstrapStatus::unsupportedPlatform:
      return "unsupportedPlatform";
  }
  return "keyStoreUnavailable";
}

std::string keyStoreFailureCause(SecureStoreErrorKind kind) {
  switch (kind) {
    case SecureStoreErrorKind::noSession:
      return "the system key store could not be reached: no D-Bus session is running (start Tellwick from your "
             "desktop session)";
    case SecureStoreErrorKind::noService:
      return "the system key store could not be reached: no key-store service is running in your session";
    case SecureStoreErrorKind::noAnswer:
      return "the system key store did not answer within " +
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kKeyStoreAnswerTimeout).count()) +
             " seconds (it may be waiting to ask for its password where it cannot)";
    case SecureStoreErrorKind::accessDenied:
      return "the system key store refused to give out its key";
    case SecureStoreErrorKind::unavailable:
      return "the system key store could not be reached";
    case SecureStoreErrorKind::other:
      return "the system key store reported an error";
  }
  return "the system key store could not be reached";
}

std::string toString(LocalDatabaseEncryptionBootstrapStatus status) {
  return "LocalDatabaseEncryptionBootstrapStatus." + std::string(name(status));
}

LocalDatabaseEncryptionBootstrapper::LocalDatabaseEncryptionBootstrapper(
    std::shared_ptr<DatabaseEncryptionKeyManager> keyManager)
    : keyManager_(keyManager
                      ? std::move(keyManager)
                      : std::make_shared<DatabaseEncryptionKeyManager>(std::make_shared<KeychainSecureStore>())) {}

QFuture<LocalDatabaseEncryptionBootstrapResult> LocalDatabaseEncryptionBootstrapper::prepareForDatabaseOpen(
    const QString& databasePath) const {
  using Status = LocalDatabaseEncryptionBootstrapStatus;
  QFuture<DatabaseEncryptionKeyManager::KeyResult> key;
  std::function<bool()> mayMakeKey;
  if (!databasePath.isEmpty()) mayMakeKey = [databasePath] { return bootstrapFileMayTakeNewKey(databasePath); };
  try {
    key = keyManager_->ensureKey(std::move(mayMakeKey));
  } catch (const std::exception& error) {
    return QtFuture::makeReadyFuture(LocalDatabaseEncryptionBootstrapResult{Status::keyStoreUnavailable, std::nullopt,
                                                        shortTypeName(typeid(error))});
  }
  return key
      .then([](DatabaseEncryptionKeyManager::KeyResult key) {
        if (!key) {
          const bool missing = key.error().message == kMissingKeyForEncryptedFile;
          return LocalDatabaseEncryptionBootstrapResult{
              Status::keyStoreUnavailable, std::nullopt,
              std::string(missing ? kMissingKeyForEncryptedFile : kSecureStoreErrorTypeName),
              missing ? std::nullopt : std::optional<SecureStoreErrorKind>(key.error().kind)};
        }
        return LocalDatabaseEncryptionBootstrapResult{Status::keyReady, key.value(), std::nullopt};
      })
      // A clock or random source that throws still ends as a status.
      .onFailed([](const std::exception& error) {
        return LocalDatabaseEncryptionBootstrapResult{Status::keyStoreUnavailable, std::nullopt,
                                                      shortTypeName(typeid(error))};
      })
      .onFailed([] {
        return LocalDatabaseEncryptionBootstrapResult{Status::keyStoreUnavailable, std::nullopt,
                                                      std::string("UnknownError")};
      });
}

QFuture<DatabaseEncryptionKeyManager::MaterialResult>
LocalDatabaseEncryptionBootstrapper::readKeyMaterialForDatabaseOpen() const {
  return keyManager_->readKeyMaterial();
}

}  // namespace tellwick::security
