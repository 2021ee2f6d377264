#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QThread>

#include "core/sync/sync_database.h"
#include "core/sync/sync_engine.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"
#include "sync_test_support.h"

namespace tellwick::sync {
namespace {

using testing::await;

DownloadedRow put(std::string table, std::string id, Json data) {
  return DownloadedRow{DownloadedRow::Kind::put, std::move(table), std::move(id), std::move(data)};
}

DownloadedRow removal(std::string table, std::string id) {
  return DownloadedRow{DownloadedRow::Kind::remove, std::move(table), std::move(id), Json::object()};
}

class SyncEngineTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    std::shared_ptr<SyncDatabase> handle = plaintextDatabaseFactory(powerSyncSchema(), path("db"));
    ASSERT_TRUE(handle->initialize());
    database_ = handle;
    engine_ = std::make_unique<LocalSyncEngine>(handle);
  }
  sql::Database& db() { return database_->connection(); }
  void exec(const std::string& statement) { ASSERT_TRUE(db().execute(statement)) << statement; }
  std::string text(const std::string& statement) {
    auto row = db().selectOne(statement);
    return row && row.value() ? (*row.value()).at(0).asText() : std::string("(none)");
  }
  std::int64_t count(const std::string& table) {
    auto row = db().selectOne("SELECT COUNT(*) FROM " + table);
    return row && row.value() ? (*row.value()).at(0).asInt() : -1;
  }
  Result<void, SyncError> apply(std::vector<DownloadedRow> rows) {
    return await(engine_->applyDownloaded(std::move(rows))).value_or(fail(SyncError::state("did not finish")));
  }

  std::shared_ptr<SyncDatabase> database_;
  std::unique_ptr<LocalSyncEngine> engine_;
};

TEST_F(SyncEngineTest, DownloadedRowsAreWrittenWithoutBeingQueued) {
  exec("INSERT INTO documents (id, title) VALUES ('mine', 'Local title')");
  exec("INSERT INTO documents (id, title) VALUES ('gone', 'Old')");
  exec("INSERT INTO tags (id, name) VALUES ('t1', 'kept')");
  exec("DELETE FROM ps_crud WHERE row_id <> 'mine'");
  exec("UPDATE documents SET title = 'Edited here' WHERE id = 'mine'");
  LogCapture log;

  ASSERT_TRUE(apply({
      put("documents", "mine", {{"title", "From the server"}}),
      put("documents", "d2", {{"title", "New"}, {"content", {{"type", "doc"}, {"content", Json::array()}}},
                              {"word_count", 12}, {"no_such_column", "x"}}),
      put("idea_boards", "b1", {{"viewport_x", 1.5}, {"is_bogus", true}, {"title", nullptr}}),
      put("no_such_table", "x1", {{"a", 1}}),
      removal("documents", "gone"),
      removal("tags", "unknown-id"),
  }));
  EXPECT_EQ(text("SELECT title FROM documents WHERE id = 'mine'"), "Edited here");
  EXPECT_EQ(text("SELECT content FROM documents WHERE id = 'd2'"), R"({"type":"doc","content":[]})");
  EXPECT_EQ(text("SELECT typeof(word_count) FROM documents WHERE id = 'd2'"), "integer");
  EXPECT_EQ(text("SELECT typeof(viewport_x) || typeof(title) FROM idea_boards WHERE id = 'b1'"), "realnull");
  EXPECT_EQ(count("documents WHERE id = 'gone'"), 0);
  EXPECT_EQ(count("tags"), 1);
  EXPECT_EQ(text("SELECT group_concat(row_id) FROM ps_crud"), "mine");
  EXPECT_TRUE(log.contains(QStringLiteral("no_such_table")));
  EXPECT_TRUE(engine_->status().hasSynced);
  EXPECT_TRUE(engine_->status().lastSyncedAt.has_value());
  EXPECT_FALSE(engine_->status().downloading);

  // A queued delete outranks a downloaded put too.
  exec("DELETE FROM documents WHERE id = 'mine'");
  ASSERT_TRUE(apply({put("documents", "mine", {{"title", "Back"}})}));
  EXPECT_EQ(count("documents WHERE id = 'mine'"), 0);
}

TEST_F(SyncEngineTest, ALongQueueStillKeepsItsRowsFromADownload) {
  exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
       "INSERT INTO tags (id, name) SELECT 'tag-' || i, 'local' FROM n");
  ASSERT_TRUE(apply({put("tags", "tag-1100", {{"name", "server"}}), put("tags", "new", {{"name", "server"}})}));
  EXPECT_EQ(text("SELECT name FROM tags WHERE id = 'tag-1100'"), "local");
  EXPECT_EQ(text("SELECT name FROM tags WHERE id = 'new'"), "server");
}

