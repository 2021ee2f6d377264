/*
 * Drives LocalSyncEngine over a plaintext library file and checks what the library holds once
 * downloads, local edits and uploads have met. Local edits are plain SQL and leave entries in
 * ps_crud; downloaded rows go through applyDownloaded(), which works from the event loop and must
 * leave no entries there. A row with a waiting entry keeps its local state against a download, so
 * many cases empty ps_crud to make rows count as uploaded. Further cases cover the snapshots kept
 * of replaced document versions, the status, clearing, and the names shown for skipped changes.
 */
#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QThread>

#include <map>

#include "core/sync/download_apply.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_engine.h"
#include "core/sync/upload_queue.h"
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

// Each test gets an engine of its own on a new file. The handle is shared by fixture and engine;
// engine_ is declared after database_ and is therefore destroyed first.
class SyncEngineTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    std::shared_ptr<SyncDatabase> handle = plaintextDatabaseFactory(powerSyncSchema(), path("db"));
    ASSERT_TRUE(handle->initialize());
    database_ = handle;
    engine_ = std::make_unique<LocalSyncEngine>(handle);
  }
  sql::Database& db() { return database_->connection(); }
  // A failed statement leaves only this function: the failure is recorded and the test goes on.
  void exec(const std::string& statement) { ASSERT_TRUE(db().execute(statement)) << statement; }
  // Gives the first column of the first row, and "(none)" both for a failed query and for no row,
  // so neither passes for a stored text.
  std::string text(const std::string& statement) {
    auto row = db().selectOne(statement);
    return row && row.value() ? (*row.value()).at(0).asText() : std::string("(none)");
  }
  // The argument goes straight after FROM, so callers may add a WHERE clause to the table name. A
  // failed query gives -1, which no expected count equals.
  std::int64_t count(const std::string& table) {
    auto row = db().selectOne("SELECT COUNT(*) FROM " + table);
    return row && row.value() ? (*row.value()).at(0).asInt() : -1;
  }
  // Waits for the download and turns a timeout into an error, so ASSERT_TRUE(apply(...)) covers
  // both an unfinished and a failed one.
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
  // Only `mine` stays waiting; `gone` and `t1` now count as uploaded and are open to what the
  // server says.
  exec("DELETE FROM ps_crud WHERE row_id <> 'mine'");
  exec("UPDATE documents SET title = 'Edited here' WHERE id = 'mine'");
  LogCapture log;

  // One download mixes a row with a waiting edit, new rows, an unknown column and table, a
  // removal, and a removal of a row that is not here. The odd ones are passed over and do not fail
  // the rest.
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
  // Nested JSON is stored as compact text with its keys in the order received.
  EXPECT_EQ(text("SELECT content FROM documents WHERE id = 'd2'"), R"({"type":"doc","content":[]})");
  EXPECT_EQ(text("SELECT typeof(word_count) FROM documents WHERE id = 'd2'"), "integer");
  // The bogus column is dropped and the rest of the row kept: viewport_x stays a real and the null
  // title a NULL, which typeof reads as "real" and "null".
  EXPECT_EQ(text("SELECT typeof(viewport_x) || typeof(title) FROM idea_boards WHERE id = 'b1'"), "realnull");
  EXPECT_EQ(count("documents WHERE id = 'gone'"), 0);
  EXPECT_EQ(count("tags"), 1);
  // Only the local edit waits. An entry for a downloaded row would send it straight back to the
  // server.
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

