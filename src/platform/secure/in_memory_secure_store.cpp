/*
 * Keeps the entries in a map and sends each read, write and remove through admit() first, which
 * logs the call and decides whether it fails. Only a call that admit() lets through touches the
 * map. The result, or the injected error, is then wrapped by finished(), so a caller sees the same
 * future type as from a real key store.
 */
#include "platform/secure/in_memory_secure_store.h"

#include <QPromise>

namespace tellwick {

namespace {

template <class T>
QFuture<T> finished(T result) {
  QPromise<T> promise;
  promise.start();
  promise.addResult(std::move(result));
  promise.finish();
  return promise.future();
}

}  // namespace

InMemorySecureStore::InMemorySecureStore(std::map<std::string, std::string> initial)
    : entries_(std::move(initial)) {}

// Replaces a count still left over rather than adding to it. The kind is shared with failAll(), so
// the later of the two calls sets it for both.
void InMemorySecureStore::failNext(int count, SecureStoreErrorKind kind) {
  failCount_ = count;
  failKind_ = kind;
}

void InMemorySecureStore::failAll(SecureStoreErrorKind kind) {
  failAll_ = true;
  failKind_ = kind;
}

void InMemorySecureStore::failWhen(FailurePredicate predicate) {
  predicate_ = std::move(predicate);
}

void InMemorySecureStore::stopFailing() {
  failCount_ = 0;
  failAll_ = false;
  predicate_ = nullptr;
}

std::optional<SecureStoreError> InMemorySecureStore::admit(Operation operation,
                                                           const std::string& key) {
  Call call{operation, key};
  std::optional<SecureStoreErrorKind> kind;
  // failAll_ wins over the count, and the count over the predicate. After failNext(2, kind) two
  // calls fail as failCount_ goes 2, 1, 0, and the third is the first to reach the predicate.
  if (failAll_) {
    kind = failKind_;
  } else if (failCount_ > 0) {
    --failCount_;
    kind = failKind_;
  } else if (predicate_) {
    kind = predicate_(call);
  }
  call.failed = kind.has_value();
  // Logged whether or not it fails, with the outcome already set.
  calls_.push_back(std::move(call));
  if (!kind) return std::nullopt;
  return SecureStoreError{
      *kind, "injected failure (" + std::string(secureStoreErrorKindName(*kind)) + ")"};
}

QFuture<SecureStore::ReadResult> InMemorySecureStore::read(const std::string& key) {
  if (auto error = admit(Operation::read, key)) return finished<ReadResult>(fail(*error));
  const auto it = entries_.find(key);
  return finished<ReadResult>(it == entries_.end() ? std::optional<std::string>()
                                                   : std::optional<std::string>(it->second));
}

QFuture<SecureStore::WriteResult> InMemorySecureStore::write(const std::string& key,
                                                             const std::string& value) {
  if (auto error = admit(Operation::write, key)) return finished<WriteResult>(fail(*error));
  entries_[key] = value;
  return finished<WriteResult>({});
}

QFuture<SecureStore::WriteResult> InMemorySecureStore::remove(const std::string& key) {
  if (auto error = admit(Operation::remove, key)) return finished<WriteResult>(fail(*error));
  entries_.erase(key);
  return finished<WriteResult>({});
}

}  // namespace tellwick
