// Older plain tables under synced names, made without the sync layer, and
// the recovery that hands their rows to the synced tables.

#include <gmock/gmock.h>

#include "core/sync/database_file_set.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"
#include "sync_test_support.h"

namespace tellwick::sync::testing {
namespace {

// Each case writes a plain file at dbPath() first and then runs the recovery on that same path.
// The helpers hold their connections in local variables, so the plain one is released when
// makeFixture() returns, before recover() opens the file.
class SchemaConflictRecoveryTest : public SyncServiceTest {
 protected:
  // The older file: a plain series table with two rows, plus `extra`.
  void makeFixture(const std::string& extra = {}) {
    auto plain = sql::Database::open(dbPath(), std::nullopt);
    ASSERT_TRUE(plain);
    ASSERT_TRUE(plain.value()->executeScript(
        "CREATE TABLE series (id TEXT PRIMARY KEY, name TEXT, description TEXT);"
        "INSERT INTO series VALUES ('s1', 'Saga', 'first');"
        "INSERT INTO series VALUES ('s2', 'Cycle', NULL);"
        "CREATE TABLE project_labels (id TEXT PRIMARY KEY, name TEXT);" +
        extra));
  }

  // The resolver is given a factory instead of a handle, so it decides itself which schema the
  // file is opened with. The result is null when the recovery fails.
  std::unique_ptr<SyncDatabase> recover() {
    return service().schemaConflictResolver(
        [file = dbPath()](const SyncSchema& schema) { return plaintextDatabaseFactory(schema, file); });
  }

  // Text comes back through toString() in single quotes, so row s1 reads as 's1' with its quotes
  // and the expected values carry them too. A failed select is recorded as a test failure and
  // yields an empty list.
  static std::vector<std::string> column(sql::Database& db, const std::string& select) {
    std::vector<std::string> out;
    auto rows = db.select(select);
    EXPECT_TRUE(rows) << select;
    if (rows) {
      for (const auto& row : rows.value()) out.push_back(row.at(0).toString());
    }
    return out;
  }
};

TEST_F(SchemaConflictRecoveryTest, RowsOfAnOlderPlainTableMoveIntoTheSyncedTable) {
  makeFixture();
  ASSERT_FALSE(plaintextDatabaseFactory(powerSyncSchema(), dbPath())->initialize());  // the clash itself
  LogCapture log;
  auto handle = recover();
  ASSERT_TRUE(handle);
  sql::Database& db = handle->connection();
  EXPECT_TRUE(log.contains(QStringLiteral("  Restored 2 row(s) into series")));
  EXPECT_TRUE(log.contains(QStringLiteral("  Dropped conflicting real table: project_labels")));
  // NULL joined with || makes the whole expression NULL, so COALESCE puts '-' in place of the
  // missing description of s2.
  EXPECT_THAT(column(db, "SELECT name || '/' || COALESCE(description, '-') FROM series ORDER BY id"),
              ::testing::ElementsAre("'Saga/first'", "'Cycle/-'"));
  // An underscore is a wildcard in LIKE; escaped, only names that really begin with _backup_
  // match. With all rows restored, none may be left.
  EXPECT_THAT(column(db, "SELECT name FROM sqlite_master WHERE name LIKE '\\_backup\\_%' ESCAPE '\\'"),
              ::testing::IsEmpty());
  EXPECT_THAT(column(db, "SELECT name FROM ps_synced_tables WHERE name = 'series'"),
              ::testing::ElementsAre("'series'"));
}

TEST_F(SchemaConflictRecoveryTest, LiveRowsStayWhenTheirBackupIsIncomplete) {
  struct Case {
    const char* name;
    std::string extra;
    bool recovers;
    std::vector<std::string> seriesIds;  // read after the recovery, from the synced or the kept table
  };
  const Case cases[] = {
      // A backup name taken by a table of another shape: the rows cannot be saved.
      {"the backup statement fails", "CREATE TABLE _backup_series (other TEXT);", false, {"'s1'", "'s2'"}},
      // An older backup with one row of its own: the live rows join it.
      {"an older backup exists",
       "CREATE TABLE _backup_series (id TEXT, name TEXT, description TEXT);"
       "INSERT INTO _backup_series VALUES ('s0', 'Older', NULL);",
       true,
       {"'s0'", "'s1'", "'s2'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order matters: the service lets go of the file, the file is deleted, and a new service
    // is made, so no case starts from the tables of the one before.
    SyncService::resetForTesting();
    ASSERT_TRUE(deleteDatabaseArtifacts(dbPath()));
    resetService();
    makeFixture(c.extra);
    auto handle = recover();
    EXPECT_EQ(handle != nullptr, c.recovers);
    if (handle) {
      EXPECT_EQ(column(handle->connection(), "SELECT id FROM series ORDER BY id"), c.seriesIds);
      continue;
    }
    // Without a handle the file must still be the plain one, so it is opened without a key and the
    // live series table is read directly.
    auto plain = sql::Database::open(dbPath(), std::nullopt);
    ASSERT_TRUE(plain);
    EXPECT_EQ(column(*plain.value(), "SELECT id FROM series ORDER BY id"), c.seriesIds);
  }
}

TEST_F(SchemaConflictRecoveryTest, ARowTheSyncedTableRejectsKeepsItsBackup) {
  // The synced named_styles has no column called no_such_column, so the insert of n1 is rejected
  // there.
  makeFixture("CREATE TABLE named_styles (id TEXT PRIMARY KEY, no_such_column TEXT);"
              "INSERT INTO named_styles VALUES ('n1', 'x');");
  LogCapture log;
  auto handle = recover();
  ASSERT_TRUE(handle);
  EXPECT_TRUE(log.contains(QStringLiteral("  Warning: could not restore row in named_styles")));
  // The backup is now the only place that holds n1, so it has to outlive the recovery; the
  // rejected row does not stop series from being restored.
  EXPECT_THAT(column(handle->connection(), "SELECT id FROM _backup_named_styles"), ::testing::ElementsAre("'n1'"));
  EXPECT_THAT(column(handle->connection(), "SELECT id FROM series ORDER BY id"),
              ::testing::ElementsAre("'s1'", "'s2'"));
}

TEST_F(SchemaConflictRecoveryTest, AFileThatCannotBeReadGivesNoHandleAndStaysUntouched) {
  // A page of x bytes lacks the SQLite file header, so even an open with an empty schema fails.
  writeFile(dbPath(), QByteArray(4096, 'x'));
  LogCapture log;
  EXPECT_EQ(recover(), nullptr);
  EXPECT_TRUE(log.contains(QStringLiteral("  Empty-schema init failed")));
  EXPECT_EQ(readAll(dbPath()), QByteArray(4096, 'x'));
}

}  // namespace
}  // namespace tellwick::sync::testing
