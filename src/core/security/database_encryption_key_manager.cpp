/*
 * Finds or creates the database key and its metadata through a chain of asynchronous store calls.
 * ensureKeyWithMaterial reads the three entries one after another, returns a key that is present,
 * and otherwise asks the caller's permission, makes a new one and writes it back. ensureKey runs
 * the same path but drops the key text. Each step checks the result before it and passes a store
 * error on unchanged, so a read that fails is never mistaken for a missing key.
 */
#include "core/security/database_encryption_key_manager.h"

#include <QByteArray>
#include <QPromise>
#include <QRandomGenerator>
#include <algorithm>
#include <charconv>
#include <utility>

namespace tellwick::security {

namespace {

// The result points into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

using KeyResult = DatabaseEncryptionKeyManager::KeyResult;

// Writing through a volatile pointer keeps the compiler from dropping the zeroing as a dead store.
// Only this string's buffer is cleared, so the holder of a copy has to wipe its own.
void wipe(std::string& secret) {
  volatile char* p = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

// Writes the three entries in order; the first failure ends the chain.
QFuture<KeyResult> writeNewKey(const std::shared_ptr<SecureStore>& storage, std::string material, int version,
                               DateTime now) {
  const LocalDatabaseEncryptionKeyMetadata metadata{version, now};
  // The key text goes first. If the version write then fails, the next ensureKey finds the key and
  // reports whatever version entry is there, or 1. Every branch returns a future, so failures are
  // wrapped as ready ones, and unwrap flattens the nesting.
  return storage->write(kKeyMaterialEntry, material)
      .then([storage, version, now, metadata](SecureStore::WriteResult written) {
        if (!written) return QtFuture::makeReadyFuture<KeyResult>(fail(written.error()));
        return storage->write(kKeyVersionEntry, std::to_string(version))
            .then([storage, now, metadata](SecureStore::WriteResult versionWritten) {
              if (!versionWritten) return QtFuture::makeReadyFuture<KeyResult>(fail(versionWritten.error()));
              return storage->write(kKeyGeneratedAtEntry, now.toIso8601())
                  .then([metadata](SecureStore::WriteResult timeWritten) -> KeyResult {
                    if (!timeWritten) return fail(timeWritten.error());
                    return metadata;
                  });
            })
            .unwrap();
      })
      .unwrap();
}

}  // namespace

std::vector<std::uint8_t> defaultRandomBytes(int count) {
  // A negative count is taken as 0 and gives an empty vector.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(count, 0)));
  QRandomGenerator* source = QRandomGenerator::system();
  // The bound is exclusive, so a byte can take any value from 0 to 255.
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(source->bounded(256));
  return bytes;
}

int parseVersion(const std::optional<std::string>& text, int fallback) {
  if (!text) return fallback;
  std::string_view digits = trimmed(*text);
  // std::from_chars does not accept a leading plus sign, so it is removed first: " +7 " gives 7.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The number must use up all the text. "7x", an empty text and a value too large for int all
  // give the fallback, as do "0" and "-3" on the next line.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return fallback;
  return value > 0 ? value : fallback;
}

DateTime parseGeneratedAt(const std::optional<std::string>& text, DateTime fallback) {
  if (!text) return fallback;
  const auto parsed = DateTime::parseIso8601(trimmed(*text));
  return parsed ? parsed->toUtc() : fallback;
}

std::string encodeKeyMaterial(const std::vector<std::uint8_t>& bytes) {
  QByteArray raw(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QByteArray encoded = raw.toBase64(QByteArray::Base64UrlEncoding);
  // The text is copied out before the two byte arrays are zeroed; the other way round the key
  // would be all zeros.
  std::string key(encoded.constData(), static_cast<std::size_t>(encoded.size()));
  raw.fill('\0');
  encoded.fill('\0');
  return key;
}

// An empty clock or random source is replaced by the default, so the other methods can call both
// without checking.
DatabaseEncryptionKeyManager::DatabaseEncryptionKeyManager(std::shared_ptr<SecureStore> storage, Clock clock,
                                                           RandomBytes randomBytes)
    : storage_(std::move(storage)),
      clock_(clock ? std::move(clock) : Clock(&DateTime::nowUtc)),
      randomBytes_(randomBytes ? std::move(randomBytes) : RandomBytes(&defaultRandomBytes)) {}

QFuture<DatabaseEncryptionKeyManager::KeyResult> DatabaseEncryptionKeyManager::ensureKey(
    std::function<bool()> mayMakeKey) const {
  return ensureKeyWithMaterial(std::move(mayMakeKey)).then([](KeyWithMaterialResult key) -> KeyResult {
    if (!key) return fail(key.error());
    // The metadata is a separate member and is still intact after the text is wiped.
    wipe(key.value().material);
    return key.value().metadata;
  });
}

QFuture<DatabaseEncryptionKeyManager::KeyWithMaterialResult> DatabaseEncryptionKeyManager::ensureKeyWithMaterial(
    std::function<bool()> mayMakeKey) const {
  using Answer = KeyWithMaterialResult;
  // The continuations capture these copies instead of this, so the manager may be destroyed while
  // a store call is pending.
  auto storage = storage_;
  auto clock = clock_;
  auto randomBytes = randomBytes_;
  return storage->read(kKeyMaterialEntry)
      .then([storage, clock, randomBytes, mayMakeKey](SecureStore::ReadResult material) {
        if (!material) return QtFuture::makeReadyFuture<Answer>(fail(material.error()));
        return storage->read(kKeyVersionEntry)
            .then([storage, clock, randomBytes, mayMakeKey,
                   material = std::move(material).value()](SecureStore::ReadResult version) mutable {
              if (!version) return QtFuture::makeReadyFuture<Answer>(fail(version.error()));
              return storage->read(kKeyGeneratedAtEntry)
                  .then([storage, clock, randomBytes, mayMakeKey, material = std::move(material),
                         version = std::move(version).value()](SecureStore::ReadResult generatedAt) mutable {
                    if (!generatedAt) return QtFuture::makeReadyFuture<Answer>(fail(generatedAt.error()));
                    const DateTime now = clock().toUtc();
                    // An empty text counts as a missing key. For a present key an unreadable
                    // version is reported as 1 and an unreadable time as now; neither is written
                    // back.
                    if (material && !material->empty()) {
                      return QtFuture::makeReadyFuture<Answer>(KeyWithMaterial{
                          {parseVersion(version, 1), parseGeneratedAt(generatedAt.value(), now)},
                          std::move(*material)});
                    }
                    // Asked only once the key is known to be missing, so the answer reflects the
                    // state at that moment. An empty function counts as permission.
                    if (mayMakeKey && !mayMakeKey()) {
                      return QtFuture::makeReadyFuture<Answer>(fail(
                          SecureStoreError{SecureStoreErrorKind::other, std::string(kMissingKeyForEncryptedFile)}));
                    }
                    // A lost key is replaced under the next version number.
                    std::string made = encodeKeyMaterial(randomBytes(32));
                    // With no readable version the fallback 0 makes the first key version 1; a
                    // stored "3" with its key gone makes the new one version 4.
                    auto stored = writeNewKey(storage, made, parseVersion(version, 0) + 1, now)
                                      .then([made](KeyResult written) mutable -> Answer {
                                        if (!written) {
                                          wipe(made);
                                          return fail(written.error());
                                        }
                                        return KeyWithMaterial{written.value(), std::move(made)};
                                      });
                    // The continuation captured its own copy, so wiping this one does not touch
                    // the text it returns.
                    wipe(made);
                    return stored;
                  })
                  .unwrap();
            })
            .unwrap();
      })
      .unwrap();
}

QFuture<DatabaseEncryptionKeyManager::MaterialResult> DatabaseEncryptionKeyManager::readKeyMaterial() const {
  return storage_->read(kKeyMaterialEntry);
}

QFuture<SecureStore::WriteResult> DatabaseEncryptionKeyManager::storeKeyMaterial(const std::string& material) const {
  // Writes one entry only, so a later ensureKey reports the old version and time with the new
  // text.
  return storage_->write(kKeyMaterialEntry, material);
}

}  // namespace tellwick::security
