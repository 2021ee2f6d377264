#pragma once

// The secure store over the system key store (the Secret Service on Linux,
// the credential store on Windows). It never falls back to a plain-text
// file: without a system key store every call fails with `unavailable`.
// Calls still pending when the store is destroyed finish all the same.

#include <QString>

#include "platform/secure/secure_store.h"

namespace tellwick {

class KeychainSecureStore final : public SecureStore {
 public:
  // Entries are filed under this service name; tests pass their own so they
  // never touch the application's entries.
  explicit KeychainSecureStore(QString service = QStringLiteral("tellwick"));

  QFuture<ReadResult> read(const std::string& key) override;
  QFuture<WriteResult> write(const std::string& key, const std::string& value) override;
  QFuture<WriteResult> remove(const std::string& key) override;

 private:
  QString service_;
};

}  // namespace tellwick
