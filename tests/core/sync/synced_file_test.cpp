// The synced schema as another program sees the encrypted file, and a file
// of the earlier layout opened by this version.

#include <QProcess>
#include <QStandardPaths>
#include <gmock/gmock.h>

#include "core/database/app_database_tables.h"
#include "core/database/tables/table_info.h"
#include "core/sync/sync_database.h"
#include "core/sync/upload_queue.h"
#include "platform/sql/database.h"
#include "support/test_support.h"

namespace tellwick::sync {
namespace {

// A test key, not a real one.
constexpr char kTestKey[] = "test-key-made-for-this-file-only-000000000=";

// Runs the sqlcipher tool with the key and the statements on standard input.
QString sqlcipherOutput(const QString& file, const QByteArray& statements) {
  QProcess process;
  process.start(QStandardPaths::findExecutable(QStringLiteral("sqlcipher")), {file});
  // The key has to come before the other statements, because SQLCipher cannot read a page of the
  // file without it. Sending it on standard input also keeps it off the command line.
  process.write("PRAGMA key = '" + QByteArray(kTestKey) + "';\n" + statements);
  // The end of input is what makes the tool quit. Without it the process would sit waiting for
  // more statements until the timeout.
  process.closeWriteChannel();
  process.waitForFinished(30000);
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The earlier layout: the typed synced tables (without the columns added
// since), the queue without its change lists, and one-entry-per-row triggers.
void writeEarlierLayout(sql::Database& db) {
  ASSERT_TRUE(db.execute("CREATE TABLE ps_synced_tables (name TEXT PRIMARY KEY NOT NULL)"));
  ASSERT_TRUE(db.execute("CREATE TABLE ps_crud (id INTEGER PRIMARY KEY AUTOINCREMENT, table_name TEXT NOT NULL, "
                         "row_id TEXT, op TEXT NOT NULL, created_at TEXT NOT NULL)"));
  ASSERT_TRUE(db.execute("CREATE INDEX ps_crud_row ON ps_crud (table_name, row_id)"));
  for (const database::TableInfo* info : database::allTableInfos()) {
    if (!info->synced) continue;
    const std::string table(info->sqlName);
    std::string create = "CREATE TABLE \"" + table + "\" (\"id\" TEXT PRIMARY KEY";
    for (const database::ColumnInfo& column : info->columns) {
      const std::string name(column.sqlName);
      // The id is already there as the primary key. settings_json is left out of every table and
      // icon_name only out of export_presets, which gives the later opening real columns to add.
      if (name == "id" || name == "settings_json" || (table == "export_presets" && name == "icon_name")) continue;
      create += ", \"" + name + "\"";
    }
    ASSERT_TRUE(db.execute(create + ")")) << table;
    ASSERT_TRUE(db.execute("INSERT INTO ps_synced_tables (name) VALUES (?)", {table}));
    const std::string same = " WHERE table_name = '" + table + "' AND row_id = ";
    // For each event, merged is what an entry already waiting for the row becomes, and op is what
    // a new entry gets. An edit after an unsent insert stays PUT, while an edit after an edit
    // stays PATCH. A delete trigger has no NEW row in SQLite, so it takes the id from OLD.
    const struct {
      const char* event;
      const char* merged;
      const char* op;
      const char* row;
    } triggers[] = {{"INSERT", "'PUT'", "PUT", "NEW"},
                    {"UPDATE", "CASE WHEN op = 'PATCH' THEN 'PATCH' ELSE 'PUT' END", "PATCH", "NEW"},
                    {"DELETE", "'DELETE'", "DELETE", "OLD"}};
    for (const auto& t : triggers) {
      const std::string row = t.row;
      // The update rewrites a waiting entry in place, so it keeps its id and its position in the
      // queue. The insert adds one only when the row has none, which leaves one entry per row.
      ASSERT_TRUE(db.execute("CREATE TRIGGER \"ps_crud_v2_" + QString::fromLatin1(t.event).toLower().toStdString() +
                             "_" + table + "\" AFTER " + t.event + " ON \"" + table + "\" BEGIN UPDATE ps_crud SET op = " +
                             t.merged + same + row + ".id; INSERT INTO ps_crud (table_name, row_id, op, created_at) "
                             "SELECT '" + table + "', " + row + ".id, '" + t.op + "', 'then' WHERE NOT EXISTS "
                             "(SELECT 1 FROM ps_crud" + same + row + ".id); END"))
          << table;
    }
  }
}

class SyncedFileTest : public tellwick::testing::TempDirTest {
 protected:
  // A skip in SetUp also keeps the test body from running, so the tests need no check of their own
  // for the tool.
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty()) {
      GTEST_SKIP() << "needs the sqlcipher tool";
    }
  }
  std::unique_ptr<SyncDatabase> openEncrypted() {
    auto handle = sqlCipherDatabaseFactory(powerSyncSchema(), path("db"), kTestKey);
    auto opened = handle->initialize();
    // An ASSERT cannot be used in a function that returns a value. A failed open is therefore
    // recorded and the handle still returned.
    EXPECT_TRUE(opened) << (opened ? "" : opened.error().describe());
    return handle;
  }
};

TEST_F(SyncedFileTest, TheEncryptedFileShowsTheDeclaredTablesToTheSqlcipherTool) {
  // The handle is dropped at once, so the tool reads the file after this program has finished with
  // it.
  openEncrypted().reset();
  // The declared columns do not include the id, so it is put in front of them by hand.
  QStringList expected{QStringLiteral("id")};
  for (const SyncColumn& column : powerSyncSchema().table("documents")->columns) {
    expected << QString::fromStdString(column.name);
  }
  QStringList names;
  for (const QString& row : sqlcipherOutput(path("db"), "PRAGMA table_info(documents);\n").split('\n', Qt::SkipEmptyParts)) {
    // The tool prints each column as fields split by bars, with its number first and its name
    // second, so field 1 is the name.
    names << row.section('|', 1, 1);
  }
  EXPECT_EQ(names, expected);
  // Names on both sides follow the declaration, so a column dropped from it would go unnoticed in
  // the comparison. The fixed total, the id and 27 declared columns, catches that.
  EXPECT_EQ(expected.size(), 28);
  EXPECT_TRUE(sqlcipherOutput(path("db"), "PRAGMA index_list(document_tags);\n").contains("document_tags_unique"));
}

TEST_F(SyncedFileTest, AFileOfTheEarlierLayoutGainsTheNewTablesAndKeepsItsQueue) {
  {
    auto opened = sql::Database::open(path("db"), std::string(kTestKey));
    ASSERT_TRUE(opened);
    sql::Database& db = *opened.value();
    writeEarlierLayout(db);
    ASSERT_TRUE(db.execute("INSERT INTO documents (id, title) VALUES ('uploaded', 'A')"));
    // Emptying the queue makes the first document look as if it had been sent. The next four
    // writes then leave three entries: a put for the new document, a patch for the sent one, and a
    // delete for the tag, whose insert was merged into it.
    ASSERT_TRUE(db.execute("DELETE FROM ps_crud"));
    ASSERT_TRUE(db.execute("INSERT INTO documents (id, title) VALUES ('new', 'B')"));
    ASSERT_TRUE(db.execute("UPDATE documents SET title = 'edited' WHERE id = 'uploaded'"));
    ASSERT_TRUE(db.execute("INSERT INTO tags (id, name) VALUES ('t1', 'x')"));
    ASSERT_TRUE(db.execute("DELETE FROM tags WHERE id = 't1'"));
  }
  EXPECT_EQ(sqlcipherOutput(path("db"), "SELECT COUNT(*) FROM ps_synced_tables;\n").trimmed(), "39");

  auto handle = openEncrypted();
  ASSERT_TRUE(handle->isOpen());
  sql::Database& db = handle->connection();
  auto entries = readUploadQueue(db);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries.value().size(), 3u);
  EXPECT_EQ(entries.value()[0].rowId, "new");
  EXPECT_EQ(entries.value()[0].operation, UploadOperation::put);
  EXPECT_EQ(entries.value()[1].operation, UploadOperation::patch);
  EXPECT_FALSE(entries.value()[1].columns.has_value());  // every column
  EXPECT_EQ(entries.value()[2].operation, UploadOperation::remove);

