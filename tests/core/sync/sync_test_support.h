#pragma once

// Helpers for the sync layer's tests: waiting for futures, handles that
// fail on purpose, and the sync service reset around each test.

#include <QFile>
#include <QFuture>
#include <QPromise>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/security/local_database_encryption_bootstrapper.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_service.h"
#include "platform/secure/in_memory_secure_store.h"
#include "support/test_support.h"

namespace tellwick::sync::testing {

template <class T>
std::optional<T> await(QFuture<T> future, int timeoutMs = 30000) {
  if (!tellwick::testing::waitUntil([&] { return future.isFinished(); }, timeoutMs)) return std::nullopt;
  if (future.isCanceled() || future.resultCount() == 0) return std::nullopt;
  return future.result();
}

// A handle whose open fails with the given error and touches no file.
class FailingSyncDatabase final : public SyncDatabase {
 public:
  explicit FailingSyncDatabase(SyncError error) : SyncDatabase(SyncSchema{}, QString()), error_(std::move(error)) {}
  Result<void, SyncError> initialize() override { return fail(error_); }
  void close() override {}

 private:
  SyncError error_;
};

inline QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Each test starts from a fresh sync service bound to an in-memory key store.
class SyncServiceTest : public tellwick::testing::TempDirTest {
 public:  // the case tables arrange through these
  void SetUp() override {
    store_ = std::make_shared<InMemorySecureStore>();
    resetService();
  }
  void TearDown() override { SyncService::resetForTesting(); }

  // A new sync service, as at the next start: same key store, same file.
  void resetService() {
    SyncService::resetForTesting();
    bootstrapper_ = std::make_shared<security::LocalDatabaseEncryptionBootstrapper>(
        std::make_shared<security::DatabaseEncryptionKeyManager>(store_));
    service().bindEncryptionBootstrapper(bootstrapper_);
    service().configureEncryptedDatabaseFactory();
    const QString db = dbPath();
    service().dbPathProvider = [db] { return db; };
  }
  // A new key store and service over a database at `file`.
  void startOver(const QString& file) {
    dbPath_ = file;
    store_ = std::make_shared<InMemorySecureStore>();
    resetService();
  }

  SyncService& service() { return SyncService::instance(); }
  QString dbPath() const { return dbPath_.isEmpty() ? path(QStringLiteral("tellwick_powersync.db")) : dbPath_; }
  InMemorySecureStore& store() { return *store_; }
  std::string storedKey() const {
    const auto it = store_->entries().find(security::kKeyMaterialEntry);
    return it == store_->entries().end() ? std::string() : it->second;
  }

  // Runs the open; none when it did not finish.
  std::optional<Result<void, SyncError>> open() { return await(service().initializeLocalOnly()); }

  QString dbPath_;
  std::shared_ptr<InMemorySecureStore> store_;
  std::shared_ptr<security::LocalDatabaseEncryptionBootstrapper> bootstrapper_;
};

}  // namespace tellwick::sync::testing
