#pragma once

// A secure store in memory, for tests. Every call is recorded, and calls can
// be made to fail (the next N, all, or those a predicate picks) so callers'
// error paths can be tested. A failed call changes nothing. Futures come
// back already finished.

#include <functional>
#include <map>
#include <vector>

#include "platform/secure/secure_store.h"

namespace tellwick {

class InMemorySecureStore final : public SecureStore {
 public:
  enum class Operation { read, write, remove };
  struct Call {
    Operation operation;
    std::string key;
    bool failed = false;
  };
  // Gives the kind to fail a call with, or nullopt to let it through.
  using FailurePredicate = std::function<std::optional<SecureStoreErrorKind>(const Call&)>;

  InMemorySecureStore() = default;
  explicit InMemorySecureStore(std::map<std::string, std::string> initial);

  // The next `count` calls fail with `kind`; later calls go through.
  void failNext(int count, SecureStoreErrorKind kind);
  // Every call fails with `kind` until stopFailing().
  void failAll(SecureStoreErrorKind kind);
  void failWhen(FailurePredicate predicate);
  void stopFailing();

  const std::map<std::string, std::string>& entries() const { return entries_; }
  const std::vector<Call>& calls() const { return calls_; }

  QFuture<ReadResult> read(const std::string& key) override;
  QFuture<WriteResult> write(const std::string& key, const std::string& value) override;
  QFuture<WriteResult> remove(const std::string& key) override;

 private:
  // Records the call and gives the error it must fail with, if any.
  std::optional<SecureStoreError> admit(Operation operation, const std::string& key);

  std::map<std::string, std::string> entries_;
  std::vector<Call> calls_;
  int failCount_ = 0;
  SecureStoreErrorKind failKind_ = SecureStoreErrorKind::other;
  bool failAll_ = false;
  FailurePredicate predicate_;
};

}  // namespace tellwick
