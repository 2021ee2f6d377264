/*
 * Checks the library file as the sync layer opens it: the installed tables and triggers, the
 * upload queue those triggers fill, the key of an encrypted file, and the extra connections a
 * handle gives out. A case makes a handle on a file in its temporary directory, initializes it,
 * writes through its connection and then reads the queue, the schema or the raw bytes. The
 * connection belongs to the handle, so it is used only while the handle lives. Cases that reopen a
 * file release or close the earlier handle first.
 */
#include <gmock/gmock.h>

#include <QFile>
#include <QFileInfo>
#include <map>
#include <set>
#include <thread>

#include <sqlcipher/sqlite3.h>

#include "core/database/app_database_tables.h"
#include "core/database/synced_table_triggers.h"
#include "core/database/tables/table_info.h"
#include "core/sync/sync_schema.h"
#include "core/sync/upload_queue.h"
#include "platform/sql/database.h"
#include "sync_test_support.h"

namespace tellwick::sync {
namespace {

using ::testing::ElementsAre;
using ::testing::IsSupersetOf;

// A set, so the order of the rows and repeated names play no part. A failed select gives an empty
// set without a word, which is why the callers compare with names they expect to find.
std::set<std::string> namesOf(sql::Database& db, const std::string& statement) {
  std::set<std::string> names;
  auto rows = db.select(statement);
  if (rows) {
    for (const auto& row : rows.value()) names.insert(row.at(0).asText());
  }
  return names;
}

// Turns each waiting entry into a line such as "documents d1 PUT", in queue order, so a whole
// queue can be compared at once. A missing row id shows as NULL.
std::vector<std::string> queue(sql::Database& db) {
  std::vector<std::string> out;
  auto entries = readUploadQueue(db);
  EXPECT_TRUE(entries);
  if (!entries) return out;
  // Indexed by the value of the operation, so the names must stand in the order of that enum.
  const char* ops[] = {"PUT", "PATCH", "DELETE"};
  for (const auto& e : entries.value())
    out.push_back(e.table + " " + e.rowId.value_or("NULL") + " " + ops[static_cast<int>(e.operation)]);
  return out;
}

class SyncDatabaseTest : public tellwick::testing::TempDirTest {
 protected:
  // Every call opens the same file, so a second one in a test is a restart of the library. EXPECT
  // is used here because ASSERT returns without a value and would not compile in this function.
  std::unique_ptr<SyncDatabase> openPlain(const SyncSchema& schema = powerSyncSchema()) {
    auto handle = plaintextDatabaseFactory(schema, path("db"));
    auto initialized = handle->initialize();
    EXPECT_TRUE(initialized) << (initialized ? "" : initialized.error().describe());
    return handle;
  }
};

TEST_F(SyncDatabaseTest, InstallsRegisteredPlainTablesWithoutDefaults) {
  auto handle = openPlain();
  sql::Database& db = handle->connection();
  // The expected names come from the schema itself, so a new synced table is covered without a
  // change here.
  std::set<std::string> expected;
  for (const SyncTable& table : powerSyncSchema().tables) expected.insert(table.name);
  EXPECT_EQ(namesOf(db, "SELECT name FROM ps_synced_tables"), expected);

  auto info = db.select("PRAGMA table_info('documents')");
  ASSERT_TRUE(info);
  ASSERT_FALSE(info.value().empty());
  const auto& id = info.value().front();
  EXPECT_EQ(id["name"].asText(), "id");
  EXPECT_EQ(id["type"].asText(), "TEXT");
  EXPECT_EQ(id["pk"].asInt(), 1);
  // Without defaults, a column left out of an insert holds NULL and not a made-up value.
  for (const auto& row : info.value()) EXPECT_TRUE(row["dflt_value"].isNull()) << row["name"].asText();
  // SQLite adds indexes of its own for the text primary keys, so only the presence of the named
  // one is asked for.
  EXPECT_THAT(namesOf(db, "SELECT name FROM sqlite_master WHERE type = 'index'"),
              IsSupersetOf({std::string("document_tags_unique")}));

  // The journal and the other connection settings are in force.
  auto mode = db.selectOne("PRAGMA journal_mode");
  ASSERT_TRUE(mode && mode.value());
  EXPECT_EQ((*mode.value()).at(0).asText(), "wal");
}

TEST_F(SyncDatabaseTest, ReopeningAddsMissingColumnsAndKeepsRows) {
  {
    auto handle = openPlain();
    ASSERT_TRUE(handle->connection().execute("INSERT INTO projects (id, title) VALUES ('p1', 'One')"));
  }
  SyncSchema wider = powerSyncSchema();
  for (SyncTable& table : wider.tables) {
    if (table.name == "projects") table.columns.push_back({"subtitle", SyncColumnType::text});
  }
  // The file now lacks a column the schema asks for; the install adds it, and the row written
  // before reads NULL there.
  auto handle = openPlain(wider);
  auto row = handle->connection().selectOne("SELECT title, subtitle FROM projects WHERE id = 'p1'");
  ASSERT_TRUE(row && row.value());
  EXPECT_EQ((*row.value())["title"].asText(), "One");
  EXPECT_TRUE((*row.value())["subtitle"].isNull());
}

// Every start installs the schema again; a library whose triggers are as
// wanted gets no DROP or CREATE TRIGGER, so its schema pages stay where they are.
TEST_F(SyncDatabaseTest, AStartRewritesOnlyTheTriggersThatDiffer) {
  // The triggers of a fresh install are the measure: after each case the stored ones have to equal
  // them again.
  database::StoredTriggers wanted;
  {
    auto handle = openPlain();
    auto stored = database::storedTriggers(handle->connection());
    ASSERT_TRUE(stored);
    wanted = stored.value();
  }
  ASSERT_GT(wanted.size(), 100u);
  const std::string changed = "ps_crud_v3_update_projects";
  ASSERT_TRUE(wanted.contains(changed));

  struct Case {
    const char* name;
    const char* before;  // run on the closed library first
    std::vector<std::string> expected;
  };
  // The cases share one file, and each begins with the triggers the one before has restored.
  const Case cases[] = {
      {"unchanged", "", {}},
      {"one trigger of an older text",
       "DROP TRIGGER ps_crud_v3_update_projects;"
       "CREATE TRIGGER ps_crud_v3_update_projects AFTER UPDATE ON projects BEGIN SELECT 1; END;",
       {"DROP TRIGGER IF EXISTS \"ps_crud_v3_update_projects\"", "CREATE TRIGGER IF NOT EXISTS \"ps_crud_v3_update_projects\""}},
      {"a trigger of an earlier version left over",
       "CREATE TRIGGER ps_crud_v2_insert_tags AFTER INSERT ON tags BEGIN SELECT 1; END;",
       {"DROP TRIGGER IF EXISTS \"ps_crud_v2_insert_tags\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto db = sql::Database::open(path("db"), std::nullopt);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db.value()->executeScript(c.before));
    std::vector<std::string> statements;
    // SQLite calls the callback for each statement it starts. It is a C function pointer, so the
    // lambda captures nothing and the vector travels as the context. Statements run inside a
    // trigger are reported as text that begins with --, which the filter drops.
    sqlite3_trace_v2(
        db.value()->handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void*, void* text) {
          const std::string statement(static_cast<const char*>(text));
          if (statement.find("TRIGGER") != std::string::npos && !statement.starts_with("--")) {
            static_cast<std::vector<std::string>*>(context)->push_back(statement);
          }
          return 0;
        },
        &statements);
    ASSERT_TRUE(installSyncSchema(*db.value(), powerSyncSchema()));
    // Tracing ends before `statements` goes out of scope, since the connection holds a pointer to
    // it, and before the next query could be recorded.
    sqlite3_trace_v2(db.value()->handle(), 0, nullptr, nullptr);
    ASSERT_EQ(statements.size(), c.expected.size()) << ::testing::PrintToString(statements);
    for (std::size_t i = 0; i < statements.size(); ++i) EXPECT_TRUE(statements[i].starts_with(c.expected[i])) << statements[i];
    auto stored = database::storedTriggers(*db.value());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored.value(), wanted);
  }
  // The mended trigger queues again.
  auto handle = openPlain();
  ASSERT_TRUE(handle->connection().execute("INSERT INTO projects (id, title) VALUES ('p1', 'One')"));
  // The insert is taken off the queue as if uploaded. While it still waited, the update would stay
  // part of the PUT and the mended trigger would not show as a PATCH.
  auto batch = nextUploadBatch(handle->connection(), powerSyncSchema(), 10);
  ASSERT_TRUE(batch);
  ASSERT_TRUE(completeUploadBatch(handle->connection(), batch.value()));
  ASSERT_TRUE(handle->connection().execute("UPDATE projects SET title = 'Two' WHERE id = 'p1'"));
  EXPECT_THAT(queue(handle->connection()), ElementsAre("projects p1 PATCH"));
}

TEST_F(SyncDatabaseTest, APlainTableOfASyncedNameFailsTheInstallAndChangesNothing) {
  {
    auto db = sql::Database::open(path("db"), std::nullopt);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db.value()->execute("CREATE TABLE series (id TEXT, name TEXT)"));
  }
  auto handle = plaintextDatabaseFactory(powerSyncSchema(), path("db"));
  auto initialized = handle->initialize();
  ASSERT_FALSE(initialized);
  EXPECT_EQ(initialized.error().type, kSchemaConflictErrorType);
  EXPECT_FALSE(handle->isOpen());

