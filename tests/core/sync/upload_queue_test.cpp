/*
 * Checks how local writes become a queue of changes to upload, and how that queue is emptied
 * again, on a real unencrypted database with the synced schema. The tests write plain SQL, and the
 * tables record each change in ps_crud, merging it with an entry already waiting for the same row.
 * A batch then pairs the oldest entries with the values their rows hold at that moment, and
 * completing it removes the entries that have not changed since. Tests imitate an upload in
 * progress by writing between those two steps.
 */
#include <gmock/gmock.h>

#include "core/sync/sync_database.h"
#include "core/sync/upload_queue.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"
#include "support/test_support.h"

namespace tellwick::sync {
namespace {

using ::testing::ElementsAre;

// "table id OP [cols]" per entry, oldest first.
std::vector<std::string> describeQueue(sql::Database& db) {
  std::vector<std::string> out;
  auto entries = readUploadQueue(db);
  EXPECT_TRUE(entries);
  if (!entries) return out;
  // Indexed by the operation's numeric value, so the order must follow the enumeration: put,
  // patch, remove.
  const char* ops[] = {"PUT", "PATCH", "DELETE"};
  for (const auto& e : entries.value()) {
    std::string line = e.table + " " + e.rowId.value_or("NULL") + " " + ops[static_cast<int>(e.operation)];
    // An entry without a list prints no brackets, which tells a patch of every column apart from
    // one that names its columns.
    if (e.columns) {
      line += " [";
      for (std::size_t i = 0; i < e.columns->size(); ++i) line += (i ? "," : "") + (*e.columns)[i];
      line += "]";
    }
    out.push_back(line);
  }
  return out;
}

class UploadQueueTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    handle_ = plaintextDatabaseFactory(powerSyncSchema(), path("db"));
    auto opened = handle_->initialize();
    ASSERT_TRUE(opened) << (opened ? "" : opened.error().describe());
  }
  sql::Database& db() { return handle_->connection(); }
  void exec(const std::string& statement) { ASSERT_TRUE(db().execute(statement)) << statement; }
  // Reading a batch does not complete it, so two calls in a row can return the same changes. A
  // failed read is recorded and gives an empty batch, so the test carries on to its own checks.
  UploadBatch batch(int limit = 100) {
    auto next = nextUploadBatch(db(), powerSyncSchema(), limit);
    EXPECT_TRUE(next);
    return next ? next.value() : UploadBatch{};
  }
  // Completes a single batch of at most 100 entries. The tests that call it queue fewer than that
  // beforehand, so the queue is empty afterwards.
  void uploadAll() { ASSERT_TRUE(completeUploadBatch(db(), batch())); }

  std::unique_ptr<SyncDatabase> handle_;
};

TEST_F(UploadQueueTest, EachChangeQueuesWhatItMustSend) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // then uploaded
    std::vector<std::string> writes;
    std::vector<std::string> expected;
  };
  // Several edits of one column name it once, so title, synopsis and title again give two names.
  // The case that changes nothing includes a NULL set to NULL, which plain SQL equality does not
  // treat as equal. In export_presets, sort_order exists in the table but is not declared for
  // sync, so it never appears in a patch.
  const Case cases[] = {
      {"an insert, then an edit before upload, stays one put",
       {},
       {"INSERT INTO documents (id, title) VALUES ('d1', 'A')", "UPDATE documents SET title = 'B' WHERE id = 'd1'"},
       {"documents d1 PUT"}},
      {"edits after upload become one patch naming both columns",
       {"INSERT INTO documents (id, title) VALUES ('d1', 'A')"},
       {"UPDATE documents SET title = 'B' WHERE id = 'd1'", "UPDATE documents SET synopsis = 's' WHERE id = 'd1'",
        "UPDATE documents SET title = 'C' WHERE id = 'd1'"},
       {"documents d1 PATCH [title,synopsis]"}},
      {"an update that changes nothing queues nothing",
       {"INSERT INTO documents (id, title, synopsis) VALUES ('d1', 'A', NULL)"},
       {"UPDATE documents SET title = 'A', synopsis = NULL WHERE id = 'd1'"},
       {}},
      {"a local-only table queues nothing",
       {},
       {"CREATE TABLE layout_pages (id TEXT PRIMARY KEY, name TEXT)", "INSERT INTO layout_pages VALUES ('l1', 'x')"},
       {}},
      {"a local column alone queues nothing",
       {"INSERT INTO export_presets (id, name, sort_order) VALUES ('e1', 'A', 1)"},
       {"UPDATE export_presets SET sort_order = 2 WHERE id = 'e1'"},
       {}},
      {"a local column beside a declared one is left out of the patch",
       {"INSERT INTO export_presets (id, name, sort_order) VALUES ('e1', 'A', 1)"},
       {"UPDATE export_presets SET sort_order = 2, name = 'B' WHERE id = 'e1'"},
       {"export_presets e1 PATCH [name]"}},
      {"a delete after a patch is a delete",
       {"INSERT INTO tags (id, name) VALUES ('t1', 'a')"},
       {"UPDATE tags SET name = 'b' WHERE id = 't1'", "DELETE FROM tags WHERE id = 't1'"},
       {"tags t1 DELETE"}},
      {"a row deleted and written again is put anew",
       {"INSERT INTO tags (id, name) VALUES ('t1', 'a')"},
       {"DELETE FROM tags WHERE id = 't1'", "INSERT INTO tags (id, name) VALUES ('t1', 'b')"},
       {"tags t1 PUT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DROP TABLE IF EXISTS layout_pages");
    exec("DELETE FROM documents");
    exec("DELETE FROM tags");
    exec("DELETE FROM export_presets");
    // Comes last because the deletes above queue entries of their own, which would otherwise mix
    // with those of the case.
    exec("DELETE FROM ps_crud");
    for (const std::string& write : c.before) exec(write);
    // Cases with nothing to write beforehand complete an empty batch here, which must succeed as
    // well.
    uploadAll();
    for (const std::string& write : c.writes) exec(write);
    EXPECT_EQ(describeQueue(db()), c.expected);
  }
}