// A value its column cannot hold never enters the library: the row is
// refused (logged, listed as received and refused) while the rest lands, and
// what has a lossless form is stored in it.
TEST_F(SyncEngineTest, DownloadedValuesAreCheckedAgainstTheirColumns) {
  struct Case {
    const char* name;
    const char* table;
    Json data;
    const char* refusedColumn;  // empty: stored
    const char* column = "";    // the stored value read back ...
    const char* expected = "";  // ... as "typeof|value"
  };
  const Json base = {{"project_id", "p1"}, {"title", "T"}};
  // Adds to or overrides the two base columns: {"project_id", nullptr} replaces p1, which makes
  // the case of a row without a project.
  const auto with = [&](Json extra) {
    Json data = base;
    for (auto& [key, value] : extra.items()) data[key] = value;
    return data;
  };
  // Three outcomes: a value that a required column cannot hold refuses the row; one that fails
  // where the column may be absent becomes NULL; and one with a lossless form is converted. So
  // 10:30:00.5 at +02:00 loses two hours and is stored as 08:30:00.500Z, and the text " 12" as the
  // integer 12.
  const std::vector<Case> cases = {
      {"a date that is no date", "documents", with({{"updated_at", "yesterday-ish"}}), "updated_at"},
      {"an empty date", "documents", with({{"created_at", ""}}), "created_at"},
      {"no number where one is needed", "goals", {{"project_id", "p1"}, {"target_words", nullptr}}, "target_words"},
      {"a number that is a word", "documents", with({{"word_count", "many"}}), "word_count"},
      {"a yes or no that is neither", "documents", with({{"is_folder", "maybe"}}), "is_folder"},
      {"no project", "documents", with({{"project_id", nullptr}}), "project_id"},
      {"a date with another offset", "documents", with({{"updated_at", "2024-03-01T10:30:00.5+02:00"}}), "",
       "updated_at", "text|2024-03-01T08:30:00.500Z"},
      {"a number written as a text", "documents", with({{"word_count", " 12"}}), "", "word_count", "integer|12"},
      {"a whole number written as a real", "documents", with({{"word_count", 7.0}}), "", "word_count", "integer|7"},
      {"a yes written as a text", "documents", with({{"is_folder", "true"}}), "", "is_folder", "integer|1"},
      {"JSON that is no JSON, where it may be absent", "documents", with({{"metadata_json", "{not json"}}), "",
       "metadata_json", "null|"},
      {"a real that is a word, where it may be absent", "idea_boards", {{"project_id", "p1"}, {"viewport_x", "far"}},
       "", "viewport_x", "null|"},
      {"a sound row", "documents", with({{"created_at", "2024-03-01T08:30:00Z"}}), "", "created_at",
       "text|2024-03-01T08:30:00Z"},
  };
  std::vector<DownloadedRow> rows;
  for (std::size_t i = 0; i < cases.size(); ++i) rows.push_back(put(cases[i].table, "r" + std::to_string(i), cases[i].data));
  rows.push_back(put("documents", "", base));  // no key at all
  LogCapture log;
  ASSERT_TRUE(apply(rows));

  auto skipped = readSkippedChanges(db());
  ASSERT_TRUE(skipped);
  std::map<std::string, SkippedChange> refused;
  for (const SkippedChange& change : skipped.value()) refused[change.rowId] = change;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string id = "r" + std::to_string(i);
    const std::string table = c.table;
    if (*c.refusedColumn) {
      EXPECT_EQ(count(table + " WHERE id = '" + id + "'"), 0);
      ASSERT_TRUE(refused.contains(id));
      EXPECT_EQ(refused[id].operation, kReceivedOperation);
      EXPECT_NE(refused[id].reason.find(c.refusedColumn), std::string::npos) << refused[id].reason;
      EXPECT_TRUE(log.contains(QString::fromStdString("Refused downloaded " + table + " row " + id + ": column " +
                                                      c.refusedColumn)));
    } else {
      EXPECT_FALSE(refused.contains(id));
      // typeof beside the value tells an integer 12 from a text "12"; COALESCE keeps a NULL from
      // blanking the whole result, so it reads "null|".
      EXPECT_EQ(text("SELECT typeof(" + std::string(c.column) + ") || '|' || COALESCE(" + c.column + ", '') FROM " +
                     table + " WHERE id = '" + id + "'"),
                c.expected);
    }
  }
  EXPECT_TRUE(refused.contains(""));
  EXPECT_FALSE(log.contains(QStringLiteral("yesterday-ish")));
  EXPECT_EQ(count("ps_crud"), 0);

  // Sending a refused row again: one this device never had stays off the queue
  // (no delete of the backend's row); one it has goes up as it has it.
  exec("INSERT INTO documents (id, project_id, title) VALUES ('r1', 'p1', 'Mine')");
  // Emptied again, so what the queue holds afterwards comes from the two retries.
  exec("DELETE FROM ps_crud");
  // r0 was refused and is not in the library, while r1 has just been inserted by hand, so one
  // retry has nothing to send and the other a full row.
  ASSERT_TRUE(retrySkippedChange(db(), "documents", "r0"));
  ASSERT_TRUE(retrySkippedChange(db(), "documents", "r1"));
  EXPECT_EQ(text("SELECT group_concat(row_id || ' ' || op) FROM ps_crud"), "r1 PUT");
  EXPECT_EQ(count("ps_skipped_changes WHERE row_id IN ('r0', 'r1')"), 0);
}

