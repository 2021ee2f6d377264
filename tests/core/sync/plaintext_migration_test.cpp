// A plaintext file left by an older version, made with the sqlite3 tool,
// converted at the open; renames fail on purpose to prove the rollback.

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gmock/gmock.h>

#include "core/sync/database_file_set.h"
#include "platform/sql/database.h"
#include "sync_test_support.h"

namespace tellwick::sync::testing {
namespace {

using ::testing::IsEmpty;

// Renames through the file system, except the ones picked to fail.
class FaultyFileOps final : public SyncFileOps {
 public:
  // failAt counts renames from 1. With failAt 2 and keepFailing false, only the second rename
  // fails and the third goes through; with keepFailing true, the second and each later one fail.
  FaultyFileOps(int failAt, bool keepFailing) : failAt_(failAt), keepFailing_(keepFailing) {}
  bool exists(const QString& path) override { return real_->exists(path); }
  Result<void, SyncError> rename(const QString& from, const QString& to) override {
    // Counted before the check, so a rename that is made to fail still shows in calls().
    ++calls_;
    if (calls_ == failAt_ || (keepFailing_ && calls_ > failAt_)) {
      // Returns without touching the disk, so both paths stay as they were, as after a rename the
      // system refused.
      return fail(SyncError{kFileSystemErrorType, "injected"});
    }
    return real_->rename(from, to);
  }
  int calls() const { return calls_; }

 private:
  std::unique_ptr<SyncFileOps> real_ = createSyncFileOpsImpl();
  int failAt_;
  bool keepFailing_;
  int calls_ = 0;
};

// The script goes in on standard input, and closing the channel lets the tool see the end of it
// and exit. Errors are joined to the output, so a tool that fails gives its message here and not
// an empty string.
QString sqliteOutput(const QString& file, const QString& script) {
  QProcess process;
  process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file});
  process.write(script.toUtf8());
  process.closeWriteChannel();
  process.waitForFinished(30000);
  return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}

// Equal digests stand for equal bytes, so a test can tell that a file was put back exactly and not
// just that it opens.
QByteArray checksum(const QString& path) {
  return QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256).toHex();
}

// A file as a start without the key store left it: the synced schema in
// plain SQLite, in WAL mode, with one project.
void writePlaintextDatabase(const QString& file) {
  auto plain = plaintextDatabaseFactory(powerSyncSchema(), file);
  ASSERT_TRUE(plain->initialize());
  ASSERT_TRUE(plain->connection().execute("INSERT INTO projects (id, title) VALUES ('p1', 'Old novel')"));
  plain->close();
  // WAL mode is recorded in the file itself, so a separate process sees it after the close. This
  // makes sure the conversion is tried on a file in that mode.
  ASSERT_EQ(sqliteOutput(file, QStringLiteral("PRAGMA journal_mode;")), QStringLiteral("wal"));
}

class PlaintextMigrationTest : public SyncServiceTest {
 protected:
  void SetUp() override {
    SyncServiceTest::SetUp();
    writePlaintextDatabase(dbPath());
    ASSERT_TRUE(QFileInfo::exists(dbPath()));
    // Taken once the writer has closed the file and before any conversion; the tests measure
    // rollbacks and backups against it.
    original_ = checksum(dbPath());
    // The key the open will use.
    auto key = await(bootstrapper_->prepareForDatabaseOpen());
    ASSERT_TRUE(key);
  }

  // Files beside the database other than the database set itself.
  QStringList leftovers() const {
    // A backup, a temporary copy or a set-aside file would show up in this list. The -wal and -shm
    // names are left out because SQLite makes them itself beside a database in WAL mode.
    QStringList out;
    const QString name = QFileInfo(dbPath()).fileName();
    for (const QString& entry : QDir(path()).entryList(QDir::Files | QDir::Hidden)) {
      if (entry != name && entry != name + "-wal" && entry != name + "-shm") out << entry;
    }
    return out;
  }

  QByteArray original_;
};

TEST_F(PlaintextMigrationTest, APlaintextFileOpensEncryptedWithItsRows) {
  auto opened = open();
  // An empty optional means the open gave no answer in time, so the message must not reach for an
  // error that is not there.
  ASSERT_TRUE(opened && opened->ok()) << (opened ? opened->error().describe() : "timeout");
  ASSERT_TRUE(service().localDatabaseOpenResult());
  EXPECT_EQ(service().localDatabaseOpenResult()->status, LocalDatabaseOpenStatus::encryptedOpenedAfterMigration);
  auto title = service().database().value()->connection().selectOne("SELECT title FROM projects WHERE id = 'p1'");
  ASSERT_TRUE(title && title.value());
  EXPECT_EQ((*title.value())["title"].asText(), "Old novel");
  SyncService::resetForTesting();  // closes the file

  EXPECT_THAT(leftovers(), IsEmpty());
  EXPECT_FALSE(startsWithPlaintextHeader(dbPath()));
  // The plain tool would print 1 if the file were still plaintext. For an encrypted file it prints
  // an error, which sqliteOutput returns as text and which differs from 1.
  EXPECT_NE(sqliteOutput(dbPath(), QStringLiteral("SELECT COUNT(*) FROM projects;")), QStringLiteral("1"));
}

