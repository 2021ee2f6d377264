// Runs against the system key store: only inside tests/support/with_keyring.sh
// (ctest's test_core_data_real_key_store), skipped everywhere else.

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>
#include <gmock/gmock.h>

#include "core/database/app_database.h"
#include "core/database/tables/table_info.h"
#include "core/database/app_database_tables.h"
#include "core/sync/database_file_set.h"
#include "platform/log/debug_log.h"
#include "platform/secure/keychain_secure_store.h"
#include "platform/sql/database.h"
#include "sync_test_support.h"

namespace tellwick::sync {
namespace {

using testing::await;
using testing::readAll;

bool secretServiceReachable() {
  QProcess probe;
  probe.start(QStringLiteral("dbus-send"),
              {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
               "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
  if (!probe.waitForFinished(10000) || probe.exitCode() != 0) return false;
  return probe.readAllStandardOutput().contains("boolean true");
}

struct ToolRun {
  int exitCode = -1;
  QString out;
  QString err;
};

ToolRun runTool(const QString& program, const QStringList& args, const QByteArray& input = {}) {
  QProcess process;
  process.start(program, args);
  process.write(input);
  process.closeWriteChannel();
  process.waitForFinished(30000);
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

class RealKeyStoreTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("TELLWICK_REAL_KEY_STORE") || !secretServiceReachable()) {
      GTEST_SKIP() << "needs the key store of tests/support/with_keyring.sh";
    }
    serviceName_ = QStringLiteral("tellwick-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    keychain_ = std::make_shared<KeychainSecureStore>(serviceName_);
  }
  void TearDown() override {
    SyncService::resetForTesting();
    if (!keychain_) return;
    for (const char* entry :
         {security::kKeyMaterialEntry, security::kKeyVersionEntry, security::kKeyGeneratedAtEntry}) {
      (void)await(keychain_->remove(entry));
    }
  }

  QString dbPath() const { return path(QStringLiteral("tellwick_powersync.db")); }

  // A start of the application's open over `store`.
  std::optional<Result<void, SyncError>> start(std::shared_ptr<SecureStore> store) {
    SyncService::resetForTesting();
    auto& service = SyncService::instance();
    service.bindEncryptionBootstrapper(std::make_shared<security::LocalDatabaseEncryptionBootstrapper>(
        std::make_shared<security::DatabaseEncryptionKeyManager>(std::move(store))));
    service.configureEncryptedDatabaseFactory();
    const QString db = dbPath();
    service.dbPathProvider = [db] { return db; };
    return await(service.initializeLocalOnly());
  }

  std::string storedKey() {
    auto key = await(keychain_->read(security::kKeyMaterialEntry));
    return key && key->ok() ? key->value().value_or("") : std::string();
  }

  QString serviceName_;
  std::shared_ptr<KeychainSecureStore> keychain_;
};

TEST_F(RealKeyStoreTest, AFirstStartCreatesAnEncryptedFileAtTheSchemaVersion) {
  LogCapture log;
  const auto opened = start(keychain_);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(opened->ok()) << opened->error().describe();
  EXPECT_EQ(SyncService::instance().localDatabaseOpenResult()->status, LocalDatabaseOpenStatus::encryptedOpened);
  SyncDatabase* handle = SyncService::instance().database().value();
  auto app = database::AppDatabase::powersync(handle->connection(), handle);
  ASSERT_TRUE(app->ensureOpen());
  app.reset();
  SyncService::resetForTesting();

  const std::string key = storedKey();
  ASSERT_EQ(key.size(), 44u);
  for (const QString& line : log.lines())
    EXPECT_FALSE(line.contains(QString::fromStdString(key))) << line.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("PLAINTEXT")));

  const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
  const QString sqlcipher = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
  if (sqlite3.isEmpty() || sqlcipher.isEmpty()) GTEST_SKIP() << "needs the sqlite3 and sqlcipher tools";

  const ToolRun plain = runTool(sqlite3, {dbPath(), QStringLiteral("PRAGMA user_version;")});
  EXPECT_NE(plain.exitCode, 0);
  EXPECT_THAT(plain.err.toStdString(), ::testing::HasSubstr("file is not a database"));

  // The key goes in on standard input, so it is in no command line.
  const ToolRun keyed = runTool(
      sqlcipher, {dbPath()}, "PRAGMA key = '" + QByteArray::fromStdString(key) + "';\nPRAGMA user_version;\n.tables\n");
  ASSERT_EQ(keyed.exitCode, 0) << keyed.err.toStdString();
  EXPECT_TRUE(keyed.out.split(QRegularExpression(QStringLiteral("\\s+"))).contains(QStringLiteral("41")))
      << keyed.out.toStdString();
  const QStringList listed = keyed.out.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  QStringList expected{QStringLiteral("ai_usage_log")};
  for (const database::TableInfo* info : database::allTableInfos()) {
    expected << QString::fromUtf8(info->sqlName.data(), static_cast<qsizetype>(info->sqlName.size()));
  }
  for (const QString& table : expected) EXPECT_TRUE(listed.contains(table)) << table.toStdString();
}

TEST_F(RealKeyStoreTest, AnEncryptedFileWaitsForItsKeyStore) {
  ASSERT_TRUE(start(keychain_).value_or(fail(SyncError{})).ok());
  ASSERT_TRUE(SyncService::instance().database().value()->connection().execute(
      "INSERT INTO projects (id, title) VALUES ('p1', 'My novel')"));
  SyncService::resetForTesting();
  const QByteArray before = readAll(dbPath());
  const QStringList files = QDir(path()).entryList(QDir::Files);

  auto locked = std::make_shared<InMemorySecureStore>();
  locked->failAll(SecureStoreErrorKind::unavailable);
  const auto refused = start(locked);
  ASSERT_TRUE(refused);
  ASSERT_FALSE(refused->ok());
  EXPECT_EQ(refused->error().type, kDatabaseKeyUnavailableErrorType);
  SyncService::resetForTesting();
  EXPECT_EQ(readAll(dbPath()), before);
  EXPECT_EQ(QDir(path()).entryList(QDir::Files), files);

  ASSERT_TRUE(start(keychain_).value_or(fail(SyncError{})).ok());
  EXPECT_EQ(SyncService::instance().localDatabaseOpenResult()->status, LocalDatabaseOpenStatus::encryptedOpened);
  auto row =
      SyncService::instance().database().value()->connection().selectOne("SELECT title FROM projects WHERE id = 'p1'");
  ASSERT_TRUE(row && row.value());
  EXPECT_EQ((*row.value())["title"].asText(), "My novel");
}

}  // namespace
}  // namespace tellwick::sync