TEST_F(UploadQueueTest, LocalOnlyWritesQueueNothing) {
  {
    // Writes are kept out of the queue only while this object lives, which is why it has a block
    // of its own.
    database::LocalOnlyWriteScope local(handle_.get());
    exec("INSERT INTO documents (id, title) VALUES ('d1', 'A')");
    exec("UPDATE documents SET title = 'B' WHERE id = 'd1'");
  }
  EXPECT_THAT(describeQueue(db()), ElementsAre());
}

TEST_F(UploadQueueTest, ABatchCarriesEachRowsValuesInTheirStoredKinds) {
  exec("INSERT INTO idea_boards (id, title, sort_order, viewport_x) VALUES ('b1', 'Board', 3, 1.5)");
  exec("INSERT INTO tags (id, name) VALUES ('t1', 'a')");
  exec("INSERT INTO documents (id, title) VALUES ('d1', 'A')");
  uploadAll();
  // The two columns go out under one patch, and the number stays a number instead of becoming
  // text.
  exec("UPDATE documents SET title = 'B', word_count = 12 WHERE id = 'd1'");
  exec("INSERT INTO tags (id, name) VALUES ('t2', 'b')");
  exec("DELETE FROM tags WHERE id = 't1'");
  exec("UPDATE idea_boards SET viewport_x = 2.0 WHERE id = 'b1'");

  const UploadBatch next = batch();
  ASSERT_EQ(next.changes.size(), 4u);
  EXPECT_EQ(next.changes[0].operation, UploadOperation::patch);
  EXPECT_EQ(dumpJson(next.changes[0].values), R"({"title":"B","word_count":12})");
  EXPECT_EQ(next.changes[1].operation, UploadOperation::put);
  // A put describes the whole row: columns never given a value are sent as null and not left out.
  EXPECT_EQ(next.changes[1].values.size(), powerSyncSchema().table("tags")->columns.size());
  EXPECT_EQ(dumpJson(next.changes[1].values), R"({"project_id":null,"name":"b","color":null,"sort_order":null,)"
                                              R"("created_at":null})");
  EXPECT_EQ(next.changes[2].operation, UploadOperation::remove);
  EXPECT_EQ(next.changes[2].rowId, "t1");
  EXPECT_TRUE(next.changes[2].values.empty());
  // The column holds a real number, so it must be written as 2.0 and not shortened to 2, which
  // would change its kind.
  EXPECT_EQ(dumpJson(next.changes[3].values), R"({"viewport_x":2.0})");
  // The limit takes the oldest.
  EXPECT_EQ(batch(2).changes.size(), 2u);
  // Both calls read the same two oldest entries, since nothing was completed between them: the
  // patch of d1 and then the put of t2.
  EXPECT_EQ(batch(2).changes[1].table, "tags");
}

