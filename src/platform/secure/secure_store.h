#pragma once

// Secrets (keys, tokens) kept in the operating system's key store. Every
// operation is asynchronous and gives a QFuture that finishes with a Result,
// so callers chain on it with `.then(context, ...)` and the continuation
// runs on the context's thread; a failure is a value in that Result, never
// an exception or a cancelled future. Values are UTF-8 text.
//
// Start operations from a thread that runs an event loop (the UI thread).

#include <QFuture>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result/result.h"

namespace tellwick {

enum class SecureStoreErrorKind {
  unavailable,   // the system offers no key store (e.g. no Secret Service on D-Bus)
  accessDenied,  // the key store refused, or the user declined
  other,
  noSession,     // no D-Bus session to reach a key store through
  noService,     // a session, but no key-store service on it
  noAnswer,      // asked, and no answer came within the caller's bound
};

// The kind's name as it stands in code, e.g. "unavailable".
std::string_view secureStoreErrorKindName(SecureStoreErrorKind kind);

struct SecureStoreError {
  SecureStoreErrorKind kind = SecureStoreErrorKind::other;
  // The key store's own text: may name the key, never holds its value. Pass
  // it through the redaction step before logging all the same.
  std::string message;
};

class SecureStore {
 public:
  // An absent entry reads as an empty optional, not as an error.
  using ReadResult = Result<std::optional<std::string>, SecureStoreError>;
  using WriteResult = Result<void, SecureStoreError>;

  SecureStore() = default;
  SecureStore(const SecureStore&) = delete;
  SecureStore& operator=(const SecureStore&) = delete;
  virtual ~SecureStore();

  virtual QFuture<ReadResult> read(const std::string& key) = 0;
  // Replaces any value stored under the key.
  virtual QFuture<WriteResult> write(const std::string& key, const std::string& value) = 0;
  // Removing an absent entry succeeds.
  virtual QFuture<WriteResult> remove(const std::string& key) = 0;
};

}  // namespace tellwick