// Two devices edited one document while this one was off-line: its own
// edit wins (it goes up next), and the other device's text is kept, once.
TEST_F(SyncEngineTest, AnOfflineEditKeepsTheOtherDevicesVersionAsASnapshotBeforeItReplacesIt) {
  exec("INSERT INTO documents (id, project_id, title, content) VALUES ('doc', 'p1', 'One', 'base')");
  exec("DELETE FROM ps_crud");
  exec("UPDATE documents SET content = 'my off-line sentence' WHERE id = 'doc'");
  std::vector<ReplacedVersion> told;
  Subscription heard = replacedVersions().listen([&](const ReplacedVersion& v) { told.push_back(v); });

  // The same download comes twice; the second finds the version already kept, so there is still
  // one snapshot and one announcement.
  for (int again = 0; again < 2; ++again) {
    ASSERT_TRUE(apply({put("documents", "doc", {{"title", "One"}, {"content", "their sentence"}}),
                       put("documents", "same", {{"content", "x"}})}));
  }
  EXPECT_EQ(text("SELECT content FROM documents WHERE id = 'doc'"), "my off-line sentence");
  EXPECT_EQ(count("document_snapshots"), 1);
  // The download names no project; the snapshot's p1 is that of the local row.
  EXPECT_EQ(text("SELECT name || '|' || content || '|' || project_id || '|' || is_auto FROM document_snapshots "
                 "WHERE document_id = 'doc'"),
            "Before sync replaced|their sentence|p1|0");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].documentId, "doc");
  EXPECT_EQ(told[0].snapshotId, text("SELECT id FROM document_snapshots"));
  // The snapshot stays on this device; the queue holds only the edit.
  EXPECT_EQ(text("SELECT group_concat(row_id) FROM ps_crud"), "doc");

  // Nothing waiting: the download simply takes the row, no snapshot.
  exec("DELETE FROM ps_crud");
  ASSERT_TRUE(apply({put("documents", "doc", {{"content", "their second sentence"}})}));
  EXPECT_EQ(text("SELECT content FROM documents WHERE id = 'doc'"), "their second sentence");
  EXPECT_EQ(count("document_snapshots"), 1);
}

