// A whole start over a file an older version left with a plain table in an
// older layout: the sync layer leaves it to the typed database's rebuild,
// which then hands the rebuilt table over to sync.

#include <QProcess>

#include <gmock/gmock.h>

#include "core/database/app_database.h"
#include "core/sync/upload_queue.h"
#include "platform/sql/database.h"
#include "sync_test_support.h"

namespace tellwick::sync::testing {
namespace {

// Feeds the script to the sqlite3 command-line program, which must be on the path, so the file is
// made without any of the library's own code. Closing the write channel ends the input; without
// that the program would wait for more until the 30 seconds run out. A failed assertion leaves
// only this helper, not the calling test.
void runSqliteScript(const QString& file, const QString& script) {
  QProcess process;
  process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file});
  process.write(script.toUtf8());
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForFinished(30000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

std::vector<std::string> columnsOf(sql::Database& db, const std::string& table) {
  std::vector<std::string> names;
  auto rows = db.select("PRAGMA table_info(" + sql::quoteIdentifier(table) + ")");
  EXPECT_TRUE(rows);
  if (rows) {
    for (const sql::Row& row : rows.value()) names.push_back(row["name"].asText());
  }
  return names;
}

class LegacyStartTest : public SyncServiceTest {};

TEST_F(LegacyStartTest, AnOlderPlainTableIsRebuiltAndThenSynced) {
  runSqliteScript(dbPath(), QStringLiteral("CREATE TABLE canvas_drawings (id TEXT PRIMARY KEY, board_id TEXT, "
                                   "tool_type TEXT, color TEXT, x REAL, y REAL, created_at TEXT);"
                                   "INSERT INTO canvas_drawings VALUES ('d1', 'b1', 'line', 'FF00FF00', 1.5, 2.5, "
                                   "'2024-03-01T08:30:00.000Z');"));

  auto opened = open();
  ASSERT_TRUE(opened && opened->ok()) << (opened ? opened->error().describe() : "timeout");
  ASSERT_TRUE(service().localDatabaseOpenResult());
  // The file came as plaintext, so the service converts it before the typed layer sees it; the
  // table keeps its old layout until ensureOpen below.
  EXPECT_EQ(service().localDatabaseOpenResult()->status, LocalDatabaseOpenStatus::encryptedOpenedAfterMigration);

  SyncDatabase* handle = service().database().value();
  auto app = database::AppDatabase::powersync(handle->connection(), handle);
  ASSERT_TRUE(app->ensureOpen());
  sql::Database& db = handle->connection();

  const auto columns = columnsOf(db, "canvas_drawings");
  EXPECT_THAT(columns, ::testing::Contains("stroke_color_hex"));
  EXPECT_THAT(columns, ::testing::Not(::testing::Contains("tool_type")));
  // The old values must arrive under the new names: tool_type 'line' as type, color as
  // stroke_color_hex.
  auto row = db.selectOne("SELECT type, stroke_color_hex, x FROM canvas_drawings WHERE id = 'd1'");
  ASSERT_TRUE(row && row.value());
  EXPECT_EQ((*row.value())["type"].asText(), "line");
  EXPECT_EQ((*row.value())["stroke_color_hex"].asText(), "FF00FF00");
  EXPECT_DOUBLE_EQ((*row.value())["x"].asDouble(), 1.5);

  // From now on an ordinary write is queued for upload.
  const auto before = uploadQueueLength(db);
  // Only the difference counts, because the rebuild may have queued entries of its own.
  ASSERT_TRUE(before);
  ASSERT_TRUE(db.execute("UPDATE canvas_drawings SET x = 3 WHERE id = 'd1'"));
  EXPECT_EQ(uploadQueueLength(db).value(), before.value() + 1);

  // And the next start finds a synced table, not a clash.
  app.reset();
  // The typed layer was dropped just before, since it borrows a connection that ends with this
  // service.
  resetService();
  auto again = open();
  ASSERT_TRUE(again && again->ok()) << (again ? again->error().describe() : "timeout");
  // The file is encrypted by now, so the plain status is expected and not the one for a
  // conversion.
  EXPECT_EQ(service().localDatabaseOpenResult()->status, LocalDatabaseOpenStatus::encryptedOpened);
}

// Tables our own program adds to a library for its indexes do not make an
// older library (one without the sync layer's tables) another program's file.
TEST_F(LegacyStartTest, AnOlderLibraryWithOurIndexTablesIsConvertedNotSetAside) {
  // The tables text is appended to the script that makes the old drawing table, so the cases
  // differ only in the index tables they add.
  struct Case {
    const char* name;
    const char* tables;
  };
  const Case cases[] = {
      {"the search index", "CREATE TABLE search_index_entries (document_id TEXT PRIMARY KEY, text TEXT);"},
      {"the compendium's link index",
       "CREATE TABLE compendium_links (entry_id TEXT NOT NULL, document_id TEXT NOT NULL, "
       "PRIMARY KEY (entry_id, document_id)) WITHOUT ROWID;"
       "CREATE TABLE compendium_links_stale (document_id TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID;"
       "INSERT INTO compendium_links VALUES ('e1', 'd1');"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A file of its own for each case, 0.db and 1.db, so the second never opens what the first
    // converted.
    startOver(path(QString::number(index++) + QStringLiteral(".db")));
    runSqliteScript(dbPath(), QStringLiteral("CREATE TABLE canvas_drawings (id TEXT PRIMARY KEY, board_id TEXT, "
                                             "tool_type TEXT, color TEXT, x REAL, y REAL, created_at TEXT);"
                                             "INSERT INTO canvas_drawings VALUES ('d1', 'b1', 'line', 'FF00FF00', 1.5, "
                                             "2.5, '2024-03-01T08:30:00.000Z');") +
                                  QString::fromLatin1(c.tables));
    auto opened = open();
    ASSERT_TRUE(opened && opened->ok()) << (opened ? opened->error().describe() : "timeout");
    // Being set aside would also end in an open library, but without the drawing; hence the checks
    // on the status and on the row itself.
    EXPECT_FALSE(service().databaseSetAside());
    EXPECT_EQ(service().localDatabaseOpenResult()->status, LocalDatabaseOpenStatus::encryptedOpenedAfterMigration);
    auto row = service().database().value()->connection().selectOne("SELECT x FROM canvas_drawings WHERE id = 'd1'");
    ASSERT_TRUE(row && row.value()) << "the drawing is in the library the writer works on";
    EXPECT_DOUBLE_EQ((*row.value())["x"].asDouble(), 1.5);
  }
}

}  // namespace
}  // namespace tellwick::sync::testing