TEST_F(SyncEngineTest, ALongDownloadIsAppliedInSlicesWithLastSyncedSetAtTheEnd) {
  engine_->slice.maxRows = 2;
  // Only the row count may end a slice here: on a loaded machine the time
  // budget can run out after one row.
  engine_->slice.budget = std::chrono::hours(1);
  std::vector<std::string> seen;
  std::vector<std::size_t> progress;
  engine_->onSliceApplied = [&](std::size_t applied, std::size_t total) {
    progress.push_back(applied);
    EXPECT_EQ(total, 5u);
    seen.push_back(std::to_string(count("documents")) + (engine_->status().lastSyncedAt ? " synced" : " pending") +
                   (engine_->status().downloading ? " downloading" : ""));
    EXPECT_EQ(text("PRAGMA wal_autocheckpoint"), "0");  // the journal is copied once, at the end
  };
  const std::string autoCheckpoint = text("PRAGMA wal_autocheckpoint");
  std::vector<std::size_t> statuses;
  Subscription listening = engine_->statusStream().listen([&](const PowerSyncStatus& status) {
    statuses.push_back(status.lastSyncedAt ? 1 : 0);
  });
  std::vector<DownloadedRow> rows;
  for (int i = 0; i < 5; ++i) rows.push_back(put("documents", "d" + std::to_string(i), {{"title", "T"}}));
  QFuture<Result<void, SyncError>> done = engine_->applyDownloaded(rows);
  EXPECT_EQ(count("documents"), 0);  // nothing before the event loop runs
  ASSERT_TRUE(await(done).value_or(fail(SyncError{})));
  EXPECT_THAT(progress, ::testing::ElementsAre(2u, 4u, 5u));
  EXPECT_THAT(seen, ::testing::ElementsAre("2 pending downloading", "4 pending downloading", "5 pending downloading"));
  EXPECT_THAT(statuses, ::testing::ElementsAre(0u, 1u));
  EXPECT_EQ(count("ps_crud"), 0);
  // The journal is copied on the database's worker; the automatic checkpoint comes back once it is.
  for (int i = 0; i < 2000 && text("PRAGMA wal_autocheckpoint") != autoCheckpoint; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  EXPECT_EQ(text("PRAGMA wal_autocheckpoint"), autoCheckpoint);
}

TEST_F(SyncEngineTest, ClearingEmptiesTheSyncedDataInOneTransaction) {
  exec("CREATE TABLE layout_pages (id TEXT PRIMARY KEY, name TEXT)");
  exec("INSERT INTO layout_pages VALUES ('l1', 'page')");
  exec("INSERT INTO documents (id, title) VALUES ('d1', 'A')");
  exec("INSERT INTO user_profiles (id, display_name) VALUES ('u1', 'Me')");
  ASSERT_TRUE(engine_->queueFullUpload(std::string("user-1")));
  ASSERT_TRUE(apply({put("tags", "t1", {{"name", "x"}})}));
  ASSERT_TRUE(engine_->status().hasSynced);

  // A failure on the last table rolls back the tables emptied before it.
  exec("CREATE TRIGGER refuse BEFORE DELETE ON user_profiles BEGIN SELECT RAISE(ABORT, 'injected'); END");
  EXPECT_FALSE(engine_->clearSyncedData());
  EXPECT_EQ(count("documents"), 1);
  EXPECT_EQ(count("tags"), 1);
  EXPECT_EQ(count("ps_crud"), 2);
  EXPECT_TRUE(fullUploadQueuedFor(db(), "user-1").value());
  EXPECT_TRUE(engine_->status().hasSynced);

  exec("DROP TRIGGER refuse");
  ASSERT_TRUE(await(engine_->disconnectAndClear()).value_or(fail(SyncError{})));
  for (const SyncTable& table : powerSyncSchema().tables) EXPECT_EQ(count(table.name), 0) << table.name;
  EXPECT_EQ(count("ps_crud"), 0);
  EXPECT_EQ(count("ps_sync_state"), 0);
  EXPECT_EQ(count("layout_pages"), 1);
  EXPECT_EQ(engine_->status(), PowerSyncStatus{});
}

TEST_F(SyncEngineTest, TheQueueSignalsItsChangesAndConnectingNeedsTheNetworkHalf) {
  int changes = 0;
  Subscription listening = engine_->onUploadQueueChanged([&] { ++changes; });
  exec("INSERT INTO documents (id, title) VALUES ('d1', 'A')");
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return changes == 1; }));
  exec("CREATE TABLE layout_pages (id TEXT PRIMARY KEY)");
  exec("INSERT INTO layout_pages VALUES ('l1')");
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(engine_->uploadQueueLength().value(), 1);

  const auto connected = await(engine_->connect(nullptr));
  ASSERT_TRUE(connected);
  EXPECT_FALSE(connected->ok());
  EXPECT_FALSE(engine_->status().connected);
}

class SyncServiceEngineTest : public testing::SyncServiceTest {};

TEST_F(SyncServiceEngineTest, TheServiceReadsTheEnginesStatusOnceTheDatabaseIsOpen) {
  EXPECT_EQ(service().powerSyncStatus(), std::nullopt);
  EXPECT_EQ(service().engine(), nullptr);
  ASSERT_TRUE(open().value_or(fail(SyncError{})));
  ASSERT_NE(service().engine(), nullptr);
  EXPECT_EQ(service().powerSyncStatus(), PowerSyncStatus{});
  EXPECT_TRUE(service().powerSyncStatusStream().has_value());
  ASSERT_TRUE(await(service().engine()->applyDownloaded({put("tags", "t1", {{"name", "x"}})})));
  EXPECT_TRUE(service().powerSyncStatus()->hasSynced);
}

}  // namespace
}  // namespace tellwick::sync