// Before an upload replaces a document's content on the backend: the
// backend's version is kept when it changed there since this device read it,
// or when this device never read it and has had no checkpoint yet.
TEST_F(SyncEngineTest, AnUploadKeepsTheBackendsVersionOnlyWhenItChangedSinceThisDeviceReadIt) {
  struct Case {
    const char* name;
    const char* read;  // what this device last read of it; null: nothing
    bool checkpoint;   // the device has had its first checkpoint
    const char* theirs;
    bool kept;
  };
  const Case cases[] = {
      {"unchanged since read", "base", true, "base", false},
      {"changed since read", "base", true, "their sentence", true},
      {"changed, and read before any checkpoint", "base", false, "their sentence", true},
      {"never read, before the first checkpoint", nullptr, false, "their sentence", true},
      {"never read, after a checkpoint (read before the record)", nullptr, true, "their sentence", false},
      {"the backend already holds ours", "base", true, "my off-line sentence", false},
  };
  // All cases share one database, so documents, snapshots, read contents and sync state are
  // emptied before each; a record left over would change the answer.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM documents");
    exec("DELETE FROM document_snapshots");
    exec("DELETE FROM ps_read_contents");
    exec("DELETE FROM ps_sync_state");
    exec("INSERT INTO documents (id, project_id, title, content) VALUES ('doc', 'p1', 'One', 'my off-line sentence')");
    // A stored cursor is what makes the device count as having had its first checkpoint.
    if (c.checkpoint) {
      ASSERT_TRUE(setSyncStateValue(db(), kSyncCursorKey, "4"));
    }
    // A download is what records a version as read. The row just inserted is still waiting, so its
    // text stays as it is.
    if (c.read) {
      ASSERT_TRUE(apply({put("documents", "doc", {{"content", c.read}})}));
    }
    exec("UPDATE documents SET content = 'my off-line sentence' WHERE id = 'doc'");
    // The download above may itself have kept a snapshot for the waiting row; the counts below are
    // to show the upload step alone.
    exec("DELETE FROM document_snapshots");
    std::vector<ReplacedVersion> told;
    Subscription heard = replacedVersions().listen([&](const ReplacedVersion& v) { told.push_back(v); });

    // Only a device that never read it but had a checkpoint skips the read.
    EXPECT_EQ(engine_->readsServerVersionBeforeUpload("doc"), c.read || !c.checkpoint);
    // Asked for a batch at once, beside a document this device never read, the same answer.
    const std::set<std::string> reads = engine_->readsServerVersionsBeforeUpload({"never-read", "doc"});
    EXPECT_EQ(reads.contains("doc"), c.read || !c.checkpoint);
    // A document never read depends on the checkpoint alone: before the first one the backend's
    // version has to be read, afterwards not.
    EXPECT_EQ(reads.contains("never-read"), !c.checkpoint);
    // Asked twice: once the first call has kept the version, the second has nothing new to keep
    // and gives no snapshot.
    for (int again = 0; again < 2; ++again) {
      auto kept = engine_->keepServerVersionBeforeUpload("doc", c.theirs, "my off-line sentence");
      ASSERT_TRUE(kept) << kept.error().describe();
      EXPECT_EQ(kept.value().has_value(), c.kept && again == 0);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(count("document_snapshots"), c.kept ? 1 : 0);
    ASSERT_EQ(told.size(), c.kept ? 1u : 0u);
    if (!c.kept) continue;
    EXPECT_EQ(text("SELECT name || '|' || content || '|' || project_id || '|' || is_auto FROM document_snapshots"),
              std::string("Before sync replaced|") + c.theirs + "|p1|0");
    EXPECT_EQ(told[0].documentId, "doc");
    EXPECT_EQ(told[0].snapshotId, text("SELECT id FROM document_snapshots"));
  }

  // What was uploaded counts as read: the backend holding it is no change.
  exec("DELETE FROM document_snapshots");
  ASSERT_TRUE(engine_->noteUploadedContent("doc", "sent from here"));
  // The backend holds what was last sent from here, so the newer local text may replace it without
  // a snapshot.
  EXPECT_FALSE(engine_->keepServerVersionBeforeUpload("doc", "sent from here", "newer here").value());
  // The documents of one request are noted at once, each as its own read.
  ASSERT_TRUE(engine_->noteUploadedContents({{"doc", "sent in a group"}, {"other", "its own"}}));
  EXPECT_FALSE(engine_->keepServerVersionBeforeUpload("doc", "sent in a group", "newer here").value());
  EXPECT_EQ(count("ps_read_contents WHERE document_id = 'other'"), 1);
  // Nor is a late echo of it while a newer edit waits here.
  exec("UPDATE documents SET content = 'typed since' WHERE id = 'doc'");
  // By now "sent in a group" has been noted after this text, so an older upload of this device has
  // to be recognised as well as the latest.
  ASSERT_TRUE(apply({put("documents", "doc", {{"content", "sent from here"}})}));
  EXPECT_EQ(count("document_snapshots"), 0);
  EXPECT_EQ(text("SELECT content FROM documents WHERE id = 'doc'"), "typed since");
  // A downloaded removal forgets the read, and clearing the synced data too.
  ASSERT_TRUE(apply({put("documents", "gone", {{"content", "x"}}), removal("documents", "gone")}));
  EXPECT_EQ(count("ps_read_contents WHERE document_id = 'gone'"), 0);
  ASSERT_TRUE(engine_->clearSyncedData());
  EXPECT_EQ(count("ps_read_contents"), 0);
  EXPECT_EQ(count("document_snapshots"), 0);
}

