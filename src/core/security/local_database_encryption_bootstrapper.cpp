/*
 * Gets the database key ready before an open and turns every failure into a status the caller can
 * show. prepareForDatabaseOpen has the key manager find or make the key, parks the text in a
 * holder shared with the pending continuation, and returns only the metadata.
 * readKeyMaterialForDatabaseOpen then hands the parked text over once, and goes to the key store
 * when nothing is parked. Prepare should therefore finish before the read that is meant to use its
 * key.
 */
#include "core/security/local_database_encryption_bootstrapper.h"

#include <QPromise>
#include <exception>
#include <mutex>
#include <utility>
#include <typeinfo>

#include <QFileInfo>

#include "platform/di/type_name.h"
#include "platform/sql/database.h"
#include "platform/secure/keychain_secure_store.h"

namespace tellwick::security {

// Keeps the key text between a prepare and the read that follows. It is owned through a shared
// pointer, so a continuation can still store into it after the bootstrapper is gone.
struct LocalDatabaseEncryptionBootstrapper::HeldKey {
  std::mutex mutex;
  std::optional<std::string> material;

  // Takes no lock itself: hold and clear call it with the mutex held, and std::mutex can't be
  // locked twice by one thread. The destructor needs none, as no other owner is left.
  void wipe() {
    if (!material) return;
    volatile char* p = material->data();
    for (std::size_t i = 0; i < material->size(); ++i) p[i] = 0;
    material.reset();
  }
  void hold(std::string text) {
    const std::lock_guard<std::mutex> lock(mutex);
    // The old text is zeroed before the assignment, which could otherwise free its buffer with the
    // key still in it.
    wipe();
    material = std::move(text);
  }
  void clear() {
    const std::lock_guard<std::mutex> lock(mutex);
    wipe();
  }
  std::optional<std::string> take() {
    const std::lock_guard<std::mutex> lock(mutex);
    // Leaves the holder empty, so a second take gives none.
    return std::exchange(material, std::nullopt);
  }
  ~HeldKey() { wipe(); }
};

namespace {

// A new key can only serve a file that does not need an old one.
bool bootstrapFileMayTakeNewKey(const QString& path) {
  // The order matters: size and header are looked at only when the file exists, and the header
  // only when it is not empty.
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
  // Reached only by a value outside the enum. With no default case, compilers can warn when a new
  // status is not handled above.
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
      // The wait is read from the constant in whole seconds, so the message follows when the
      // timeout changes.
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

// Without a key manager, one backed by the system keychain is made.
LocalDatabaseEncryptionBootstrapper::LocalDatabaseEncryptionBootstrapper(
    std::shared_ptr<DatabaseEncryptionKeyManager> keyManager)
    : keyManager_(keyManager
                      ? std::move(keyManager)
                      : std::make_shared<DatabaseEncryptionKeyManager>(std::make_shared<KeychainSecureStore>())),
      held_(std::make_shared<HeldKey>()) {}

QFuture<LocalDatabaseEncryptionBootstrapResult> LocalDatabaseEncryptionBootstrapper::prepareForDatabaseOpen(
    const QString& databasePath) const {
  using Status = LocalDatabaseEncryptionBootstrapStatus;
  QFuture<DatabaseEncryptionKeyManager::KeyWithMaterialResult> key;
  std::function<bool()> mayMakeKey;
  // With an empty path the function stays empty, which the key manager takes as leave to make a
  // key. The path is captured by value because the check runs later, from a continuation.
  if (!databasePath.isEmpty()) mayMakeKey = [databasePath] { return bootstrapFileMayTakeNewKey(databasePath); };
  held_->clear();  // an earlier prepare's key is not this one's
  try {
    // The try covers only what is thrown before a future exists; later exceptions reach the
    // onFailed handlers below.
    key = keyManager_->ensureKeyWithMaterial(std::move(mayMakeKey));
  } catch (const std::exception& error) {
    return QtFuture::makeReadyFuture(LocalDatabaseEncryptionBootstrapResult{Status::keyStoreUnavailable, std::nullopt,
                                                        shortTypeName(typeid(error))});
  }
  return key
      .then([held = held_](DatabaseEncryptionKeyManager::KeyWithMaterialResult key) {
        if (!key) {
          // A refused new key carries the general kind "other", so only its message tells it apart
          // from a store error. In that case no error kind is reported, as the store itself did
          // not fail.
          const bool missing = key.error().message == kMissingKeyForEncryptedFile;
          return LocalDatabaseEncryptionBootstrapResult{
              Status::keyStoreUnavailable, std::nullopt,
              std::string(missing ? kMissingKeyForEncryptedFile : kSecureStoreErrorTypeName),
              missing ? std::nullopt : std::optional<SecureStoreErrorKind>(key.error().kind)};
        }
        // Only the text is moved out; the metadata returned next is a separate member and stays
        // valid.
        held->hold(std::move(key.value().material));
        return LocalDatabaseEncryptionBootstrapResult{Status::keyReady, key.value().metadata, std::nullopt};
      })
      // A clock or random source that throws still ends as a status.
      .onFailed([](const std::exception& error) {
        return LocalDatabaseEncryptionBootstrapResult{Status::keyStoreUnavailable, std::nullopt,
                                                      shortTypeName(typeid(error))};
      })
      .onFailed([] {
        // Catches what is not derived from std::exception and so passed the handler above.
        return LocalDatabaseEncryptionBootstrapResult{Status::keyStoreUnavailable, std::nullopt,
                                                      std::string("UnknownError")};
      });
}

QFuture<DatabaseEncryptionKeyManager::MaterialResult>
LocalDatabaseEncryptionBootstrapper::readKeyMaterialForDatabaseOpen() const {
  // The first read after a successful prepare is answered from memory. A second one, or one after
  // a failed prepare, reads the store.
  if (std::optional<std::string> material = held_->take()) {
    return QtFuture::makeReadyFuture(DatabaseEncryptionKeyManager::MaterialResult(std::move(material)));
  }
  return keyManager_->readKeyMaterial();
}

}  // namespace tellwick::security
