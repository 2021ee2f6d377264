#include <gmock/gmock.h>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "core/database/migrations/row_default_repair.h"
#include "core/database/tables/all_tables.h"
#include "core/sync/sync_schema.h"
#include "core/sync/upload_queue.h"
#include "platform/sql/database.h"
#include "sync_test_support.h"

namespace tellwick::sync {
namespace {

std::int64_t queued(sql::Database& db) {
  auto n = uploadQueueLength(db);
  EXPECT_TRUE(n);
  return n ? n.value() : -1;
}

class AppDatabaseOverSyncTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    handle_ = plaintextDatabaseFactory(powerSyncSchema(), path("db"));
    ASSERT_TRUE(handle_->initialize());
    db_ = database::AppDatabase::powersync(handle_->connection(), handle_.get());
  }
  void TearDown() override {
    db_.reset();
    handle_.reset();
  }
  sql::Database& connection() { return handle_->connection(); }

  std::unique_ptr<SyncDatabase> handle_;
  std::unique_ptr<database::AppDatabase> db_;
};

TEST_F(AppDatabaseOverSyncTest, ARawInsertMakesARunningWatchEmitAgain) {
  ASSERT_TRUE(db_->ensureOpen());
  std::vector<std::size_t> emissions;
  Subscription watching =
      db_->documentsTable().watchRows({}).listen([&](const sql::Rows& rows) { emissions.push_back(rows.size()); });
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return emissions.size() == 1; }));
  // As a sync download writes it: plain SQL on the same connection.
  ASSERT_TRUE(connection().execute("INSERT INTO documents (id, project_id, title) VALUES ('d1', 'p1', 'From sync')"));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return emissions.size() == 2; }));
  EXPECT_EQ(emissions.back(), 1u);
}

TEST_F(AppDatabaseOverSyncTest, RepairsQueueNothingWhileOrdinaryWritesQueueOneEntry) {
  ASSERT_TRUE(connection().execute("INSERT INTO documents (id, project_id) VALUES ('broken', 'p1')"));
  ASSERT_TRUE(connection().execute("INSERT INTO documents (id, project_id) VALUES ('orphan', '')"));
  ASSERT_TRUE(connection().execute("INSERT INTO projects (id) VALUES ('p1')"));
  ASSERT_TRUE(connection().execute(
      "INSERT INTO scratchpad_entries (id, project_id, updated_at) VALUES ('s1', 'p1', '2024-01-01'), "
      "('s2', 'p1', '2024-02-01')"));
  ASSERT_TRUE(connection().execute("DELETE FROM ps_crud"));

  ASSERT_TRUE(db_->ensureOpen());  // the before-open repairs run here
  auto title = connection().selectOne("SELECT title FROM documents WHERE id = 'broken'");
  ASSERT_TRUE(title && title.value());
  EXPECT_EQ((*title.value())["title"].asText(), "Untitled");
  EXPECT_EQ(queued(connection()), 0);

  ASSERT_TRUE(database::repairDocumentsTableDefaults(*db_));
  EXPECT_EQ(queued(connection()), 0);

  ASSERT_TRUE(connection().execute("UPDATE documents SET title = 'Mine' WHERE id = 'broken'"));
  EXPECT_EQ(queued(connection()), 1);
}

TEST_F(AppDatabaseOverSyncTest, TheFirstStatementOpensAtTheSchemaVersionWithEveryTable) {
  EXPECT_EQ(connection().userVersion().value(), 0);
  auto rows = db_->projectsTable().selectRows({});  // the first statement of the typed layer
  ASSERT_TRUE(rows);
  EXPECT_EQ(connection().userVersion().value(), 41);
  std::set<std::string> tables;
  auto listed = connection().select("SELECT name FROM sqlite_master WHERE type = 'table'");
  ASSERT_TRUE(listed);
  for (const auto& row : listed.value()) tables.insert(row["name"].asText());
  for (const database::TableInfo* info : database::allTableInfos()) {
    EXPECT_TRUE(tables.contains(std::string(info->sqlName))) << info->sqlName;
  }
  EXPECT_TRUE(tables.contains("ai_usage_log"));
}

// Text the writer deleted is zeroed in the file, also after a project's
// purge has run on the same connection.
TEST_F(AppDatabaseOverSyncTest, AChapterEmptiedFromTheTrashAfterAPurgeLeavesNoTextInTheFile) {
  ASSERT_TRUE(db_->ensureOpen());
  for (const char* project : {"gone", "kept"}) {
    database::ProjectsTableCompanion p;
    p.id = std::string(project);
    p.title = std::string(project);
    ASSERT_TRUE(database::ProjectOperations(*db_).insertProject(p).ok());
  }
  database::DocumentOperations documents(*db_);
  ASSERT_TRUE(documents.insertDocument(database::DocumentsTableCompanion::insert("g1", "gone", "Old")).ok());
  std::string text;
  for (int i = 0; i < 400; ++i) text += "Qzxv the emptied chapter line. ";  // overflow pages
  auto chapter = database::DocumentsTableCompanion::insert("k1", "kept", "Chapter");
  chapter.content = text;
  ASSERT_TRUE(documents.insertDocument(chapter).ok());

  ASSERT_TRUE(database::ProjectOperations(*db_).deleteProject("gone").ok());
  ASSERT_TRUE(documents.softDeleteDocument("k1").ok());
  ASSERT_TRUE(documents.permanentlyDeleteDocument("k1").ok());
  db_.reset();
  handle_->close();
  handle_.reset();
  const QByteArray bytes = testing::readAll(path("db")) + testing::readAll(path("db") + "-wal");
  ASSERT_FALSE(bytes.isEmpty());
  EXPECT_FALSE(bytes.contains("Qzxv the emptied")) << "free pages keep the deleted chapter";
}

}  // namespace
}  // namespace tellwick::sync
