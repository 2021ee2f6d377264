// Runs against the system key store: only inside tests/support/with_keyring.sh
// (ctest's test_core_data_real_key_store), skipped everywhere else.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>
#include <gmock/gmock.h>

#include "core/database/app_database.h"
#include "core/database/tables/table_info.h"
#include "core/database/app_database_tables.h"
#include "core/sync/database_file_set.h"
#include "core/sync/sync_schema.h"
#include "platform/log/debug_log.h"
#include "platform/secure/keychain_secure_store.h"
#include "platform/sql/database.h"
#include "sync_test_support.h"

namespace tellwick::sync {
namespace {

using testing::await;
using testing::readAll;

// Asks the session bus whether the secret service name has an owner. A missing dbus-send, no
// answer within ten seconds or a failing exit code counts as not reachable, so the tests are
// skipped and do not fail.
bool secretServiceReachable() {
  QProcess probe;
  probe.start(QStringLiteral("dbus-send"),
              {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
               "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
  if (!probe.waitForFinished(10000) || probe.exitCode() != 0) return false;
  return probe.readAllStandardOutput().contains("boolean true");
}

struct ToolRun {
  // -1 stays in place for a run that gave no usable exit code.
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs a tool to its end with input on standard input. Output and errors are kept apart, so a test
// can check the error message by itself.
ToolRun runTool(const QString& program, const QStringList& args, const QByteArray& input = {}) {
  QProcess process;
  process.start(program, args);
  process.write(input);
  process.closeWriteChannel();
  process.waitForFinished(30000);
  // After a crash the exit code has no meaning, so -1 is given in its place.
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// The key store outlives the service here: each call of start drops the service and builds a new
// one, while keychain_ keeps its entries until TearDown. That is how a test plays several starts
// of the application over the same file and key.
class RealKeyStoreTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    // The variable is checked first, so the bus is not probed at all outside the script.
    if (!qEnvironmentVariableIsSet("TELLWICK_REAL_KEY_STORE") || !secretServiceReachable()) {
      GTEST_SKIP() << "needs the key store of tests/support/with_keyring.sh";
    }
    // A random name for each test keeps its entries apart from those of other tests and from
    // entries already in the key store.
    serviceName_ = QStringLiteral("tellwick-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    keychain_ = std::make_shared<KeychainSecureStore>(serviceName_);
  }
  void TearDown() override {
    // The library is closed before its key entries are removed.
    SyncService::resetForTesting();
    // TearDown also runs after a skipped SetUp, where no key store was made.
    if (!keychain_) return;
    // These entries live in the system key store and not in the temporary directory, so they would
    // outlast the test.
    for (const char* entry :
         {security::kKeyMaterialEntry, security::kKeyVersionEntry, security::kKeyGeneratedAtEntry}) {
      (void)await(keychain_->remove(entry));
    }
  }

  QString dbPath() const { return path(QStringLiteral("tellwick_powersync.db")); }

  // A start of the application's open over `store`.
  std::optional<Result<void, SyncError>> start(std::shared_ptr<SecureStore> store) {
    // Closes the library of the previous start. The bootstrapper, the factory and the path then
    // have to be set on the new instance before initializeLocalOnly, which uses them.
    SyncService::resetForTesting();
    auto& service = SyncService::instance();
    service.bindEncryptionBootstrapper(std::make_shared<security::LocalDatabaseEncryptionBootstrapper>(
        std::make_shared<security::DatabaseEncryptionKeyManager>(std::move(store))));
    service.configureEncryptedDatabaseFactory();
    const QString db = dbPath();
    // The path is captured by value, so the provider does not depend on the fixture still being
    // there.
    service.dbPathProvider = [db] { return db; };
    return await(service.initializeLocalOnly());
  }

  // Reads the key store directly and not through the service, so it works with the library closed.
  // A timeout, an error and a missing entry all give an empty string.
  std::string storedKey() {
    auto key = await(keychain_->read(security::kKeyMaterialEntry));
    return key && key->ok() ? key->value().value_or("") : std::string();
  }

  // Kept because one test derives the name of a second, empty key store from it.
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
  // Let go before the service closes the connection it was built on.
  app.reset();
  SyncService::resetForTesting();

  const std::string key = storedKey();
  // The raw form SQLCipher takes without stretching: x'<64 hex digits>'.
  ASSERT_EQ(key.size(), 67u);
  ASSERT_EQ(key.substr(0, 2), "x'");
  for (const QString& line : log.lines())
    EXPECT_FALSE(line.contains(QString::fromStdString(key))) << line.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("PLAINTEXT")));

  const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
  const QString sqlcipher = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
  // The checks above need no tools and have already run; only the look at the file from outside is
  // skipped.
  if (sqlite3.isEmpty() || sqlcipher.isEmpty()) GTEST_SKIP() << "needs the sqlite3 and sqlcipher tools";

  const ToolRun plain = runTool(sqlite3, {dbPath(), QStringLiteral("PRAGMA user_version;")});
  EXPECT_NE(plain.exitCode, 0);
  EXPECT_THAT(plain.err.toStdString(), ::testing::HasSubstr("file is not a database"));

  // The key goes in on standard input, so it is in no command line.
  const ToolRun keyed = runTool(
      sqlcipher, {dbPath()}, "PRAGMA key = \"" + QByteArray::fromStdString(key) + "\";\nPRAGMA user_version;\n.tables\n");
  ASSERT_EQ(keyed.exitCode, 0) << keyed.err.toStdString();
  // Splitting at white space makes 41 match as a whole word; a 41 inside a longer number or name
  // would not count.
  EXPECT_TRUE(keyed.out.split(QRegularExpression(QStringLiteral("\\s+"))).contains(QStringLiteral("41")))
      << keyed.out.toStdString();
  // The .tables command prints names in padded columns, so the split is at runs of white space and
  // not at line ends.
  const QStringList listed = keyed.out.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  QStringList expected{QStringLiteral("ai_usage_log")};
  for (const database::TableInfo* info : database::allTableInfos()) {
    // The length is passed with the pointer, so nothing depends on a terminating null.
    expected << QString::fromUtf8(info->sqlName.data(), static_cast<qsizetype>(info->sqlName.size()));
  }
  for (const QString& table : expected) EXPECT_TRUE(listed.contains(table)) << table.toStdString();
}

TEST_F(RealKeyStoreTest, AnEncryptedFileWaitsForItsKeyStore) {
  ASSERT_TRUE(start(keychain_).value_or(fail(SyncError{})).ok());
  ASSERT_TRUE(SyncService::instance().database().value()->connection().execute(
      "INSERT INTO projects (id, title) VALUES ('p1', 'My novel')"));
  SyncService::resetForTesting();
  // Read after the close, so no open connection can still change the bytes being compared.
  const QByteArray before = readAll(dbPath());
  // The names are compared as well as the bytes, so a new file, a set-aside copy or a leftover
  // would be noticed.
  const QStringList files = QDir(path()).entryList(QDir::Files);

  auto locked = std::make_shared<InMemorySecureStore>();
  // A key store that fails, as a locked one does, is not the same as one that answers and holds
  // nothing; the second has its own test below.
  locked->failAll(SecureStoreErrorKind::unavailable);
  const auto refused = start(locked);
  ASSERT_TRUE(refused);
  ASSERT_FALSE(refused->ok());
  // The start must refuse. Going on with a new library would hide the user's work behind an empty
  // one.
  EXPECT_EQ(refused->error().type, kDatabaseKeyUnavailableErrorType);
  SyncService::resetForTesting();
  EXPECT_EQ(readAll(dbPath()), before);
  EXPECT_EQ(QDir(path()).entryList(QDir::Files), files);

  // The same file opens once its key store answers again, so the refusal did no lasting harm.
  ASSERT_TRUE(start(keychain_).value_or(fail(SyncError{})).ok());
  EXPECT_EQ(SyncService::instance().localDatabaseOpenResult()->status, LocalDatabaseOpenStatus::encryptedOpened);
  auto row =
      SyncService::instance().database().value()->connection().selectOne("SELECT title FROM projects WHERE id = 'p1'");
  ASSERT_TRUE(row && row.value());
  EXPECT_EQ((*row.value())["title"].asText(), "My novel");
}

// The projects of the open library, by id and title.
std::vector<std::string> projectTitles() {
  // Needs an open library. Rows come as "p1:Kept", ordered by id so a test can compare the whole
  // list; a failed query gives an empty list.
  std::vector<std::string> titles;
  auto rows = SyncService::instance().database().value()->connection().select(
      "SELECT id || ':' || title AS t FROM projects ORDER BY id");
  if (rows) {
    for (const sql::Row& row : rows.value()) titles.push_back(row["t"].asText());
  }
  return titles;
}

// A file of ours at `file` holding project p1 "Kept": encrypted under `key`,
// or plaintext without one.
void writeLibrary(const QString& file, const std::optional<std::string>& key) {
  auto handle = key ? sqlCipherDatabaseFactory(powerSyncSchema(), file, *key)
                    : plaintextDatabaseFactory(powerSyncSchema(), file);
  ASSERT_TRUE(handle->initialize());
  ASSERT_TRUE(handle->connection().execute("INSERT INTO projects (id, title) VALUES ('p1', 'Kept')"));
  // Closed here so that the next start finds a finished file that no connection holds.
  handle->close();
}

TEST_F(RealKeyStoreTest, AConversionStoppedBetweenItsMovesIsFinished) {
  // A first start makes the key; its file is then taken away as a swap would.
  ASSERT_TRUE(start(keychain_).value_or(fail(SyncError{})).ok());
  SyncService::resetForTesting();
  // Still readable after the reset, because the key entries are removed only in TearDown. The
  // encrypted copies below are made with this key.
  const std::string key = storedKey();
  const QString backup = plaintextBackupPath(dbPath());
  const QString temp = encryptedMigrationTempPath(dbPath());

  // Describes what a stopped swap left on disk. The first case is a stop between the two renames:
  // the plaintext file is already at the backup name, the encrypted copy is still at the temporary
  // name and nothing is at the path.
  struct Case {
    const char* name;
    bool plaintextBackup;
    std::optional<std::string> copyKey;  // the copy at the temporary name, if any
    bool journalLeftAtPath;              // the plaintext file's -wal had not moved yet
  };
  const Case cases[] = {
      {"backup and the encrypted copy", true, key, false},
      {"backup, copy and the journal still at the path", true, key, true},
      {"only the backup", true, std::nullopt, false},
      {"only the encrypted copy", false, key, false},
      {"a copy the key does not open, and the backup", true, std::string("another key"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // In the first round this also removes the file of the first start, so a case begins with
    // nothing but the key.
    for (const QString& base : {dbPath(), backup, temp}) ASSERT_TRUE(deleteDatabaseArtifacts(base));
    if (c.plaintextBackup) writeLibrary(backup, std::nullopt);
    if (c.copyKey) writeLibrary(temp, c.copyKey);
    // An empty -wal with no database beside it: the start must not take it for a library at the
    // path.
    if (c.journalLeftAtPath) testing::writeFile(dbPath() + "-wal", QByteArray());

    LogCapture log;
    const auto opened = start(keychain_);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(opened->ok()) << opened->error().describe();
    // The mode is checked and not the exact status, so the check holds whichever file the library
    // was restored from.
    EXPECT_EQ(SyncService::instance().localDatabaseOpenResult()->runtimeMode, LocalDatabaseRuntimeMode::encrypted);
    EXPECT_FALSE(SyncService::instance().databaseSetAside());
    // With only the backup, or with a copy under another key, this row can come only from the
    // plaintext backup, which therefore has to be converted again.
    EXPECT_THAT(projectTitles(), ::testing::ElementsAre("p1:Kept"));
    SyncService::resetForTesting();
    EXPECT_FALSE(startsWithPlaintextHeader(dbPath()));
    EXPECT_FALSE(QFileInfo::exists(backup)) << "the backup goes once the file at the path opened with the key";
  }
}

TEST_F(RealKeyStoreTest, AnEncryptedFileWithoutItsKeyEntryIsLeftAsItIs) {
  ASSERT_TRUE(start(keychain_).value_or(fail(SyncError{})).ok());
  ASSERT_TRUE(SyncService::instance().database().value()->connection().execute(
      "INSERT INTO projects (id, title) VALUES ('p1', 'Kept')"));
  SyncService::resetForTesting();
  const QByteArray before = readAll(dbPath());
  const QStringList files = QDir(path()).entryList(QDir::Files);

  // A reset keyring: the key store works and holds nothing.
  auto fresh = std::make_shared<KeychainSecureStore>(serviceName_ + QStringLiteral("-reset"));
  const auto refused = start(fresh);
  ASSERT_TRUE(refused);
  ASSERT_FALSE(refused->ok());
  EXPECT_EQ(refused->error().type, kDatabaseKeyUnavailableErrorType);
  // The error type is the same as for a key store that cannot be reached, so the message is what
  // tells the two apart.
  EXPECT_THAT(refused->error().message, ::testing::HasSubstr("no key for it is stored"));
  SyncService::resetForTesting();
  EXPECT_EQ(readAll(dbPath()), before);
  EXPECT_EQ(QDir(path()).entryList(QDir::Files), files);
  auto written = await(fresh->read(security::kKeyMaterialEntry));
  // The read itself has to succeed; otherwise a failing key store would pass for one without a
  // key.
  ASSERT_TRUE(written && written->ok());
  EXPECT_FALSE(written->value()) << "no new key is made for a file that needs the old one";

  ASSERT_TRUE(start(keychain_).value_or(fail(SyncError{})).ok());
  EXPECT_THAT(projectTitles(), ::testing::ElementsAre("p1:Kept"));
}

TEST_F(RealKeyStoreTest, AHalfFileGivesBackTheRowsOfItsIntactPages) {
  constexpr int kDocuments = 2000;
  ASSERT_TRUE(start(keychain_).value_or(fail(SyncError{})).ok());
  {
    // The block ends before the reset below, so this reference is not used after its connection is
    // closed.
    sql::Database& db = SyncService::instance().database().value()->connection();
    ASSERT_TRUE(db.execute("INSERT INTO projects (id, title) VALUES ('p1', 'Kept')"));
    // The recursion starts at 1 and adds a row while x < 2000, so the last step goes from 1999 to
    // 2000 and gives 2000 documents. Each content is 300 random bytes as 600 hex characters, about
    // 1.2 million in all, which spreads the rows over many pages.
    ASSERT_TRUE(db.execute("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                           "INSERT INTO documents (id, project_id, title, content) "
                           "SELECT 'd' || x, 'p1', 'Chapter ' || x, hex(randomblob(300)) FROM n",
                           {kDocuments}));
  }
  SyncService::resetForTesting();
  QFile file(dbPath());
  // Cut only after the close, so no connection writes the missing half back.
  ASSERT_TRUE(file.resize(file.size() / 2));
  // The set-aside file must match the cut file, not the whole one.
  const QByteArray half = readAll(dbPath());

  const auto opened = start(keychain_);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(opened->ok()) << opened->error().describe();
  SyncService& service = SyncService::instance();
  // The status describes the new library now at the path; the damage is reported through
  // databaseSetAside.
  EXPECT_EQ(service.localDatabaseOpenResult()->status, LocalDatabaseOpenStatus::encryptedOpened);
  ASSERT_TRUE(service.databaseSetAside());
  const DatabaseSetAside aside = *service.databaseSetAside();
  EXPECT_EQ(aside.cause, SetAsideCause::unreadable);
  EXPECT_EQ(readAll(aside.setAsidePath), half);
  EXPECT_EQ(aside.projectsRecovered, 1);
  EXPECT_GT(aside.documentsRecovered, 0);
  // How many documents survive depends on how the pages lie in the file, so the test asks for more
  // than none and fewer than 2000. The count in the new library must then equal the number
  // reported.
  EXPECT_LT(aside.documentsRecovered, kDocuments);
  EXPECT_THAT(projectTitles(), ::testing::ElementsAre("p1:Kept"));
  auto count = service.database().value()->connection().selectOne("SELECT COUNT(*) AS n FROM documents");
  ASSERT_TRUE(count && count.value());
  EXPECT_EQ((*count.value())["n"].asInt(), aside.documentsRecovered);
  SyncService::resetForTesting();
  EXPECT_FALSE(startsWithPlaintextHeader(dbPath()));
}

TEST_F(RealKeyStoreTest, AnotherProgramsFileIsSetAsideUntouched) {
  {
    // Opened without a key, so the file is plain SQLite. The tables carry names the library uses
    // too, but with other columns, so the names alone cannot show whose file it is. The block
    // closes it before its bytes are read.
    auto other = sql::Database::open(dbPath(), std::nullopt);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other.value()->executeScript(
        "CREATE TABLE projects (id INTEGER PRIMARY KEY, name TEXT, path TEXT);"
        "CREATE TABLE series (id INTEGER PRIMARY KEY, label TEXT, feed_url TEXT);"
        "CREATE TABLE documents (id INTEGER PRIMARY KEY, path TEXT, body TEXT, mtime INTEGER);"
        "INSERT INTO projects (name, path) VALUES ('build', '/src');"
        "INSERT INTO series (label, feed_url) VALUES ('news', 'x');"
        "INSERT INTO documents (path, body) VALUES ('a.txt', 'not ours');"));
  }
  const QByteArray before = readAll(dbPath());

  const auto opened = start(keychain_);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(opened->ok()) << opened->error().describe();
  SyncService& service = SyncService::instance();
  EXPECT_EQ(service.localDatabaseOpenResult()->status, LocalDatabaseOpenStatus::encryptedOpened);
  ASSERT_TRUE(service.databaseSetAside());
  EXPECT_EQ(service.databaseSetAside()->cause, SetAsideCause::otherApplication);
  const QString aside = service.databaseSetAside()->setAsidePath;
  // The other program's projects table has a row, so an empty list shows that nothing was copied
  // from it.
  EXPECT_THAT(projectTitles(), ::testing::IsEmpty());
  SyncService::resetForTesting();
  EXPECT_EQ(readAll(aside), before);
  // A -wal here would mean that looking at the file had left something beside it.
  EXPECT_FALSE(QFileInfo::exists(aside + "-wal"));
  EXPECT_FALSE(startsWithPlaintextHeader(dbPath()));
}

}  // namespace
}  // namespace tellwick::sync