TEST_F(UploadQueueTest, AnEditWhileTheBatchUploadsStaysQueuedWithItsNewValue) {
  exec("INSERT INTO documents (id, title) VALUES ('d1', 'A')");
  uploadAll();
  exec("UPDATE documents SET title = 'B' WHERE id = 'd1'");
  const UploadBatch inFlight = batch();
  ASSERT_EQ(inFlight.changes.size(), 1u);
  EXPECT_EQ(inFlight.changes[0].values["title"], "B");

  // Goes into the entry the batch already holds, which now differs from what was read. Completing
  // the batch must leave it alone, or the synopsis would never be sent.
  exec("UPDATE documents SET synopsis = 'new' WHERE id = 'd1'");  // while it uploads
  ASSERT_TRUE(completeUploadBatch(db(), inFlight));
  // The title is still listed although it has just gone out. The entry is kept whole, so both
  // columns are sent the next time.
  EXPECT_THAT(describeQueue(db()), ElementsAre("documents d1 PATCH [title,synopsis]"));
  const UploadBatch after = batch();
  ASSERT_EQ(after.changes.size(), 1u);
  EXPECT_EQ(after.changes[0].values["synopsis"], "new");
  ASSERT_TRUE(completeUploadBatch(db(), after));
  EXPECT_EQ(uploadQueueLength(db()).value(), 0);
}

// A batch read while the ones before it are on their way starts after them,
// never reads an entry twice, and an edit of a row on its way stays queued.
TEST_F(UploadQueueTest, AReadAheadStartsAfterTheBatchesOnTheirWay) {
  for (const char* id : {"d1", "d2", "d3", "d4", "d5"}) {
    exec(std::string("INSERT INTO documents (id, title) VALUES ('") + id + "', 'A')");
  }
  {
    // Removes the row without queueing a delete, so its earlier put stays in the queue with no row
    // to read from.
    database::LocalOnlyWriteScope local(handle_.get());
    exec("DELETE FROM documents WHERE id = 'd3'");
  }
  const UploadBatch first = batch(2);
  ASSERT_EQ(first.changes.size(), 2u);
  // The edit is merged into the existing entry for d1, whose id does not move, so a read that
  // starts further on does not meet it.
  exec("UPDATE documents SET title = 'B' WHERE id = 'd1'");  // while the first batch uploads
  // The last argument is the id of the last entry already on its way, and the read starts after
  // it. Following d1 and d2 comes d3, which has no row and is dropped, so d4 and d5 fill the two
  // places.
  auto ahead = nextUploadBatch(db(), powerSyncSchema(), 2, first.changes.back().entryId);
  ASSERT_TRUE(ahead);
  std::vector<std::string> rows;
  for (const UploadChange& c : ahead.value().changes) rows.push_back(c.rowId);
  EXPECT_THAT(rows, ElementsAre("d4", "d5"));  // d3's row went: the batch fills up
  auto past = nextUploadBatch(db(), powerSyncSchema(), 2, ahead.value().changes.back().entryId);
  ASSERT_TRUE(past);
  EXPECT_TRUE(past.value().empty());
  ASSERT_TRUE(completeUploadBatch(db(), first));
  ASSERT_TRUE(completeUploadBatch(db(), ahead.value()));
  // Only the entry edited on its way is left. It is still a put, because the edit met an insert
  // that had not been completed yet.
  EXPECT_THAT(describeQueue(db()), ElementsAre("documents d1 PUT"));
}

// A batch larger than one statement's worth, its puts of two tables
// interleaved: each change carries its own row's values in the queue's order,
// and completing it removes every entry but the one edited on its way.
TEST_F(UploadQueueTest, ALargeBatchReadsAndCompletesEveryEntryAtItsRevision) {
  // One transaction for all the inserts saves a separate commit for each of the 600 rows.
  exec("BEGIN");
  for (int i = 0; i < 600; ++i) {
    const std::string n = std::to_string(i);
    // Every third row is a tag, giving 200 tags among 400 documents. Values gathered table by
    // table would come back in the wrong order unless they were matched to their entries again.
    exec(i % 3 == 0 ? "INSERT INTO tags (id, name) VALUES ('t" + n + "', 'tag " + n + "')"
                    : "INSERT INTO documents (id, title) VALUES ('d" + n + "', 'doc " + n + "')");
  }
  exec("COMMIT");
  const UploadBatch all = batch(600);
  ASSERT_EQ(all.changes.size(), 600u);
  for (int i = 0; i < 600; ++i) {
    const UploadChange& c = all.changes[static_cast<std::size_t>(i)];
    const std::string n = std::to_string(i);
    SCOPED_TRACE(c.rowId);
    ASSERT_EQ(c.rowId, (i % 3 == 0 ? "t" : "d") + n);
    EXPECT_EQ(c.values[i % 3 == 0 ? "name" : "title"], (i % 3 == 0 ? "tag " : "doc ") + n);
  }
  // 599 is not divisible by three, so this is a document, and it is the last entry of the batch.
  // Its change shows that the final group of entries is compared with what was read too.
  exec("UPDATE documents SET title = 'edited' WHERE id = 'd599'");  // while the batch uploads
  ASSERT_TRUE(completeUploadBatch(db(), all));
  EXPECT_THAT(describeQueue(db()), ElementsAre("documents d599 PUT"));
  EXPECT_EQ(batch().changes[0].values["title"], "edited");
}

