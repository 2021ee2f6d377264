/*
 * Checks that a library encrypted with the stored passphrase itself is moved to a raw key derived
 * from that passphrase, and that a stop halfway loses nothing. The tests first let the
 * bootstrapper store a passphrase, then build an old-form file with it, then open the service,
 * which makes the move. resetForTesting closes the library before the helpers probe the file with
 * one key or the other, and resetService begins the next start. The file and the key store change
 * at different moments, so the tests look at both.
 */
#include <QFileInfo>
#include <gmock/gmock.h>

#include "core/sync/raw_library_key.h"
#include "core/sync/sync_schema.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"
#include "sync_test_support.h"

namespace tellwick::sync {
namespace {

using testing::await;

// A library of the older form: keyed with the stored passphrase itself.
void makeOldFormLibrary(const QString& path, const std::string& passphrase) {
  auto handle = sqlCipherDatabaseFactory(powerSyncSchema(), path, passphrase);
  ASSERT_TRUE(handle->initialize());
  ASSERT_TRUE(handle->connection().execute("INSERT INTO projects (id, title) VALUES ('p1', 'Kept')"));
  // The user version is kept in the file header and not in a table, so copying the rows alone
  // would lose it. The move test reads the 7 back.
  ASSERT_TRUE(handle->connection().setUserVersion(7));
  handle->close();
}

// The project's title when the file opens with `key`, else none.
std::optional<std::string> titleWith(const QString& path, const std::string& key) {
  sql::OpenOptions options;
  // Without this a probe of a missing file could create an empty one and look like a success.
  options.create = false;
  auto db = sql::Database::open(path, key, options);
  if (!db) return std::nullopt;
  auto row = db.value()->selectOne("SELECT title FROM projects WHERE id = 'p1'");
  // An empty string means the key opened the file but the project is not there, which callers can
  // tell from the nullopt of a refused key.
  if (!row || !row.value()) return std::string();
  return (*row.value())["title"].asText();
}

int userVersionWith(const QString& path, const std::string& key) {
  auto db = sql::Database::open(path, key);
  // -1 covers a file that does not open as well as a version that cannot be read; neither can be
  // mistaken for the 7 the fixture sets.
  if (!db) return -1;
  auto version = db.value()->userVersion();
  return version ? version.value() : -1;
}

class RawLibraryKeyTest : public testing::SyncServiceTest {
 public:
  // Has to run before an old-form library is made, since that file must be keyed with the text the
  // key store holds.
  std::string prepareKey() {
    EXPECT_TRUE(await(bootstrapper_->prepareForDatabaseOpen()));
    return storedKey();
  }
};

TEST(RawLibraryKeyForm, TheRawKeyIsTheDigestOfTheStoredText) {
  const std::string raw = rawLibraryKeyFor("a stored passphrase");
  EXPECT_TRUE(isRawLibraryKey(raw));
  // Two characters for x', 64 hex digits and the closing quote: 2 + 64 + 1 = 67.
  EXPECT_EQ(raw.size(), 67u);
  EXPECT_EQ(rawLibraryKeyFor("a stored passphrase"), raw);  // had again from the same text
  EXPECT_NE(rawLibraryKeyFor("another passphrase"), raw);
  EXPECT_EQ(rawLibraryKeyFor(raw), raw);  // a raw key stays itself
  // In turn: nothing, no digits, too few digits, no wrapper, digits that are not hex, and the
  // wrong leading letter.
  for (const char* notRaw : {"", "x''", "x'00'", "secret", "x'zz00000000000000000000000000000000000000000000000000000000000000'",
                             "y'0000000000000000000000000000000000000000000000000000000000000000'"}) {
    EXPECT_FALSE(isRawLibraryKey(notRaw)) << notRaw;
  }
}

TEST_F(RawLibraryKeyTest, AnOldFormLibraryMovesToItsRawKeyOnceAndOpensAfterARestart) {
  const std::string passphrase = prepareKey();
  // If the stored text were raw already, rawLibraryKeyFor would return it unchanged and there
  // would be no move to test.
  ASSERT_FALSE(isRawLibraryKey(passphrase));
  makeOldFormLibrary(dbPath(), passphrase);
  const std::string raw = rawLibraryKeyFor(passphrase);

  LogCapture log;
  // A timeout is turned into a failed result, so one check covers both no answer and an error.
  ASSERT_TRUE(open().value_or(fail(SyncError::state("no answer"))));
  EXPECT_EQ(service().localDatabaseOpenResult()->status, LocalDatabaseOpenStatus::encryptedOpened);
  EXPECT_EQ(storedKey(), raw);  // the key store took the raw key after the move
  SyncService::resetForTesting();

  EXPECT_EQ(titleWith(dbPath(), raw), "Kept");
  EXPECT_EQ(titleWith(dbPath(), passphrase), std::nullopt);  // the file no longer takes the passphrase
  EXPECT_EQ(userVersionWith(dbPath(), raw), 7);
  EXPECT_FALSE(QFileInfo::exists(rawKeyMoveTempPath(dbPath())));
  for (const QString& line : log.lines()) {
    EXPECT_FALSE(line.contains(QString::fromStdString(passphrase))) << line.toStdString();
    // The 64 digits are searched for without their x'...' wrapper, so a line that logged them in
    // another form is caught too.
    EXPECT_FALSE(line.contains(QString::fromStdString(raw.substr(2, 64)))) << line.toStdString();
  }

  resetService();  // the next start: the raw key straight from the key store
  ASSERT_TRUE(open().value_or(fail(SyncError::state("no answer"))));
  auto rows = (*service().database())->connection().selectOne("SELECT title FROM projects WHERE id = 'p1'");
  ASSERT_TRUE(rows && rows.value());
  EXPECT_EQ((*rows.value())["title"].asText(), "Kept");
  EXPECT_EQ(storedKey(), raw);
}

TEST_F(RawLibraryKeyTest, ANewLibraryIsMadeUnderTheRawKey) {
  ASSERT_TRUE(open().value_or(fail(SyncError::state("no answer"))));
  const std::string stored = storedKey();
  EXPECT_TRUE(isRawLibraryKey(stored));
  SyncService::resetForTesting();
  // A new library has no project, so titleWith gives an empty string; having a value at all is
  // what shows that the key opens it.
  EXPECT_TRUE(titleWith(dbPath(), stored).has_value());
}

TEST_F(RawLibraryKeyTest, AMoveStoppedAtAnyStepLeavesALibraryThatOpens) {
  struct Case {
    const char* name;
    RawKeyMoveStep stopAt;
    bool fileTakesRawKey;  // when it stopped
  };
  const Case cases[] = {
      {"the copy made, not yet in place", RawKeyMoveStep::copied, false},
      {"the file moved, the key store not yet told", RawKeyMoveStep::moved, true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startOver(path(QString::number(index++) + ".db"));
    const std::string passphrase = prepareKey();
    makeOldFormLibrary(dbPath(), passphrase);
    const std::string raw = rawLibraryKeyFor(passphrase);
    // Returning false at the chosen step ends the move there, as a crash would.
    service().rawKeyMoveGoesOn = [&c](RawKeyMoveStep step) { return step != c.stopAt; };
    auto stopped = open();
    ASSERT_TRUE(stopped.has_value());
    EXPECT_FALSE(stopped->ok());
    // In the second case the file already takes the raw key while the store still holds the
    // passphrase. The next start can recover because the raw key is derived from that passphrase.
    EXPECT_EQ(storedKey(), passphrase);  // nothing stored before the move is whole
    SyncService::resetForTesting();
    EXPECT_EQ(titleWith(dbPath(), c.fileTakesRawKey ? raw : passphrase), "Kept");

    resetService();  // the start after the crash
    ASSERT_TRUE(open().value_or(fail(SyncError::state("no answer"))));
    auto rows = (*service().database())->connection().selectOne("SELECT title FROM projects WHERE id = 'p1'");
    ASSERT_TRUE(rows && rows.value());
    EXPECT_EQ((*rows.value())["title"].asText(), "Kept");
    EXPECT_EQ(storedKey(), raw);
    SyncService::resetForTesting();
    EXPECT_EQ(titleWith(dbPath(), raw), "Kept");
    EXPECT_FALSE(QFileInfo::exists(rawKeyMoveTempPath(dbPath())));
  }
}

TEST_F(RawLibraryKeyTest, AFileTheKeyDoesNotOpenIsSetAsideUntouchedAsBefore) {
  const std::string stored = prepareKey();
  makeOldFormLibrary(dbPath(), "the key of another key store");
  const QByteArray before = testing::readAll(dbPath());
  auto opened = open();
  ASSERT_TRUE(opened.has_value());
  // The open goes on with a new library and does not fail on the one it cannot read.
  ASSERT_TRUE(opened->ok());
  ASSERT_TRUE(service().databaseSetAside().has_value());
  EXPECT_EQ(service().databaseSetAside()->cause, SetAsideCause::unreadable);
  const QString aside = service().databaseSetAside()->setAsidePath;
  SyncService::resetForTesting();
  EXPECT_EQ(testing::readAll(aside), before);  // byte for byte: neither key rewrote it
  EXPECT_FALSE(QFileInfo::exists(rawKeyMoveTempPath(dbPath())));
  EXPECT_EQ(storedKey(), stored);
}

}  // namespace
}  // namespace tellwick::sync
