/*
 * Opens the library through the sync service in many states of file, key store and disk, and
 * checks the status, the log lines and the files left behind. A test first sets up the file and
 * replaces the service's factories, migrator, hooks or file operations, then calls open, which
 * uses them. Tables of cases run in a loop, with the service started over for each so that no
 * replacement leaks into the next. Several tests end the service before they read the set-aside or
 * restored file.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gmock/gmock.h>

#include <stdexcept>

#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/database/app_database.h"
#include "core/database/migrations/migration_handler.h"
#include "core/database/synced_table_triggers.h"
#include "core/sync/database_file_set.h"
#include "core/sync/sync_schema.h"
#include "platform/log/debug_log.h"
#include "platform/secure/in_memory_secure_store.h"
#include "platform/sql/database.h"
#include "sync_test_support.h"

namespace tellwick::sync {
namespace {

using testing::await;
using testing::FailingSyncDatabase;
using testing::readAll;
using testing::writeFile;
using Status = LocalDatabaseOpenStatus;
using security::LocalDatabaseEncryptionBootstrapResult;
using security::LocalDatabaseEncryptionBootstrapStatus;
using MaterialResult = security::DatabaseEncryptionKeyManager::MaterialResult;

// Wraps a value in a future that is already finished, so a hook answers without the event loop
// having to run. The promise may go out of scope on return; the future keeps the result.
template <class T>
QFuture<T> ready(T value) {
  QPromise<T> promise;
  promise.start();
  promise.addResult(std::move(value));
  promise.finish();
  return promise.future();
}

// The exact line the service must log. The reason is optional: with SqlError the brackets end in
// ', reason: SqlError', and with none that part is left out with its comma.
std::string warningLine(Status status, const std::optional<std::string>& reason) {
  return "[WARNING] Local database opened in PLAINTEXT mode (status: " + std::string(name(status)) +
         (reason ? ", reason: " + *reason : std::string()) + "). User data is not encrypted at rest.";
}

// Counts lines, not occurrences, so a fragment twice in one line counts once.
int countLines(const LogCapture& log, const QString& fragment) {
  int n = 0;
  for (const QString& line : log.lines()) n += line.contains(fragment) ? 1 : 0;
  return n;
}

// A plaintext library of ours (as the plaintext fallback makes it) with a note.
void makePlaintextFile(const QString& path) {
  auto handle = plaintextDatabaseFactory(powerSyncSchema(), path);
  ASSERT_TRUE(handle->initialize());
  ASSERT_TRUE(handle->connection().execute("CREATE TABLE notes (body TEXT)"));
  ASSERT_TRUE(handle->connection().execute("INSERT INTO notes VALUES ('kept')"));
  handle->close();
}

// Opens without a key, so a true answer shows two things at once: the file is plaintext, and its
// row is there. A failed open, a failed query and a different row all give false.
bool plaintextNoteSurvives(const QString& path) {
  auto db = sql::Database::open(path, std::nullopt);
  if (!db) return false;
  auto row = db.value()->selectOne("SELECT body FROM notes");
  return row && row.value() && (*row.value())["body"].asText() == "kept";
}

// The row is what later tests look for to show that the library they open is this one. The handle
// lives only in this function, so it is gone before the file is read or opened again.
void makeEncryptedFile(const QString& path, const std::string& key) {
  auto handle = sqlCipherDatabaseFactory(powerSyncSchema(), path, key);
  ASSERT_TRUE(handle->initialize());
  ASSERT_TRUE(handle->connection().execute("INSERT INTO projects (id, title) VALUES ('p1', 'Kept')"));
}

// The added methods are public because the cases' lambdas reach the fixture through an
// OpenStrategyTest reference, which protected access from a derived test class does not allow.
class OpenStrategyTest : public testing::SyncServiceTest {
 public:
  // The key the in-memory store would give, made now so a test can build files with it.
  std::string prepareKey() {
    EXPECT_TRUE(await(bootstrapper_->prepareForDatabaseOpen()));
    return storedKey();
  }

  // Says only that a key exists. The key itself comes from the second hook, which lets a case pair
  // this answer with a key that is empty, fails or throws.
  LocalDatabaseEncryptionBootstrapResult keyReady() const {
    return {LocalDatabaseEncryptionBootstrapStatus::keyReady, security::LocalDatabaseEncryptionKeyMetadata{1, {}},
            std::nullopt};
  }
};

TEST_F(OpenStrategyTest, EveryBranchEndsInItsStatusAndWarning) {
  // The reason is compared only when warns is true; without a value there, the warning must carry
  // no reason. arrange runs after the service has started over for the case, so what it sets lasts
  // for that case.
  struct Case {
    const char* name;
    std::function<void(OpenStrategyTest&)> arrange;
    Status expected;
    bool warns;
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {"no file and a working key store", [](OpenStrategyTest&) {}, Status::encryptedOpened, false, std::nullopt},
      {"the key reads back empty",
       [](OpenStrategyTest& t) {
         // The first hook prepares, the second reads the key. An empty key counts as none at all,
         // although the read itself succeeded.
         t.service().setEncryptionHooks([r = t.keyReady()] { return ready(r); },
                                        [] { return ready(MaterialResult(std::optional<std::string>(""))); });
       },
       Status::plaintextFallbackMissingKeyMaterial, true, "MissingKeyMaterial"},
      {"the key read fails",
       [](OpenStrategyTest& t) {
         t.service().setEncryptionHooks(
             [r = t.keyReady()] { return ready(r); },
             [] {
               // The warning names the kind of error, SecureStoreError, and not its message
               // 'locked'.
               return ready(MaterialResult(fail(SecureStoreError{SecureStoreErrorKind::accessDenied, "locked"})));
             });
       },
       Status::plaintextFallbackMissingKeyMaterial, true, "SecureStoreError"},
      {"the key reader throws",
       [](OpenStrategyTest& t) {
         // A throw must not escape the open: it ends like a failed read, with the exception's
         // class name without std:: as the reason.
         t.service().setEncryptionHooks([r = t.keyReady()] { return ready(r); },
                                        []() -> QFuture<MaterialResult> { throw std::runtime_error("no"); });
       },
       Status::plaintextFallbackMissingKeyMaterial, true, "runtime_error"},
      {"the key store fails", [](OpenStrategyTest& t) { t.store().failAll(SecureStoreErrorKind::unavailable); },
       Status::plaintextFallbackKeyStoreUnavailable, true, std::nullopt},
      {"the key preparation throws",
       [](OpenStrategyTest& t) {
         // A throw while preparing ends in the status of a failed key store, not in the one for an
         // unreadable key, even though the second hook would have given a value.
         t.service().setEncryptionHooks(
             []() -> QFuture<LocalDatabaseEncryptionBootstrapResult> { throw std::logic_error("no"); },
             [] { return ready(MaterialResult(std::optional<std::string>("unused"))); });
       },
       Status::plaintextFallbackKeyStoreUnavailable, true, std::nullopt},
      {"no encrypted factory",
       [](OpenStrategyTest& t) {
         t.service().encryptedDatabaseFactory = nullptr;
         // The preparation still answers, but the key must not be asked for; the second hook fails
         // the test if it is.
         t.service().setEncryptionHooks([r = t.keyReady()] { return ready(r); }, [] {
           ADD_FAILURE() << "the key is not read without an encrypted factory";
           return ready(MaterialResult(std::optional<std::string>("unused")));
         });
       },
       Status::plaintextFallbackEncryptedFactoryUnavailable, true, std::nullopt},
      {"unsupported platform",
       [](OpenStrategyTest& t) {
         t.service().setEncryptionHooks(
             [] {
               // The only plaintext outcome in this table that must stay without a warning, which
               // is why warns is a field of its own and not derived from the status's mode.
               return ready(LocalDatabaseEncryptionBootstrapResult{
                   LocalDatabaseEncryptionBootstrapStatus::unsupportedPlatform, std::nullopt, std::nullopt});
             },
             [] { return ready(MaterialResult(std::optional<std::string>("unused"))); });
       },
       Status::plaintextFallbackUnsupportedPlatform, false, std::nullopt},
      {"the encrypted open fails where no file was",
       [](OpenStrategyTest& t) {
         // Only the encrypted factory fails; the plaintext one is untouched and makes the
         // fallback's file. With no file at the path there is nothing to convert, so the migrator
         // must not be called.
         t.service().encryptedDatabaseFactory = [](const SyncSchema&, const QString&, const std::string&) {
           return std::make_unique<FailingSyncDatabase>(SyncError{"SqlError", "disk I/O error"});
         };
         t.service().plaintextMigrator = [](const QString&,
                                            const std::string&) -> Result<MigrationExecutionResult, SyncError> {
           ADD_FAILURE() << "no conversion without a file";
           return MigrationExecutionResult{};
         };
       },
       Status::plaintextFallbackEncryptedOpenFailed, true, "SqlError"},
      {"a plaintext file whose conversion fails",
       [](OpenStrategyTest& t) {
         makePlaintextFile(t.dbPath());
         t.service().plaintextMigrator = [](const QString&,
                                            const std::string&) -> Result<MigrationExecutionResult, SyncError> {
           // The call itself succeeds and reports a failed conversion, and it leaves the file
           // alone. The open then goes on with the plaintext library as it is.
           return MigrationExecutionResult{{LocalDatabaseMigrationStatus::failed, "SqlError", std::nullopt},
                                           std::nullopt};
         };
       },
       Status::plaintextFallbackMigrationFailed, true, "SqlError"},
      {"conversion and its rollback fail",
       [](OpenStrategyTest& t) {
         makePlaintextFile(t.dbPath());
         t.service().plaintextMigrator = [](const QString&,
                                            const std::string&) -> Result<MigrationExecutionResult, SyncError> {
           return MigrationExecutionResult{
               {LocalDatabaseMigrationStatus::failedRollbackFailed, "FileSystemError", "FileSystemError"},
               std::nullopt};
         };
       },
       Status::plaintextFallbackRollbackFailed, true, "SqlError"},
      {"the converted file opens",
       [](OpenStrategyTest& t) {
         makePlaintextFile(t.dbPath());
         t.service().plaintextMigrator = [](const QString& path,
                                            const std::string& key) -> Result<MigrationExecutionResult, SyncError> {
           // Plays a conversion on disk: the plaintext file moves to the backup path and an
           // encrypted one takes its place. The backup path in the result is how the service
           // learns which file to delete or put back.
           std::vector<MovedDatabaseArtifact> moves;
           EXPECT_TRUE(moveDatabaseArtifacts(*createSyncFileOps(), path, plaintextBackupPath(path), moves));
           makeEncryptedFile(path, key);
           return MigrationExecutionResult{{LocalDatabaseMigrationStatus::succeeded, std::nullopt, std::nullopt},
                                           plaintextBackupPath(path)};
         };
       },
       Status::encryptedOpenedAfterMigration, false, std::nullopt},
      {"the converted file fails and the backup goes back",
       [](OpenStrategyTest& t) {
         makePlaintextFile(t.dbPath());
         t.service().plaintextMigrator = [](const QString& path,
                                            const std::string&) -> Result<MigrationExecutionResult, SyncError> {
           std::vector<MovedDatabaseArtifact> moves;
           EXPECT_TRUE(moveDatabaseArtifacts(*createSyncFileOps(), path, plaintextBackupPath(path), moves));
           // 4096 bytes of x are no library under any key, so the open after a reported success
           // fails. The service must then bring the backup back, and the final header check finds
           // plaintext at the path.
           writeFile(path, QByteArray(4096, 'x'));
           return MigrationExecutionResult{{LocalDatabaseMigrationStatus::succeeded, std::nullopt, std::nullopt},
                                           plaintextBackupPath(path)};
         };
       },
       Status::plaintextFallbackEncryptedOpenFailed, true, "SqlError"},
      {"the converted file fails and no backup is known",
       [](OpenStrategyTest& t) {
         makePlaintextFile(t.dbPath());
         t.service().plaintextMigrator = [](const QString& path,
                                            const std::string&) -> Result<MigrationExecutionResult, SyncError> {
           writeFile(path, QByteArray(4096, 'x'));
           return MigrationExecutionResult{{LocalDatabaseMigrationStatus::succeeded, std::nullopt, std::nullopt},
                                           std::nullopt};
         };
       },
       // What is left at the path reads as nothing: with the key at hand the new file is encrypted.
       Status::encryptedOpened, false, std::nullopt},
  };

  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, so that backups and set-aside files of one are not found by
    // the next.
    const QString folder = path(QString::number(index++));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString db = QDir(folder).filePath(QStringLiteral("tellwick_powersync.db"));
    startOver(db);
    c.arrange(*this);

    // Started after arrange, so nothing logged while the case's files are made counts as a warning
    // of the open.
    LogCapture log;
    const auto opened = open();
    ASSERT_TRUE(opened);
    ASSERT_TRUE(opened->ok()) << opened->error().describe();
    ASSERT_TRUE(service().localDatabaseOpenResult());
    EXPECT_EQ(*service().localDatabaseOpenResult(), LocalDatabaseOpenResult::of(c.expected));
    ASSERT_TRUE(service().database());
    EXPECT_TRUE(service().database().value()->isOpen());

    const int warnings = countLines(log, QStringLiteral("Local database opened in PLAINTEXT mode"));
    EXPECT_EQ(warnings, c.warns ? 1 : 0);
    if (c.warns) {
      EXPECT_TRUE(log.lines().contains(QString::fromStdString(warningLine(c.expected, c.reason))))
          << log.lines().join('\n').toStdString();
    }
    if (c.expected == Status::plaintextFallbackKeyStoreUnavailable) {
      EXPECT_EQ(countLines(log, QStringLiteral("Local DB encryption bootstrap unavailable; continuing with plaintext "
                                               "open path.")),
                1);
    }
    const bool encrypted = modeOf(c.expected) == LocalDatabaseRuntimeMode::encrypted;
    // Exactly one of the two must hold. A plaintext SQLite file begins with a readable header and
    // an encrypted one does not, so the file itself confirms the reported mode.
    EXPECT_NE(startsWithPlaintextHeader(db), encrypted);
  }
}

TEST_F(OpenStrategyTest, AConvertedFileLosesItsPlaintextBackup) {
  const std::string key = prepareKey();
  makePlaintextFile(dbPath());
  service().plaintextMigrator = [](const QString& path,
                                   const std::string& k) -> Result<MigrationExecutionResult, SyncError> {
    std::vector<MovedDatabaseArtifact> moves;
    EXPECT_TRUE(moveDatabaseArtifacts(*createSyncFileOps(), path, plaintextBackupPath(path), moves));
    makeEncryptedFile(path, k);
    return MigrationExecutionResult{{LocalDatabaseMigrationStatus::succeeded, std::nullopt, std::nullopt},
                                    plaintextBackupPath(path)};
  };
  ASSERT_TRUE(open());
  // The status is checked before the backup because only a converted file that has opened may cost
  // the backup, which holds the rows in plaintext.
  EXPECT_EQ(service().localDatabaseOpenResult()->status, Status::encryptedOpenedAfterMigration);
  EXPECT_FALSE(QFileInfo::exists(plaintextBackupPath(dbPath())));
}

TEST_F(OpenStrategyTest, ARestoredBackupHoldsTheOriginalRows) {
  makePlaintextFile(dbPath());
  service().plaintextMigrator = [](const QString& path,
                                   const std::string&) -> Result<MigrationExecutionResult, SyncError> {
    std::vector<MovedDatabaseArtifact> moves;
    EXPECT_TRUE(moveDatabaseArtifacts(*createSyncFileOps(), path, plaintextBackupPath(path), moves));
    writeFile(path, QByteArray(4096, 'x'));
    return MigrationExecutionResult{{LocalDatabaseMigrationStatus::succeeded, std::nullopt, std::nullopt},
                                    plaintextBackupPath(path)};
  };
  ASSERT_TRUE(open());
  // Ends the service so that its connection is closed before the file is opened directly.
  SyncService::resetForTesting();
  EXPECT_TRUE(plaintextNoteSurvives(dbPath()));
  // The backup was moved back, not copied: none may remain beside the restored file.
  EXPECT_FALSE(QFileInfo::exists(plaintextBackupPath(dbPath())));
}

TEST_F(OpenStrategyTest, AnUnreadableFileIsSetAsideAndAFreshDatabaseOpens) {
  struct Case {
    const char* name;
    QByteArray content;
    bool keyStoreWorks;
    Status expected;
  };
  // Both files are 4096 bytes that read as no database. The second starts with SQLite's own
  // 16-byte header, whose last byte is zero; hence the explicit length, as the literal alone would
  // be cut at that zero.
  const Case cases[] = {
      {"with the key: the new file is encrypted", QByteArray(4096, 'x'), true, Status::encryptedOpened},
      // Only a file that starts like a plaintext one may be reset without a key.
      {"a damaged plaintext file without a key store: a plaintext file, and the notice",
       QByteArray("SQLite format 3\0", 16) + QByteArray(4080, 'x'), false,
       Status::plaintextFallbackKeyStoreUnavailable},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = path(QString::number(index++));
    ASSERT_TRUE(QDir().mkpath(folder));
    startOver(QDir(folder).filePath(QStringLiteral("tellwick_powersync.db")));
    // A working key store holds the key the file was made with; this file no longer reads.
    (void)prepareKey();
    // The key is made first and the store fails afterwards, so a key exists that cannot be
    // reached.
    if (!c.keyStoreWorks) store().failAll(SecureStoreErrorKind::unavailable);
    writeFile(dbPath(), c.content);
    LogCapture log;
    const auto opened = open();
    ASSERT_TRUE(opened && opened->ok()) << (opened ? opened->error().describe() : std::string());
    EXPECT_EQ(service().localDatabaseOpenResult()->status, c.expected);
    EXPECT_TRUE(log.contains(QStringLiteral("Conflict resolution failed — resetting database")));
    EXPECT_TRUE(log.contains(QStringLiteral("PowerSync recovered via database reset")));
    EXPECT_EQ(countLines(log, QStringLiteral("Local database opened in PLAINTEXT mode")), c.keyStoreWorks ? 0 : 1);

    const QStringList aside =
        QDir(folder).entryList({QStringLiteral("tellwick_powersync.db.unreadable-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    const QString asidePath = QDir(folder).filePath(aside.front());
    EXPECT_EQ(readAll(asidePath), c.content);
    ASSERT_TRUE(service().databaseSetAside());
    EXPECT_EQ(service().databaseSetAside()->setAsidePath, asidePath);
    EXPECT_EQ(service().databaseSetAside()->projectsRecovered, 0);
    SyncService::resetForTesting();
    // True on one side only: with the key the new file has no plaintext header, without the key it
    // has one.
    EXPECT_NE(startsWithPlaintextHeader(dbPath()), c.keyStoreWorks);
  }
}

// Another program's SQLite file at the library's path is moved aside as it
// is (nothing but reads run on it) and a new library starts beside it.
TEST_F(OpenStrategyTest, AnotherProgramsFileIsSetAsideByteForByte) {
  struct Case {
    const char* name;
    const char* schema;
    bool keyStoreWorks;
  };
  const Case cases[] = {
      {"none of our tables, with the key", "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
                                           "INSERT INTO notes (body) VALUES ('theirs');", true},
      {"one table laid out like ours among its own, with the key",
       "CREATE TABLE documents (id TEXT, project_id TEXT, title TEXT, content TEXT);"
       "CREATE TABLE attachments (id TEXT, document_id TEXT, blob BLOB);"
       "INSERT INTO documents VALUES ('1', 'x', 'Manual', 'theirs');", true},
      {"one table laid out like ours among its own, without a key store",
       "CREATE TABLE documents (id TEXT, project_id TEXT, title TEXT, content TEXT);"
       "CREATE TABLE attachments (id TEXT, document_id TEXT, blob BLOB);"
       "INSERT INTO documents VALUES ('1', 'x', 'Manual', 'theirs');", false},
      // A single table named and laid out like one of ours is no library of ours.
      {"only a lookalike tags table, with the key",
       "CREATE TABLE tags (id TEXT, name TEXT, color TEXT);"
       "INSERT INTO tags VALUES ('t1', 'theirs', '#fff');", true},
      {"only a lookalike documents table in WAL mode, with the key",
       "PRAGMA journal_mode = WAL;"
       "CREATE TABLE documents (id TEXT, project_id TEXT, title TEXT, content TEXT);"
       "INSERT INTO documents VALUES ('1', 'x', 'Manual', 'theirs');", true},
      {"only a lookalike documents table in WAL mode, without a key store",
       "PRAGMA journal_mode = WAL;"
       "CREATE TABLE documents (id TEXT, project_id TEXT, title TEXT, content TEXT);"
       "INSERT INTO documents VALUES ('1', 'x', 'Manual', 'theirs');", false},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = path(QStringLiteral("other%1").arg(index++));
    ASSERT_TRUE(QDir().mkpath(folder));
    startOver(QDir(folder).filePath(QStringLiteral("tellwick_powersync.db")));
    if (c.keyStoreWorks) (void)prepareKey();
    else store().failAll(SecureStoreErrorKind::unavailable);
    {
      // The other program's file is made by a connection of its own, closed at the end of this
      // block. For the WAL cases that last close normally folds the log into the main file, so the
      // bytes taken below hold the rows.
      auto other = sql::Database::open(dbPath(), std::nullopt);
      ASSERT_TRUE(other);
      ASSERT_TRUE(other.value()->executeScript(c.schema));
    }
    // A fixed mode, whatever the umask gave, so that the comparison after the move has a known
    // value.
    ASSERT_EQ(::chmod(QFile::encodeName(dbPath()).constData(), 0644), 0);
    // Taken after the other connection has closed. The file's header records WAL mode, so a change
    // of journal mode during the open would show as different bytes.
    const QByteArray before = readAll(dbPath());
    LogCapture log;
    const auto opened = open();
    ASSERT_TRUE(opened && opened->ok()) << (opened ? opened->error().describe() : std::string());
    ASSERT_TRUE(service().databaseSetAside());
    // The cause tells this from a damaged library: nothing is recovered into the new one, since
    // the rows are not ours.
    EXPECT_EQ(service().databaseSetAside()->cause, SetAsideCause::otherApplication);
    EXPECT_EQ(service().databaseSetAside()->rowsRecovered, 0);
    EXPECT_FALSE(log.contains(QStringLiteral("Dropped conflicting")));
    const QString aside = service().databaseSetAside()->setAsidePath;
    {
      sql::Database& fresh = service().database().value()->connection();
      // Two tables that some of the files also have, and the upload queue: rows copied in by
      // mistake would show in either place.
      for (const char* table : {"documents", "tags", "ps_crud"}) {
        auto rows = fresh.selectOne(std::string("SELECT COUNT(*) AS n FROM ") + table);
        ASSERT_TRUE(rows && rows.value()) << table;
        EXPECT_EQ((*rows.value())["n"].asInt(), 0) << "nothing of theirs in the new library: " << table;
      }
    }
    SyncService::resetForTesting();
    struct stat mode {};
    ASSERT_EQ(::stat(QFile::encodeName(aside).constData(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0644u) << "its mode kept";
    EXPECT_EQ(readAll(aside), before) << "byte for byte, its journal mode too";
    EXPECT_TRUE(QFileInfo(aside).fileName().startsWith("tellwick_powersync.db.not-a-tellwick-library-"))
        << "its name says it is not ours: " << aside.toStdString();
    // Merely reading a file in WAL mode can make SQLite create these two beside it; none may stay
    // behind.
    EXPECT_FALSE(QFileInfo::exists(aside + "-wal"));
    EXPECT_FALSE(QFileInfo::exists(aside + "-shm"));
    EXPECT_NE(startsWithPlaintextHeader(dbPath()), c.keyStoreWorks) << "a new library at the path";
  }
}

// A library cut short (a copy that stopped, a full disk) whose schema pages
// lay past the cut still gives back every chapter whose pages are left: the
// schema's pages end up behind the text when starts of older versions wrote
// every trigger again.
TEST_F(OpenStrategyTest, ACutLibraryGivesBackTheChaptersWhosePagesSurvive) {
  constexpr int kChapters = 50;
  // The text follows from n alone, so a recovered chapter can be checked in full without keeping
  // the originals. Chapter 1 is its heading and 6037 letters b; differing lengths and letters
  // reveal pages joined from two chapters.
  const auto chapterText = [](int n) {
    return "Chapter " + std::to_string(n) + ": " + std::string(6000 + 37 * n, static_cast<char>('a' + n % 26));
  };
  struct Case {
    const char* name;
    // The share of the file's length that stays. The two limits allow for not knowing exactly
    // which chapters lie past the cut: half the file must give between 5 and 45 of 50, 97 % at
    // least 47, and an overwritten first page all 50.
    double kept;
    int atLeast;
    int atMost;
    bool firstPageOverwritten = false;  // its salt kept
  };
  const Case cases[] = {{"cut to half", 0.5, 5, kChapters - 5},
                        {"cut to 97 %", 0.97, kChapters - 3, kChapters},
                        {"first page overwritten", 1.0, kChapters, kChapters, true}};
  // Rows of the newer tables, written before the chapters: on pages every case keeps.
  const std::vector<std::pair<std::string, std::string>> newer = {
      {"layout_templates", "INSERT INTO layout_templates (id, project_id, name, created_at, updated_at) "
                           "VALUES ('lt1', 'p1', 'Two columns', '2026-01-01', '2026-01-01')"},
      {"layout_pages", "INSERT INTO layout_pages (id, document_id, project_id, page_number, created_at, updated_at) "
                       "VALUES ('lp1', 'd1', 'p1', 1, '2026-01-01', '2026-01-01')"},
      {"goals", "INSERT INTO goals (id, project_id, type, target_words, start_date, title, created_at, updated_at) "
                "VALUES ('g1', 'p1', 'project', 80000, '2026-01-01', 'Draft', '2026-01-01', '2026-01-01')"},
      {"writing_sessions", "INSERT INTO writing_sessions (id, project_id, start_time, end_time, net_words, created_at) "
                           "VALUES ('w1', 'p1', '2026-01-01', '2026-01-01', 512, '2026-01-01')"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = path(QStringLiteral("cut%1").arg(index++));
    ASSERT_TRUE(QDir().mkpath(folder));
    startOver(QDir(folder).filePath(QStringLiteral("tellwick_powersync.db")));
    const auto made = open();
    ASSERT_TRUE(made && made->ok());
    {
      sql::Database& db = service().database().value()->connection();
      // The home showed the whole book's count before the damage.
      ASSERT_TRUE(db.execute("INSERT INTO projects (id, title, current_word_count) VALUES ('p1', 'Kept', 85300)"));
      {
        database::AppDatabase app(db);
        ASSERT_TRUE(database::ensureLocalOnlyTables(app));
      }
      for (const auto& [table, insert] : newer) ASSERT_TRUE(db.execute(insert)) << table;
      for (int n = 1; n <= kChapters; ++n) {
        // The id carries n, which lets the check below work out the text each recovered row should
        // have.
        ASSERT_TRUE(db.execute("INSERT INTO documents (id, project_id, title, content, sort_order, word_count, "
                               "include_in_compile, is_deleted) VALUES (?, 'p1', ?, ?, ?, ?, 1, 0)",
                               {"d" + std::to_string(n), "Chapter " + std::to_string(n), chapterText(n), n,
                                std::int64_t{1000 + n}}));
      }
      // What starts of older versions left behind, which wrote every trigger
      // again: the schema's pages past the text, at the end of the file.
      auto triggers = database::storedTriggers(db);
      ASSERT_TRUE(triggers);
      ASSERT_GT(triggers.value().size(), 100u);
      for (const auto& trigger : triggers.value()) {
        // Dropping them frees the pages their text took; made again at once, they would go
        // straight back there.
        ASSERT_TRUE(db.execute("DROP TRIGGER " + sql::quoteIdentifier(trigger.first)));
      }
      auto freePages = db.selectOne("PRAGMA freelist_count");
      ASSERT_TRUE(freePages && freePages.value());
      ASSERT_TRUE(db.execute("CREATE TABLE filler (bytes BLOB)"));
      // A blob the size of all the free pages uses them up, so the triggers made next must extend
      // the file. With 200 free pages it is 204,800 bytes; an overflow page holds a little less
      // than its 1024, so the blob takes slightly more than the free ones.
      ASSERT_TRUE(db.execute("INSERT INTO filler VALUES (zeroblob(?))", {(*freePages.value()).at(0).asInt() * 1024}));
      for (const auto& trigger : triggers.value()) ASSERT_TRUE(db.execute(trigger.second));
      // Dropped only after the triggers are back, or they would settle in its pages.
      ASSERT_TRUE(db.execute("DROP TABLE filler"));
    }
    SyncService::resetForTesting();
    QFile file(dbPath());
    ASSERT_TRUE(file.resize(static_cast<qint64>(file.size() * c.kept)));
    if (c.firstPageOverwritten) {
      // In SQLCipher the first 16 bytes of the file are the salt. Writing starts after them and
      // covers the other 1008 bytes of the 1 KiB page, which hold the header and the root of the
      // schema.
      ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.seek(16));
      ASSERT_EQ(file.write(QByteArray(1024 - 16, '\x5a')), 1024 - 16);
      file.close();
    }
    const QByteArray cut = readAll(dbPath());
    {
      // Checks the case itself: an ordinary read of schema and chapters has to fail, even with
      // damage tolerated. Read-only, because the set-aside file is compared with these bytes at
      // the end.
      sql::OpenOptions options;
      options.readOnly = true;
      options.tolerateDamage = true;
      auto plain = sql::Database::open(dbPath(), storedKey(), options);
      ASSERT_FALSE(plain && plain.value()->select("SELECT name FROM sqlite_master") &&
                   plain.value()->selectOne("SELECT COUNT(*) FROM documents"))
          << "the cut file's schema still reads: the case shows nothing";
    }

    resetService();
    const auto opened = open();
    ASSERT_TRUE(opened && opened->ok()) << (opened ? opened->error().describe() : std::string());
    ASSERT_TRUE(service().databaseSetAside());
    const DatabaseSetAside aside = *service().databaseSetAside();
    EXPECT_EQ(aside.cause, SetAsideCause::unreadable);
    EXPECT_EQ(aside.projectsRecovered, 1);
    EXPECT_GE(aside.documentsRecovered, c.atLeast);
    EXPECT_LE(aside.documentsRecovered, c.atMost);
    auto rows = service().database().value()->connection().select(
        "SELECT id, project_id, title, content, sort_order FROM documents");
    ASSERT_TRUE(rows);
    EXPECT_EQ(static_cast<int>(rows.value().size()), aside.documentsRecovered);
    for (const sql::Row& row : rows.value()) {
      // From 'd12' this takes 12, the n the chapter was made with.
      const int n = std::stoi(row["id"].asText().substr(1));
      EXPECT_EQ(row["project_id"].asText(), "p1");
      EXPECT_EQ(row["title"].asText(), "Chapter " + std::to_string(n));
      EXPECT_EQ(row["content"].asText(), chapterText(n)) << "a chapter comes back whole or not at all";
      EXPECT_EQ(row["sort_order"].asInt(), n);
    }
    // The book's count is of what came back, and the notice names it with that.
    auto words = service().database().value()->connection().selectOne(
        "SELECT (SELECT current_word_count FROM projects WHERE id = 'p1') AS shown, "
        "(SELECT SUM(word_count) FROM documents) AS recovered");
    ASSERT_TRUE(words && words.value());
    // With all 50 chapters back both are 51,275; with fewer the project's count must have shrunk
    // to match.
    EXPECT_EQ((*words.value())["shown"].asInt(), (*words.value())["recovered"].asInt());
    EXPECT_EQ(aside.recoveredProjects,
              (std::vector<std::pair<QString, int>>{{QStringLiteral("Kept"), aside.documentsRecovered}}));
    EXPECT_FALSE(QFileInfo::exists(aside.setAsidePath + "-wal"));
    EXPECT_FALSE(QFileInfo::exists(aside.setAsidePath + "-shm"));
    for (const auto& [table, insert] : newer) {
      auto kept = service().database().value()->connection().selectOne("SELECT COUNT(*) AS n FROM " + table);
      ASSERT_TRUE(kept && kept.value()) << table;
      EXPECT_EQ((*kept.value())["n"].asInt(), 1) << table << " comes back";
    }
    SyncService::resetForTesting();
    EXPECT_EQ(readAll(aside.setAsidePath), cut) << "the set-aside file is only read";
  }
}

TEST_F(OpenStrategyTest, AnEncryptedFileIsKeptWhenItsKeyCannotBeRead) {
  const std::string key = prepareKey();
  makeEncryptedFile(dbPath(), key);
  const QByteArray before = readAll(dbPath());
  const QStringList filesBefore = QDir(path()).entryList(QDir::Files);

  struct Case {
    const char* name;
    std::function<void(OpenStrategyTest&)> arrange;
    const char* cause;
  };
  const Case cases[] = {
      {"key store locked", [](OpenStrategyTest& t) { t.store().failAll(SecureStoreErrorKind::accessDenied); },
       "the system key store refused to give out its key"},
      {"no D-Bus session", [](OpenStrategyTest& t) { t.store().failAll(SecureStoreErrorKind::noSession); },
       "no D-Bus session is running"},
      {"no key-store service", [](OpenStrategyTest& t) { t.store().failAll(SecureStoreErrorKind::noService); },
       "no key-store service is running"},
      {"key unreadable",
       [](OpenStrategyTest& t) {
         t.service().setEncryptionHooks(
             [r = t.keyReady()] { return ready(r); },
             [] {
               return ready(MaterialResult(fail(SecureStoreError{SecureStoreErrorKind::unavailable, "gone"})));
             });
       },
       "its key could not be read from the system key store"},
      // A locked collection answers as a store without the entry.
      {"no entry: the key is missing or the key store locked",
       [](OpenStrategyTest& t) {
         // An empty store answers without an error, so the service cannot tell a lost key from a
         // locked keyring, and the message has to name both. This replaces store_ itself and the
         // loop does not put it back, so the case has to stay last.
         t.store_ = std::make_shared<InMemorySecureStore>();
         t.resetService();
       },
       "the key is missing (the key store may have been reset) or the key store is locked. To unlock it, open your "
       "desktop's Passwords and Keys, unlock the Login keyring"},
  };
  // Kept because the last case swaps the store; the key that opens the file lives only in this
  // one.
  const auto keyStore = store_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetService();
    // The service starts over and the shared store stops failing before each case, so one case's
    // failure does not carry into the next.
    store().stopFailing();
    c.arrange(*this);
    const auto opened = open();
    ASSERT_TRUE(opened);
    ASSERT_FALSE(opened->ok());
    EXPECT_EQ(opened->error().type, kDatabaseKeyUnavailableErrorType);
    EXPECT_THAT(opened->error().message, ::testing::HasSubstr(c.cause));
    // An error and no fallback: opening a new plaintext library here would hide the encrypted one
    // that is still whole.
    EXPECT_FALSE(service().localDatabaseOpenResult());
    ASSERT_FALSE(service().database());
    EXPECT_EQ(service().database().error().message, kDatabaseNotInitialized);
    EXPECT_EQ(readAll(dbPath()), before);
    EXPECT_EQ(QDir(path()).entryList(QDir::Files), filesBefore);
  }

  // With the key store back, the same rows open.
  store_ = keyStore;
  resetService();
  store().stopFailing();
  ASSERT_TRUE(open());
  EXPECT_EQ(service().localDatabaseOpenResult()->status, Status::encryptedOpened);
  auto row = service().database().value()->connection().selectOne("SELECT title FROM projects WHERE id = 'p1'");
  ASSERT_TRUE(row && row.value());
  EXPECT_EQ((*row.value())["title"].asText(), "Kept");
}

// The file operations of the disk, with the folder check answering as told.
class FolderProblemFileOps final : public SyncFileOps {
 public:
  explicit FolderProblemFileOps(FolderWriteProblem problem) : disk_(createSyncFileOpsImpl()), problem_(problem) {}
  bool exists(const QString& path) override { return disk_->exists(path); }
  Result<void, SyncError> rename(const QString& from, const QString& to) override { return disk_->rename(from, to); }
  // Gives the same answer for any folder, while exists and rename act on the real disk. A service
  // that went on to move files in spite of the answer would thus really move them, and the test
  // would notice.
  FolderWriteProblem folderWriteProblem(const QString&) override { return problem_; }

 private:
  std::unique_ptr<SyncFileOps> disk_;
  FolderWriteProblem problem_;
};

// A full disk, a folder that cannot be written or a disk that fails under the
// open are no damaged library: the open stops with the folder and the cause,
// and no file is moved aside or made.
TEST_F(OpenStrategyTest, ADiskOrPermissionFailureNeverSetsTheLibraryAside) {
  const std::string key = prepareKey();
  makeEncryptedFile(dbPath(), key);
  const QByteArray before = readAll(dbPath());
  // Hidden files are listed as well, so a trial file left from testing the folder would show.
  const QStringList filesBefore = QDir(path()).entryList(QDir::Files | QDir::Hidden);
  // Makes an arrange step from a SQLite result code. Both factories fail with it, so no fallback
  // can hide the failure, and the message is the same for each code, so the cause in the error can
  // only come from the code. The code is captured by value, as the lambdas outlive this call.
  const auto failingOpen = [](int code) {
    return [code](OpenStrategyTest& t) {
      t.service().encryptedDatabaseFactory = [code](const SyncSchema&, const QString&, const std::string&) {
        return std::make_unique<FailingSyncDatabase>(SyncError{"SqlError", "disk trouble", code});
      };
      t.service().plaintextDatabaseFactory = [code](const SyncSchema&, const QString&) {
        return std::make_unique<FailingSyncDatabase>(SyncError{"SqlError", "disk trouble", code});
      };
    };
  };
  struct Case {
    const char* name;
    std::function<void(OpenStrategyTest&)> arrange;
    const char* cause;
  };
  std::vector<Case> cases = {
      {"the disk is full before the open",
       [](OpenStrategyTest& t) { t.service().fileOps = std::make_unique<FolderProblemFileOps>(FolderWriteProblem::diskFull); },
       "because the disk is full"},
      {"the folder is read-only",
       [](OpenStrategyTest& t) {
         t.service().fileOps = std::make_unique<FolderProblemFileOps>(FolderWriteProblem::notWritable);
       },
       "because the folder cannot be written"},
      {"the disk fills up under the open", failingOpen(SQLITE_FULL), "because the disk is full"},
      {"the file cannot be written under the open", failingOpen(SQLITE_READONLY),
       "because the folder cannot be written"},
      {"the disk fails under the open", failingOpen(SQLITE_IOERR), "could not read or write the library file"},
  };
  // A real folder without write permission, for an ordinary user (root writes anyway).
  if (::geteuid() != 0) {
    // Copied into the lambda as encoded bytes. Mode 0500 allows listing and reading the folder but
    // not making or renaming files in it.
    const QByteArray folder = QFile::encodeName(path());
    cases.push_back({"a real folder without write permission",
                     [folder](OpenStrategyTest&) { ASSERT_EQ(::chmod(folder.constData(), 0500), 0); },
                     "because the folder cannot be written"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetService();
    c.arrange(*this);
    // The folder gets its mode back directly after the open, before an assertion can leave the
    // test; otherwise the removal of the temporary folder would meet one it cannot write.
    const auto opened = open();
    ::chmod(QFile::encodeName(path()).constData(), 0700);
    ASSERT_TRUE(opened);
    ASSERT_FALSE(opened->ok());
    EXPECT_EQ(opened->error().type, kFileAccessErrorType);
    EXPECT_THAT(opened->error().message, ::testing::HasSubstr(path().toStdString()));
    EXPECT_THAT(opened->error().message, ::testing::HasSubstr(c.cause));
    EXPECT_FALSE(service().databaseSetAside());
    EXPECT_FALSE(service().database());
    EXPECT_EQ(readAll(dbPath()), before);
    EXPECT_EQ(QDir(path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
  }
}

TEST_F(OpenStrategyTest, AResetThatFailsTooEndsTheOpen) {
  (void)prepareKey();
  writeFile(dbPath(), QByteArray(4096, 'x'));
  // Both factories fail, so the first open fails and so does the one after the file is set aside.
  // The error carries no SQLite code; its text 'disk full' alone does not make it a disk failure,
  // and the error's own type comes out.
  service().plaintextDatabaseFactory = [](const SyncSchema&, const QString&) {
    return std::make_unique<FailingSyncDatabase>(SyncError{"SqlError", "disk full"});
  };
  service().encryptedDatabaseFactory = [](const SyncSchema&, const QString&, const std::string&) {
    return std::make_unique<FailingSyncDatabase>(SyncError{"SqlError", "disk full"});
  };
  LogCapture log;
  const auto opened = open();
  ASSERT_TRUE(opened);
  ASSERT_FALSE(opened->ok());
  EXPECT_EQ(opened->error().describe(), "SqlError: disk full");
  EXPECT_TRUE(log.contains(QStringLiteral("PowerSync database reset also failed: SqlError: disk full")));
  EXPECT_FALSE(service().localDatabaseOpenResult());
}

TEST_F(OpenStrategyTest, PlaintextCopiesGoOnceTheKeyOpensTheFile) {
  const std::string key = prepareKey();
  makeEncryptedFile(dbPath(), key);
  const QString backup = plaintextBackupPath(dbPath());
  // The backup and its write-ahead log: both may hold text of the library in plaintext.
  const QStringList leftovers{backup, backup + "-wal"};
  for (const QString& file : leftovers) writeFile(file, "plain");
  // Set-aside copies may hold rows nothing else holds: never deleted.
  const QStringList kept{setAsidePath(dbPath(), kPlaintextBackupSetAsideLabel),
                         setAsidePath(dbPath(), kUnreadableSetAsideLabel)};
  for (const QString& file : kept) writeFile(file, "kept");

  ASSERT_TRUE(open());
  EXPECT_EQ(service().localDatabaseOpenResult()->status, Status::encryptedOpened);
  for (const QString& file : leftovers) EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
  for (const QString& file : kept) EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
}

// A start that opens the plaintext library as it is (no key store) leaves no
// encrypted copy of it behind from a conversion that stopped; a file that had
// to be set aside keeps every copy there is.
TEST_F(OpenStrategyTest, TheConversionsCopyGoesWhenThePlaintextLibraryOpens) {
  const QString temp = encryptedMigrationTempPath(dbPath());
  makePlaintextFile(dbPath());
  for (const QString& file : {temp, temp + "-wal"}) writeFile(file, "an encrypted copy");
  store().failAll(SecureStoreErrorKind::unavailable);
  ASSERT_TRUE(open());
  EXPECT_EQ(service().localDatabaseOpenResult()->status, Status::plaintextFallbackKeyStoreUnavailable);
  // The plaintext library is whole and in use, so the unfinished encrypted copy has nothing the
  // library lacks.
  EXPECT_TRUE(plaintextNoteSurvives(dbPath()));
  EXPECT_FALSE(QFileInfo::exists(temp));
  EXPECT_FALSE(QFileInfo::exists(temp + "-wal"));

  // An unreadable plaintext file: the copy may be all that is left of it.
  startOver(path(QStringLiteral("other.db")));
  const QString otherTemp = encryptedMigrationTempPath(dbPath());
  writeFile(dbPath(), QByteArray("SQLite format 3\0", 16) + QByteArray(4080, 'x'));
  writeFile(otherTemp, "an encrypted copy");
  store().failAll(SecureStoreErrorKind::unavailable);
  ASSERT_TRUE(open());
  EXPECT_TRUE(QFileInfo::exists(otherTemp));
}

TEST_F(OpenStrategyTest, LeftoversStayWhenTheFileAtThePathIsNew) {
  // A backup beside a path where no file is gets put back, never deleted.
  const QString backup = plaintextBackupPath(dbPath());
  {
    // The library is written at the backup's path and nothing at the library's own, the state left
    // when a conversion moves the file away and then stops.
    auto plain = plaintextDatabaseFactory(powerSyncSchema(), backup);
    ASSERT_TRUE(plain->initialize());
    ASSERT_TRUE(plain->connection().execute("INSERT INTO projects (id, title) VALUES ('p1', 'Kept')"));
  }
  ASSERT_TRUE(open());
  // The backup is put back first and then converted, as the key store works; a fresh library would
  // have given encryptedOpened.
  EXPECT_EQ(service().localDatabaseOpenResult()->status, Status::encryptedOpenedAfterMigration);
  auto row = service().database().value()->connection().selectOne("SELECT title FROM projects WHERE id = 'p1'");
  ASSERT_TRUE(row && row.value());
  EXPECT_EQ((*row.value())["title"].asText(), "Kept");
}

TEST_F(OpenStrategyTest, NoLogLineCarriesTheKey) {
  struct Case {
    const char* name;
    std::function<QByteArray(const QString& path)> convert;  // what the conversion leaves at the path
  };
  const Case cases[] = {
      {"the converted file opens", [](const QString&) { return QByteArray(); }},
      {"the converted file fails", [](const QString&) { return QByteArray(4096, 'x'); }},
  };
  QStringList lines;
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startOver(path(QString::number(index++) + ".db"));
    const std::string key = prepareKey();
    ASSERT_FALSE(key.empty());
    makePlaintextFile(dbPath());
    // Captures the case by reference, which holds because the service uses the migrator during the
    // open below, within the same turn of the loop.
    service().plaintextMigrator = [&c](const QString& path,
                                       const std::string& k) -> Result<MigrationExecutionResult, SyncError> {
      std::vector<MovedDatabaseArtifact> moves;
      EXPECT_TRUE(moveDatabaseArtifacts(*createSyncFileOps(), path, plaintextBackupPath(path), moves));
      const QByteArray garbage = c.convert(path);
      // An empty answer means a conversion that worked; anything else is written to the path as
      // the broken result.
      if (garbage.isEmpty()) {
        makeEncryptedFile(path, k);
      } else {
        writeFile(path, garbage);
      }
      return MigrationExecutionResult{{LocalDatabaseMigrationStatus::succeeded, std::nullopt, std::nullopt},
                                      plaintextBackupPath(path)};
    };
    LogCapture log;
    ASSERT_TRUE(open());
    for (const QString& line : log.lines()) {
      EXPECT_FALSE(line.contains(QString::fromStdString(key))) << line.toStdString();
      // The redaction step masks what looks like a key: nothing of ours should need it.
      EXPECT_FALSE(line.contains(QStringLiteral("[redacted]"))) << line.toStdString();
    }
    lines += log.lines();
  }
  EXPECT_FALSE(lines.isEmpty());  // the fallback wrote its warning
}

TEST_F(OpenStrategyTest, OpensOnceAndKeepsTheHandle) {
  EXPECT_EQ(service().database().error().message, kDatabaseNotInitialized);
  auto first = service().initializeLocalOnly();
  auto second = service().initializeLocalOnly();  // shares the running open
  ASSERT_TRUE(await(first));
  ASSERT_TRUE(await(second));
  SyncDatabase* handle = service().database().value();
  ASSERT_TRUE(open());
  // The same pointer, not just an open database: a second open would leave earlier users of the
  // handle with a dangling one.
  EXPECT_EQ(service().database().value(), handle);
}

// A key store whose answers are held until the test lets them through, then
// come as queued calls, as a reply from the session bus does.
class HeldAnswerStore final : public SecureStore {
 public:
  explicit HeldAnswerStore(std::shared_ptr<SecureStore> inner) : inner_(std::move(inner)) {}
  // The inner store is asked at once, so a write has taken effect there; only the news of it is
  // held back.
  QFuture<ReadResult> read(const std::string& key) override { return hold(inner_->read(key)); }
  QFuture<WriteResult> write(const std::string& key, const std::string& value) override {
    return hold(inner_->write(key, value));
  }
  QFuture<WriteResult> remove(const std::string& key) override { return hold(inner_->remove(key)); }
  std::size_t held() const { return held_.size(); }
  // The list is emptied before its calls run. Each call only queues an event, so the results
  // arrive when the event loop next runs and not inside answer. Requests that come later are no
  // longer held, though they too are queued.
  void answer() {
    for (auto& post : std::exchange(held_, {})) post();
    answering_ = true;
  }

 private:
  template <class T>
  QFuture<T> hold(QFuture<T> answered) {
    // Shared because QPromise can only be moved, while std::function needs a callable it can copy.
    // The promise also has to live until the queued call has run.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    T value = answered.result();  // the inner store answers at once
    auto post = [promise, value] {
      QMetaObject::invokeMethod(
          qApp, [promise, value] {
            promise->addResult(value);
            promise->finish();
          },
          Qt::QueuedConnection);
    };
    if (answering_) post(); else held_.push_back(post);
    return promise->future();
  }
  std::shared_ptr<SecureStore> inner_;
  std::vector<std::function<void()>> held_;
  bool answering_ = false;
};

// The bound on the key store fires while its answer is in but still queued
// behind a busy thread: the answer counts, and the library opens encrypted.
TEST_F(OpenStrategyTest, AKeyStoreAnswerQueuedWhenTheBoundFiresIsTaken) {
  auto held = std::make_shared<HeldAnswerStore>(store_);
  // The fixture's own service is ended and built up again by hand, because the bootstrapper has to
  // sit on the held store before the service asks for a key.
  SyncService::resetForTesting();
  bootstrapper_ = std::make_shared<security::LocalDatabaseEncryptionBootstrapper>(
      std::make_shared<security::DatabaseEncryptionKeyManager>(held));
  service().bindEncryptionBootstrapper(bootstrapper_);
  service().configureEncryptedDatabaseFactory();
  const QString db = dbPath();
  service().dbPathProvider = [db] { return db; };
  std::vector<std::function<void()>> bounds;
  // Takes the place of the clock: the service's bound is kept as a function, and the test fires it
  // when it likes. bounds must outlive the service's use of it.
  service().keyStoreTimer = [&](std::chrono::milliseconds, std::function<void()> fire) { bounds.push_back(fire); };
  LogCapture log;

  auto opened = service().initializeLocalOnly();
  // Both are needed: the request must be waiting for its answer, and the bound must be set, or
  // front() below would be called on an empty list.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return held->held() > 0 && !bounds.empty(); }));
  // answer only queues the reply, and the next line fires the bound in the same turn, so at that
  // moment the reply is in the queue but the promise is not finished.
  held->answer();
  bounds.front()();  // before the loop runs again
  const auto result = await(opened);
  ASSERT_TRUE(result && *result) << (result ? result->error().describe() : std::string("did not finish"));
  ASSERT_TRUE(service().localDatabaseOpenResult());
  EXPECT_EQ(service().localDatabaseOpenResult()->runtimeMode, LocalDatabaseRuntimeMode::encrypted);
  EXPECT_FALSE(storedKey().empty());
  EXPECT_FALSE(log.contains("did not answer in time"));
}

}  // namespace
}  // namespace tellwick::sync