TEST_F(SyncEngineTest, ALongQueueStillKeepsItsRowsFromADownload) {
  // The query counts from 0 to 1200 and so writes 1201 tags, each with its own entry in the queue;
  // tag-1100 stands far down in it.
  exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
       "INSERT INTO tags (id, name) SELECT 'tag-' || i, 'local' FROM n");
  ASSERT_TRUE(apply({put("tags", "tag-1100", {{"name", "server"}}), put("tags", "new", {{"name", "server"}})}));
  // A lookup that stopped partway through the queue would take tag-1100 for uploaded and overwrite
  // it.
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
  // Runs after each slice with the number of rows applied so far; the counts taken here show that
  // those rows are already readable between slices.
  engine_->onSliceApplied = [&](std::size_t applied, std::size_t total) {
    progress.push_back(applied);
    EXPECT_EQ(total, 5u);
    seen.push_back(std::to_string(count("documents")) + (engine_->status().lastSyncedAt ? " synced" : " pending") +
                   (engine_->status().downloading ? " downloading" : ""));
    EXPECT_EQ(text("PRAGMA wal_autocheckpoint"), "0");  // the journal is copied once, at the end
  };
  // Read before the download, which sets it to 0 while it runs; the last check compares with this
  // value.
  const std::string autoCheckpoint = text("PRAGMA wal_autocheckpoint");
  std::vector<std::size_t> statuses;
  Subscription listening = engine_->statusStream().listen([&](const PowerSyncStatus& status) {
    statuses.push_back(status.lastSyncedAt ? 1 : 0);
  });
  std::vector<DownloadedRow> rows;
  for (int i = 0; i < 5; ++i) rows.push_back(put("documents", "d" + std::to_string(i), {{"title", "T"}}));
  // The call only starts the work: the first slice runs from the event loop, which await() drives.
  QFuture<Result<void, SyncError>> done = engine_->applyDownloaded(rows);
  EXPECT_EQ(count("documents"), 0);  // nothing before the event loop runs
  ASSERT_TRUE(await(done).value_or(fail(SyncError{})));
  EXPECT_THAT(progress, ::testing::ElementsAre(2u, 4u, 5u));
  // Even the last slice still reads pending: the time of the sync is set only after all rows are
  // in.
  EXPECT_THAT(seen, ::testing::ElementsAre("2 pending downloading", "4 pending downloading", "5 pending downloading"));
  // Two status changes are told, the start without a time and the end with one, and none for the
  // slices between.
  EXPECT_THAT(statuses, ::testing::ElementsAre(0u, 1u));
  EXPECT_EQ(count("ps_crud"), 0);
  // The journal is copied on the database's worker; the automatic checkpoint comes back once it is.
  for (int i = 0; i < 2000 && text("PRAGMA wal_autocheckpoint") != autoCheckpoint; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  EXPECT_EQ(text("PRAGMA wal_autocheckpoint"), autoCheckpoint);
}