  auto db = sql::Database::open(path("db"), std::nullopt);
  ASSERT_TRUE(db);
  // Only series is left, so the sync layer's own tables were either rolled back with the failed
  // attempt or never made.
  EXPECT_EQ(namesOf(*db.value(), "SELECT name FROM sqlite_master WHERE type = 'table'"),
            std::set<std::string>{"series"});
}

TEST_F(SyncDatabaseTest, ChangesQueueForUploadUnlessLocalOnly) {
  auto handle = openPlain();
  sql::Database& db = handle->connection();
  ASSERT_TRUE(db.execute("INSERT INTO documents (id, title) VALUES ('d1', 'A')"));
  ASSERT_TRUE(db.execute("UPDATE documents SET title = 'B' WHERE id = 'd1'"));
  {
    // Two scopes at once count as one; after both have ended, writes queue again, as the delete of
    // d1 below shows.
    database::LocalOnlyWriteScope outer(handle.get());
    database::LocalOnlyWriteScope inner(handle.get());
    ASSERT_TRUE(db.execute("INSERT INTO documents (id, title) VALUES ('d2', 'local')"));
  }
  {
    database::LocalOnlyWriteScope local(handle.get());
    ASSERT_TRUE(db.execute("DELETE FROM documents WHERE id = 'd2'"));
  }
  ASSERT_TRUE(db.execute("DELETE FROM documents WHERE id = 'd1'"));
  // Insert, update and delete of d1 fold into a single DELETE, and d2 leaves no entry at all.
  EXPECT_THAT(queue(db), ElementsAre("documents d1 DELETE"));
  EXPECT_FALSE(handle->localOnlyWritesActive());

  auto batch = nextUploadBatch(db, powerSyncSchema(), 10);
  ASSERT_TRUE(batch);
  ASSERT_TRUE(completeUploadBatch(db, batch.value()));
  EXPECT_THAT(queue(db), ElementsAre());
}

TEST_F(SyncDatabaseTest, TheQueueHoldsOneEntryPerRowThatSaysWhatToSend) {
  struct Case {
    const char* name;
    std::vector<const char*> writes;  // after an uploaded row d0 and an empty queue
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a new row written again stays a put",
       {"INSERT INTO documents (id, title) VALUES ('d1', 'A')", "UPDATE documents SET title = 'B' WHERE id = 'd1'",
        "UPDATE documents SET title = 'C' WHERE id = 'd1'"},
       {"documents d1 PUT"}},
      {"an uploaded row saved many times is one patch",
       {"UPDATE documents SET title = 'B' WHERE id = 'd0'", "UPDATE documents SET title = 'C' WHERE id = 'd0'"},
       {"documents d0 PATCH"}},
      {"deleted and written again is put anew",
       {"DELETE FROM documents WHERE id = 'd0'", "INSERT INTO documents (id, title) VALUES ('d0', 'again')"},
       {"documents d0 PUT"}},
      {"rows keep the order of their first change",
       {"INSERT INTO documents (id, title) VALUES ('d1', 'A')", "UPDATE documents SET title = 'B' WHERE id = 'd0'",
        "UPDATE documents SET title = 'C' WHERE id = 'd1'", "INSERT INTO tags (id, name) VALUES ('d1', 't')"},
       {"documents d1 PUT", "documents d0 PATCH", "tags d1 PUT"}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto handle = plaintextDatabaseFactory(powerSyncSchema(), path("queue-" + QString::number(index++)));
    ASSERT_TRUE(handle->initialize());
    sql::Database& db = handle->connection();
    ASSERT_TRUE(db.execute("INSERT INTO documents (id, title) VALUES ('d0', 'uploaded')"));
    // With its insert taken off the queue, d0 counts as uploaded, so its next update is a PATCH.
    ASSERT_TRUE(db.execute("DELETE FROM ps_crud"));
    for (const char* write : c.writes) ASSERT_TRUE(db.execute(write)) << write;
    // Entries are per table and row: in the last case documents d1 and tags d1 stand apart, and
    // the later update of documents d1 keeps its first place, ahead of d0.
    EXPECT_EQ(queue(db), c.expected);
  }
}

TEST_F(SyncDatabaseTest, AnEncryptedFileNeedsItsKey) {
  const std::string key = "a-key-with-a-quote'-in-it-000000000000000000=";
  {
    auto handle = sqlCipherDatabaseFactory(powerSyncSchema(), path("db"), key);
    ASSERT_TRUE(handle->initialize());
    ASSERT_TRUE(handle->connection().execute("INSERT INTO tags (id, name) VALUES ('t1', 'x')"));
  }
  struct Case {
    const char* name;
    std::optional<std::string> key;
    bool opens;
  };
  const Case cases[] = {
      {"the key", key, true}, {"another key", std::string("other"), false}, {"no key", std::nullopt, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto handle = c.key ? sqlCipherDatabaseFactory(powerSyncSchema(), path("db"), *c.key)
                        : plaintextDatabaseFactory(powerSyncSchema(), path("db"));
    auto initialized = handle->initialize();
    EXPECT_EQ(initialized.ok(), c.opens);
    if (!initialized) {
      EXPECT_EQ(initialized.error().type, "SqlError");
      EXPECT_EQ(initialized.error().message.find(key), std::string::npos);
    }
  }
}

// A large download's journal is copied into the file by the handle's own
// second connection, keyed like the first, off the calling thread.
TEST_F(SyncDatabaseTest, TheJournalIsCopiedIntoAnEncryptedFileInTheBackground) {
  const std::string key = "a-background-key-00000000000000000000000000=";
  auto handle = sqlCipherDatabaseFactory(powerSyncSchema(), path("db"), key);
  ASSERT_TRUE(handle->initialize());
  sql::Database& db = handle->connection();
  // With the automatic copy off, the rows stay in the journal until checkpointInBackground() moves
  // them, so the growth measured below is its work alone.
  ASSERT_TRUE(db.execute("PRAGMA wal_autocheckpoint = 0"));
  ASSERT_TRUE(db.transaction([&]() -> Result<void, sql::SqlError> {
    for (int i = 0; i < 300; ++i) {
      auto written = db.execute("INSERT INTO documents (id, content) VALUES (?, ?)",
                                {"d" + std::to_string(i), std::string(2000, static_cast<char>('a' + i % 26))});
      if (!written) return written;
    }
    return {};
  }));
  const qint64 before = QFileInfo(path("db")).size();
  EXPECT_EQ(testing::await(handle->checkpointInBackground()), std::optional<bool>(true));
  // 300 rows of 2000 characters are 600000 bytes, so the file must have grown by more than the
  // text itself.
  EXPECT_GT(QFileInfo(path("db")).size(), before + 300 * 2000);

  // A close waits for a running copy; a closed handle copies nothing.
  QFuture<bool> running = handle->checkpointInBackground();
  handle->close();
  // Only that the running copy finishes is asked; whether it still had anything to do is left
  // open.
  EXPECT_TRUE(testing::await(running).has_value());
  EXPECT_EQ(testing::await(handle->checkpointInBackground()), std::optional<bool>(false));

  // Opening with the same key shows that the pages written by the second connection are encrypted
  // alike.
  auto reopened = sqlCipherDatabaseFactory(powerSyncSchema(), path("db"), key);
  ASSERT_TRUE(reopened->initialize());
  auto rows = reopened->connection().selectOne("SELECT COUNT(*) FROM documents");
  ASSERT_TRUE(rows && rows.value());
  EXPECT_EQ((*rows.value()).at(0).asInt(), 300);
}

// The worker connections of an encrypted handle (the library's and the
// editor's writer): opened on their own thread with the handle's key, their
// writes reach the handle's connection and queue for upload except inside
// their own local-only scope; each is handed out once.
TEST_F(SyncDatabaseTest, TheWorkerConnectionsWriteTheSameFileFromTheirThread) {
  using Take = std::unique_ptr<SyncWorkerConnection> (SyncDatabase::*)();
  // Both take functions share a signature, so a pointer to member lets one body serve the two
  // connections.
  const struct {
    const char* name;
    Take take;
  } cases[] = {{"library", &SyncDatabase::takeWorkerConnection}, {"writer", &SyncDatabase::takeWriterConnection}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = "a-worker-key-000000000000000000000000000000=";
    const QString file = path(QStringLiteral("%1.db").arg(QString::fromLatin1(c.name)));
    auto handle = sqlCipherDatabaseFactory(powerSyncSchema(), file, key);
    ASSERT_TRUE(handle->initialize());
    auto worker = ((*handle).*c.take)();
    ASSERT_TRUE(worker);
    EXPECT_FALSE(((*handle).*c.take)());
    // Fatal assertions would only leave the lambda, so the thread reports through this string. Its
    // first value fails the test should the thread end without setting it.
    std::string failure = "not run";
    std::thread([&] {
      auto opened = worker->open();
      if (!opened) {
        failure = opened.error().describe();
        return;
      }
      sql::Database& db = worker->connection();
      auto written = db.execute("INSERT INTO documents (id, title) VALUES ('shared', 'A')");
      {
        database::LocalOnlyWriteScope quiet(worker.get());
        if (written) written = db.execute("INSERT INTO documents (id, title) VALUES ('mended', 'B')");
      }
      failure = written ? "" : written.error().describe();
      worker.reset();  // closed on the thread that used it
    }).join();
    ASSERT_EQ(failure, "");
    sql::Database& db = handle->connection();
    auto rows = db.selectOne("SELECT COUNT(*) FROM documents");
    ASSERT_TRUE(rows && rows.value());
    // Both rows have reached the file, yet only the one written outside the scope waits for
    // upload.
    EXPECT_EQ((*rows.value()).at(0).asInt(), 2);
    EXPECT_THAT(queue(db), ElementsAre("documents shared PUT"));
  }
}

// Text the editor's writer replaces leaves nothing in the file: its
// connection zeroes freed pages as the handle's does.
TEST_F(SyncDatabaseTest, TextReplacedThroughTheWriterLeavesNothingInTheFile) {
  // At over 6000 characters the text is longer than a default SQLite page of 4096 bytes, so it
  // spills into overflow pages, which the update then frees.
  const std::string forgotten = "a sentence the writer cut " + std::string(6000, 'q') + " and its end";
  {
    auto handle = openPlain();
    auto writer = handle->takeWriterConnection();
    ASSERT_TRUE(writer);
    ASSERT_TRUE(handle->connection().execute("INSERT INTO documents (id, content) VALUES ('d', ?)", {forgotten}));
    std::string failure = "not run";
    std::thread([&] {
      auto opened = writer->open();
      failure = opened ? "" : opened.error().describe();
      if (opened) {
        auto written =
            writer->connection().execute("UPDATE documents SET content = ? WHERE id = 'd'", {std::string("kept")});
        failure = written ? "" : written.error().describe();
      }
      writer.reset();
    }).join();
    ASSERT_EQ(failure, "");
    handle->close();
  }
  QByteArray bytes;
  // The text could linger in the journal as well as in the library file; a journal that no longer
  // exists fails to open and is passed over.
  for (const char* suffix : {"", "-wal"}) {
    QFile f(path("db") + QString::fromLatin1(suffix));
    if (f.open(QIODevice::ReadOnly)) bytes += f.readAll();
  }
  // Finding the new text shows that the right bytes were read; without it the two absences below
  // would prove nothing.
  ASSERT_TRUE(bytes.contains("kept"));
  EXPECT_FALSE(bytes.contains("writer cut"));
  // A run of 200 catches a leftover piece of the text even when its beginning has been
  // overwritten.
  EXPECT_FALSE(bytes.contains(QByteArray(200, 'q')));
}

}  // namespace
}  // namespace tellwick::sync