  // The waiting patch sends every column; a new one names its own.
  ASSERT_TRUE(db.execute("UPDATE documents SET synopsis = 's' WHERE id = 'uploaded'"));
  EXPECT_FALSE(readUploadQueue(db).value()[1].columns.has_value());
  ASSERT_TRUE(db.execute("INSERT INTO projects (id, title) VALUES ('p1', 'P')"));
  // Removing the entry makes the project count as sent, so the next edit starts a patch of its
  // own. That edit also shows that settings_json was added to the old table.
  ASSERT_TRUE(db.execute("DELETE FROM ps_crud WHERE row_id = 'p1'"));
  ASSERT_TRUE(db.execute("UPDATE projects SET settings_json = '{}' WHERE id = 'p1'"));
  EXPECT_EQ(readUploadQueue(db).value().back().columns, std::vector<std::string>{"settings_json"});
  handle.reset();

  // Opening added eight tables to the 39 of the earlier layout. With three triggers for each of
  // the 47 tables, the new set numbers 141. None of the old set may remain, because it would go on
  // writing to the same queue beside the new one.
  EXPECT_EQ(sqlcipherOutput(path("db"), "SELECT COUNT(*) FROM ps_synced_tables;\n").trimmed(), "47");
  EXPECT_EQ(sqlcipherOutput(path("db"),
                            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'ps_crud_v2_%';\n"
                            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'ps_crud_v3_%';\n")
                .split('\n', Qt::SkipEmptyParts),
            (QStringList{"0", "141"}));
}

}  // namespace
}  // namespace tellwick::sync