// Puts of new rows next to each other are written together: whatever the
// mix, a download in one slice ends as the same download a row per slice.
TEST_F(SyncEngineTest, RowsAppliedTogetherEndAsRowsAppliedOneByOne) {
  // word_count runs from 0 to 39, which adds up to 39 * 40 / 2 = 780, the sum the first case
  // expects.
  auto many = [] {
    std::vector<DownloadedRow> rows;
    for (int i = 0; i < 40; ++i) rows.push_back(put("documents", "n" + std::to_string(i), {{"title", "T" + std::to_string(i)}, {"word_count", i}}));
    return rows;
  };
  struct Case {
    const char* name;
    std::vector<DownloadedRow> rows;
    const char* query;  // one fact of the outcome
    const char* expected;
  };
  // Where columns differ, n5 without a title and n6 with a null one both end as "--". Among
  // existing rows, old and mine were in the table first and so come first by rowid; the empty
  // second put of old leaves its title as New, and mine keeps Local because its insert still
  // waits.
  const Case cases[] = {
      {"a run longer than one statement", many(), "SELECT COUNT(*) || ' ' || SUM(word_count) FROM documents WHERE id LIKE 'n%'", "40 780"},
      {"a row put twice",
       {put("documents", "n1", {{"title", "A"}}), put("documents", "n2", {{"title", "B"}}),
        put("documents", "n1", {{"title", "C"}, {"word_count", 3}})},
       "SELECT title || word_count FROM documents WHERE id = 'n1'", "C3"},
      {"a put, then its removal",
       {put("documents", "n1", {{"title", "A"}}), put("documents", "n2", {{"title", "B"}}), removal("documents", "n1"),
        put("documents", "n3", {{"title", "C"}})},
       "SELECT group_concat(id) FROM documents WHERE id LIKE 'n%'", "n2,n3"},
      {"columns that differ",
       {put("documents", "n1", {{"title", "A"}}), put("documents", "n2", {{"title", "B"}, {"word_count", 2}}),
        put("documents", "n3", {{"word_count", 3}, {"title", "C"}}), put("documents", "n4", {{"title", "D"}}),
        put("documents", "n5", Json::object()), put("documents", "n6", {{"title", nullptr}})},
       "SELECT group_concat(ifnull(title, '-') || ifnull(word_count, '-')) FROM documents WHERE id LIKE 'n%'",
       "A-,B2,C3,D-,--,--"},
      {"existing and waiting rows among new ones",
       {put("documents", "n1", {{"title", "A"}}), put("documents", "old", {{"title", "New"}}),
        put("documents", "n2", {{"title", "B"}}), put("documents", "mine", {{"title", "Server"}}),
        put("documents", "old", Json::object()), put("documents", "n3", {{"title", "C"}})},
       "SELECT group_concat(id || '=' || title) FROM (SELECT * FROM documents ORDER BY rowid)",
       "old=New,mine=Local,n1=A,n2=B,n3=C"},
      {"two tables in turn",
       {put("documents", "n1", {{"title", "A"}}), put("tags", "t1", {{"name", "x"}}), put("documents", "n2", {{"title", "B"}}),
        put("tags", "t2", {{"name", "y"}}), put("no_such_table", "z", {{"a", 1}}), put("tags", "t3", {{"name", "z"}})},
       "SELECT (SELECT group_concat(id) FROM documents WHERE id LIKE 'n%') || ' ' || (SELECT group_concat(name) FROM tags)",
       "n1,n2 x,y,z"},
  };
  // Rowids are part of the text, so both runs must also have inserted in the same order. ifnull
  // keeps rows with a missing title or count in the list, as group_concat passes over NULL.
  const std::string snapshot =
      "SELECT (SELECT group_concat(rowid || ':' || id || ':' || ifnull(title, '~') || ':' || ifnull(word_count, '~'), '|') "
      "FROM (SELECT * FROM documents ORDER BY rowid)) || ' / ' || "
      "(SELECT ifnull(group_concat(rowid || ':' || id || ':' || name, '|'), '') FROM (SELECT * FROM tags ORDER BY rowid)) || ' / ' || "
      "(SELECT COUNT(*) FROM ps_crud)";
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string outcomes[2];
    // The first run applies one row a slice, the second as many as fit; each gets a new file, so
    // the two share nothing.
    for (int together = 0; together < 2; ++together) {
      std::shared_ptr<SyncDatabase> handle =
          plaintextDatabaseFactory(powerSyncSchema(), path(QStringLiteral("case%1.db").arg(round++)));
      ASSERT_TRUE(handle->initialize());
      sql::Database& db = handle->connection();
      ASSERT_TRUE(db.execute("INSERT INTO documents (id, title) VALUES ('old', 'Old')"));
      ASSERT_TRUE(db.execute("INSERT INTO documents (id, title) VALUES ('mine', 'Local')"));
      // `old` counts as uploaded and may be overwritten, while `mine` still waits and may not.
      ASSERT_TRUE(db.execute("DELETE FROM ps_crud WHERE row_id <> 'mine'"));
      LocalSyncEngine engine(handle);
      engine.slice.maxRows = together ? 0 : 1;
      engine.slice.budget = std::chrono::hours(1);
      std::size_t slices = 0;
      engine.onSliceApplied = [&](std::size_t, std::size_t) { ++slices; };
      ASSERT_TRUE(await(engine.applyDownloaded(c.rows)).value_or(fail(SyncError{})));
      // Applied together, the 40 rows of the first case take two slices and the other cases, with
      // six rows at most, one; applied singly, there is a slice for each row, skipped ones
      // included.
      EXPECT_EQ(slices, together ? (c.rows.size() > 16 ? 2u : 1u) : c.rows.size());
      auto fact = db.selectOne(c.query);
      ASSERT_TRUE(fact && fact.value());
      EXPECT_EQ((*fact.value()).at(0).asText(), c.expected);
      auto all = db.selectOne(snapshot);
      ASSERT_TRUE(all && all.value());
      outcomes[together] = (*all.value()).at(0).asText();
    }
    EXPECT_EQ(outcomes[0], outcomes[1]);
  }
}

