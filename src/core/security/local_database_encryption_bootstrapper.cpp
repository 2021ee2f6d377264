#include "core/security/local_database_encryption_bootstrapper.h"

#include <QPromise>
#include <exception>
#include <typeinfo>

#include "platform/di/type_name.h"
#include "platform/secure/keychain_secure_store.h"

namespace tellwick::security {

namespace {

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

std::string toString(LocalDatabaseEncryptionBootstrapStatus status) {
  return "LocalDatabaseEncryptionBootstrapStatus." + std::string(name(status));
}

LocalDatabaseEncryptionBootstrapper::LocalDatabaseEncryptionBootstrapper(
    std::shared_ptr<DatabaseEncryptionKeyManager> keyManager)
    : keyManager_(keyManager
                      ? std::move(keyManager)
                      : std::make_shared<DatabaseEncryptionKeyManager>(std::make_shared<KeychainSecureStore>())) {}

QFuture<LocalDatabaseEncryptionBootstrapResult> LocalDatabaseEncryptionBootstrapper::prepareForDatabaseOpen() const {
  using Status = LocalDatabaseEncryptionBootstrapStatus;
  QFuture<DatabaseEncryptionKeyManager::KeyResult> key;
  try {
    key = keyManager_->ensureKey();
  } catch (const std::exception& error) {
    return QtFuture::makeReadyFuture(LocalDatabaseEncryptionBootstrapResult{Status::keyStoreUnavailable, std::nullopt,
                                                        shortTypeName(typeid(error))});
  }
  return key
      .then([](DatabaseEncryptionKeyManager::KeyResult key) {
        if (!key) {
          return LocalDatabaseEncryptionBootstrapResult{Status::keyStoreUnavailable, std::nullopt,
                                                        std::string(kSecureStoreErrorTypeName)};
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