TEST_F(PlaintextMigrationTest, AFailedRenameEndsInThePartsStatusAndRollsBackExactly) {
  struct Case {
    const char* name;
    int failAt;
    bool keepFailing;
    LocalDatabaseMigrationStatus expected;
  };
  // The swap makes two renames (the file to the backup, the copy to the
  // file); the undo of the first is the third.
  const Case cases[] = {
      {"moving the file aside", 1, false, LocalDatabaseMigrationStatus::failedRollbackSucceeded},
      {"moving the copy in", 2, false, LocalDatabaseMigrationStatus::failedRollbackSucceeded},
      {"moving the copy in, and the undo", 2, true, LocalDatabaseMigrationStatus::failedRollbackFailed},
      {"no failure", 99, false, LocalDatabaseMigrationStatus::succeeded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ops = std::make_unique<FaultyFileOps>(c.failAt, c.keepFailing);
    // The pointer is taken before ownership moves to the service. It stays good until fileOps is
    // replaced, which happens at the top of the next round.
    FaultyFileOps* seen = ops.get();
    service().fileOps = std::move(ops);
    auto migrated = service().plaintextMigrator(dbPath(), storedKey());
    // A conversion that failed still comes back as a value; the failure is in its status, so this
    // holds for the failing cases too.
    ASSERT_TRUE(migrated) << migrated.error().describe();
    const LocalDatabaseMigrationResult& result = migrated.value().result;
    EXPECT_EQ(result.status, c.expected);
    EXPECT_FALSE(QFileInfo::exists(encryptedMigrationTempPath(dbPath())));
    switch (c.expected) {
      case LocalDatabaseMigrationStatus::failedRollbackSucceeded:
        EXPECT_EQ(result.failureReason, std::optional<std::string>(kFileSystemErrorType));
        EXPECT_EQ(checksum(dbPath()), original_);
        EXPECT_THAT(leftovers(), IsEmpty());
        break;
      case LocalDatabaseMigrationStatus::failedRollbackFailed:
        EXPECT_EQ(result.rollbackFailureReason, std::optional<std::string>(kFileSystemErrorType));
        // The plaintext file is never deleted: it is still at the backup name.
        EXPECT_EQ(checksum(plaintextBackupPath(dbPath())), original_);
        break;
      default:
        // The two renames of the swap and no third, which would be an undo.
        EXPECT_EQ(seen->calls(), 2);
        EXPECT_EQ(migrated.value().plaintextBackupPath, std::optional<QString>(plaintextBackupPath(dbPath())));
        EXPECT_EQ(checksum(plaintextBackupPath(dbPath())), original_);
        break;
    }
    // Next case from the original file again.
    if (QFileInfo::exists(plaintextBackupPath(dbPath()))) {
      ASSERT_TRUE(deleteDatabaseArtifacts(dbPath()));
      std::vector<MovedDatabaseArtifact> moves;
      ASSERT_TRUE(moveDatabaseArtifacts(*createSyncFileOps(), plaintextBackupPath(dbPath()), dbPath(), moves));
    }
    ASSERT_EQ(checksum(dbPath()), original_);
  }
}

TEST_F(PlaintextMigrationTest, TheOpenFallsBackWithTheStatusOfTheFailedConversion) {
  struct Case {
    const char* name;
    int failAt;
    bool keepFailing;
    LocalDatabaseOpenStatus expected;
  };
  const Case cases[] = {
      {"rolled back", 2, false, LocalDatabaseOpenStatus::plaintextFallbackMigrationFailed},
      {"rollback failed", 2, true, LocalDatabaseOpenStatus::plaintextFallbackRollbackFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A file of its own for each case, so what the first case leaves behind cannot affect the
    // second.
    const QString file = path(QString::fromLatin1(c.name) + ".db");
    writePlaintextDatabase(file);
    startOver(file);
    ASSERT_TRUE(await(bootstrapper_->prepareForDatabaseOpen()));
    service().fileOps = std::make_unique<FaultyFileOps>(c.failAt, c.keepFailing);
    auto opened = open();
    ASSERT_TRUE(opened && opened->ok()) << (opened ? opened->error().describe() : "timeout");
    // The open itself succeeds although the conversion failed; the status tells whether the
    // rollback worked.
    EXPECT_EQ(service().localDatabaseOpenResult()->status, c.expected);
  }
}

TEST_F(PlaintextMigrationTest, LeftoversOfAnEarlierAttemptAreClearedOrSetAside) {
  writeFile(encryptedMigrationTempPath(dbPath()), "stale copy");
  writeFile(plaintextBackupPath(dbPath()), "earlier backup");
  auto migrated = service().plaintextMigrator(dbPath(), storedKey());
  ASSERT_TRUE(migrated);
  EXPECT_EQ(migrated.value().result.status, LocalDatabaseMigrationStatus::succeeded);
  // The earlier backup is kept under a set-aside name, not overwritten.
  bool kept = false;
  for (const QString& entry : QDir(path()).entryList(QDir::Files | QDir::Hidden)) {
    // The name and the content both have to match, since the backup of this run also lies in the
    // directory.
    if (entry.contains(QStringLiteral("set_aside")) && readAll(path(entry)) == "earlier backup") kept = true;
  }
  EXPECT_TRUE(kept);
  EXPECT_EQ(checksum(plaintextBackupPath(dbPath())), original_);
}

TEST_F(PlaintextMigrationTest, AKeyWithAQuoteIsBoundNotSpliced) {
  // Pasted between single quotes in SQL, this key would end the literal after "it". Opening the
  // result with the same text shows that the whole key was used.
  const std::string key = "it's a key";
  auto migrated = service().plaintextMigrator(dbPath(), key);
  ASSERT_TRUE(migrated);
  ASSERT_EQ(migrated.value().result.status, LocalDatabaseMigrationStatus::succeeded);
  auto reopened = sql::Database::open(dbPath(), key);
  ASSERT_TRUE(reopened) << reopened.error().describe();
  auto count = reopened.value()->selectOne("SELECT COUNT(*) AS n FROM projects");
  ASSERT_TRUE(count && count.value());
  EXPECT_EQ((*count.value())["n"].asInt(), 1);
}

}  // namespace
}  // namespace tellwick::sync::testing