TEST_F(SyncEngineTest, ClearingEmptiesTheSyncedDataInOneTransaction) {
  // This table is not in the synced schema, so clearing has to leave it alone.
  exec("CREATE TABLE layout_pages (id TEXT PRIMARY KEY, name TEXT)");
  exec("INSERT INTO layout_pages VALUES ('l1', 'page')");
  exec("INSERT INTO documents (id, title) VALUES ('d1', 'A')");
  exec("INSERT INTO user_profiles (id, display_name) VALUES ('u1', 'Me')");
  // Records that a full upload for this account was queued, a mark that has to survive the failed
  // clearing along with the rows.
  ASSERT_TRUE(engine_->queueFullUpload(std::string("user-1")));
  ASSERT_TRUE(apply({put("tags", "t1", {{"name", "x"}})}));
  ASSERT_TRUE(engine_->status().hasSynced);

  // A failure on the last table rolls back the tables emptied before it.
  exec("CREATE TRIGGER refuse BEFORE DELETE ON user_profiles BEGIN SELECT RAISE(ABORT, 'injected'); END");
  EXPECT_FALSE(engine_->clearSyncedData());
  EXPECT_EQ(count("documents"), 1);
  EXPECT_EQ(count("tags"), 1);
  // Two entries, for d1 and u1; the downloaded t1 never had one.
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
  // A table outside the sync has no upload triggers, so a write to it must raise no signal;
  // pending events are run before the check so that a late one would be counted.
  exec("INSERT INTO layout_pages VALUES ('l1')");
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(engine_->uploadQueueLength().value(), 1);

  const auto connected = await(engine_->connect(nullptr));
  // Two answers are checked: that connect() finishes at all without a network half, and that it
  // finishes with an error.
  ASSERT_TRUE(connected);
  EXPECT_FALSE(connected->ok());
  EXPECT_FALSE(engine_->status().connected);
}

class SyncServiceEngineTest : public testing::SyncServiceTest {};

TEST_F(SyncServiceEngineTest, TheServiceReadsTheEnginesStatusOnceTheDatabaseIsOpen) {
  // Before the open there is no engine, so the service has no status to give, which is told apart
  // from an empty one.
  EXPECT_EQ(service().powerSyncStatus(), std::nullopt);
  EXPECT_EQ(service().engine(), nullptr);
  ASSERT_TRUE(open().value_or(fail(SyncError{})));
  ASSERT_NE(service().engine(), nullptr);
  EXPECT_EQ(service().powerSyncStatus(), PowerSyncStatus{});
  EXPECT_TRUE(service().powerSyncStatusStream().has_value());
  ASSERT_TRUE(await(service().engine()->applyDownloaded({put("tags", "t1", {{"name", "x"}})})));
  // The service reports the engine's present status, not a copy taken at the open.
  EXPECT_TRUE(service().powerSyncStatus()->hasSynced);
}

// A refused change is named as the writer knows its row, read from this device.
TEST_F(SyncEngineTest, ASkippedChangeIsNamedByItsRowsTitleOrName) {
  exec("INSERT INTO documents (id, title) VALUES ('d1', 'Chapter One')");
  exec("INSERT INTO characters (id, name) VALUES ('c1', 'Elena')");
  exec("INSERT INTO tags (id, name) VALUES ('t1', 'Hero')");
  exec("INSERT INTO document_tags (id, document_id, tag_id) VALUES ('l1', 'd1', 't1')");
  exec("INSERT INTO document_tags (id, document_id, tag_id) VALUES ('l2', 'gone', 't1')");
  exec("INSERT INTO documents (id, title) VALUES ('d2', NULL)");
  exec("INSERT INTO comments (id, document_id, body) VALUES ('k1', 'd1', 'Too long')");
  struct Case {
    const char* table;
    const char* id;
    const char* name;
  };
  // A link row is named by its tag and its document, l1 as "Hero on Chapter One", and by the tag
  // alone when the document is gone. A comment takes the name of its document. A NULL title, a
  // missing row and a name that is no known table all give an empty name.
  for (const Case& c : {Case{"documents", "d1", "Chapter One"}, Case{"characters", "c1", "Elena"},
                        Case{"document_tags", "l1", "Hero on Chapter One"}, Case{"document_tags", "l2", "Hero"},
                        Case{"comments", "k1", "Chapter One"}, Case{"documents", "d2", ""}, Case{"documents", "missing", ""},
                        Case{"no_such_table", "x", ""}, Case{"documents\" WHERE 1=1 --", "d1", ""}}) {
    SCOPED_TRACE(std::string(c.table) + " " + c.id);
    EXPECT_EQ(skippedChangeName(db(), SkippedChange{c.table, c.id, "put", "not allowed for your account", ""}), c.name);
  }
}

}  // namespace
}  // namespace tellwick::sync