TEST_F(UploadQueueTest, AnEntryWhoseRowWentIsDroppedAndTheBatchFillsUp) {
  exec("INSERT INTO documents (id, title) VALUES ('d1', 'A')");
  exec("INSERT INTO documents (id, title) VALUES ('d2', 'B')");
  exec("INSERT INTO documents (id, title) VALUES ('d3', 'C')");
  {
    database::LocalOnlyWriteScope local(handle_.get());
    exec("DELETE FROM documents WHERE id = 'd1'");
  }
  LogCapture log;
  // The entry of d1 is read first, has no row, and is logged and dropped. It does not count
  // towards the limit, so d2 and d3 still make up a batch of two.
  const UploadBatch next = batch(2);
  EXPECT_TRUE(log.contains(QStringLiteral("documents d1")));
  ASSERT_EQ(next.changes.size(), 2u);
  EXPECT_EQ(next.changes[0].rowId, "d2");
  EXPECT_EQ(next.changes[1].rowId, "d3");
  // The dropped entry is gone from the queue although no batch was completed, so the next read
  // does not meet it again.
  EXPECT_THAT(describeQueue(db()), ElementsAre("documents d2 PUT", "documents d3 PUT"));
}

TEST_F(UploadQueueTest, OldPatchesWithoutAListSendEveryColumn) {
  exec("INSERT INTO tags (id, name) VALUES ('t1', 'a')");
  // Turns the fresh put into an entry like those queued before patches had lists, where a missing
  // list means every column.
  exec("UPDATE ps_crud SET op = 'PATCH', cols = NULL");
  // Adding only this name would narrow the patch and lose whatever the old entry stood for, so the
  // list must stay absent.
  exec("UPDATE tags SET name = 'b' WHERE id = 't1'");
  EXPECT_THAT(describeQueue(db()), ElementsAre("tags t1 PATCH"));
  EXPECT_EQ(batch().changes[0].values.size(), powerSyncSchema().table("tags")->columns.size());
}

TEST_F(UploadQueueTest, AFullUploadReplacesTheQueueWithOnePutPerRow) {
  for (int p = 0; p < 3; ++p) {
    exec("INSERT INTO projects (id, title) VALUES ('p" + std::to_string(p) + "', 'P')");
    for (int d = 0; d < 20; ++d) {
      exec("INSERT INTO documents (id, project_id, title) VALUES ('d" + std::to_string(p) + "-" + std::to_string(d) +
           "', 'p" + std::to_string(p) + "', 'D')");
    }
  }
  uploadAll();
  // Leaves a patch and a put for a row that is then removed unseen. A full upload must replace
  // both: the patch with a put, and the orphaned put with nothing.
  exec("UPDATE documents SET title = 'E' WHERE id = 'd0-0'");
  exec("INSERT INTO tags (id, name) VALUES ('t1', 'a')");
  {
    database::LocalOnlyWriteScope local(handle_.get());
    exec("DELETE FROM tags");
  }
  // The mark belongs to one user. It is absent before the full upload and afterwards true for
  // user-1 alone, so another account does not take this upload for its own.
  EXPECT_FALSE(fullUploadQueuedFor(db(), "user-1").value());
  ASSERT_TRUE(queueFullUpload(db(), powerSyncSchema(), std::string("user-1")));
  const auto entries = readUploadQueue(db()).value();
  // Three projects and 20 documents in each make 63 rows, and the removed tag adds none.
  ASSERT_EQ(entries.size(), 63u);
  std::set<std::string> rows;
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.operation, UploadOperation::put);
    rows.insert(entry.table + "/" + *entry.rowId);
  }
  // The set drops duplicates, so 63 names for 63 entries means that no row was queued twice.
  EXPECT_EQ(rows.size(), 63u);
  EXPECT_TRUE(rows.contains("projects/p0"));
  EXPECT_TRUE(fullUploadQueuedFor(db(), "user-1").value());
  EXPECT_FALSE(fullUploadQueuedFor(db(), "user-2").value());
}

}  // namespace
}  // namespace tellwick::sync
