/*
 * Checks how committed SQL writes turn into notifications: the set of tables a commit touched,
 * fresh rows for a watched query, and the row ids that changed. Notifications arrive through the
 * event loop, so the tests write first, then drain the queue with Tracked::settle() or wait on a
 * condition, and then compare what the listeners recorded. Tests on one connection use an
 * in-memory database. Tests with two connections share a keyed file and turn on
 * followOtherConnections(), whose polling runs on a timer, so there a fixed wait stands in for
 * settle() when nothing more should arrive.
 */
#include <sqlcipher/sqlite3.h>

#include "platform/sql/database.h"

#include <QTest>
#include "platform/sql/sql_matchers.h"
#include "support/test_support.h"

namespace tellwick::sql {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The row 'first' gets id 1, and many cases below update, delete or collide with that id. The
// trigger makes an insert into docs also write audit, so such an insert is expected to report two
// tables, while an update or delete of docs reports one.
constexpr const char* kSchema =
    "CREATE TABLE docs(id INTEGER PRIMARY KEY, title TEXT);"
    "CREATE TABLE other(id INTEGER PRIMARY KEY);"
    "CREATE TABLE audit(doc_id INTEGER);"
    "CREATE TRIGGER docs_audit AFTER INSERT ON docs BEGIN INSERT INTO audit VALUES (new.id); END;"
    "INSERT INTO docs(title) VALUES ('first');";

// A database with a recorder on its table updates. settle() pushes a marker
// through the same queue: once it arrives, everything published before it
// has been delivered, so "nothing arrived" can be asserted without a timer.
class Tracked {
 public:
  // The schema runs before the listener is attached, yet tests still call settle() once before the
  // write they measure, so that nothing left over from setup is counted. The listener captures
  // this, so the object has to stay where it was built.
  Tracked() {
    auto opened = Database::open(":memory:", std::nullopt);
    EXPECT_THAT(opened, IsOk());
    db = std::move(opened).value();
    EXPECT_THAT(db->executeScript(kSchema), IsOk());
    updates_ = db->tableUpdates().listen([this](const TableSet& t) { received_.push_back(t); });
  }

  // The table sets published since the last settle, in order.
  std::vector<TableSet> settle() {
    // The marker is no table of the schema; it goes through the same call that reports writes made
    // outside the layer.
    db->notifyTablesChanged({kMarker});
    // Looks for the marker inside the last set rather than for a set equal to it, so the wait also
    // ends if the marker arrives merged with real tables.
    const bool arrived =
        testing::waitUntil([&] { return !received_.empty() && received_.back().contains(kMarker); });
    EXPECT_TRUE(arrived) << "the marker never came through the event loop";
    std::vector<TableSet> out;
    for (TableSet& t : received_) {
      // Removes the marker but keeps the tables that came with it. A set that held nothing else
      // becomes empty and is dropped, so a quiet period yields an empty vector.
      t.erase(kMarker);
      if (!t.empty()) out.push_back(std::move(t));
    }
    // The sets were moved from, and a marker left behind would end the next settle() before its
    // own marker arrived.
    received_.clear();
    return out;
  }

  // For tests that care which tables were reported but not in how many publications.
  TableSet settledUnion() {
    TableSet all;
    for (const TableSet& t : settle()) all.insert(t.begin(), t.end());
    return all;
  }

  // Public so that tests can write through it, and can destroy it early to see streams end.
  std::unique_ptr<Database> db;

 private:
  static constexpr const char* kMarker = "settle marker";
  std::vector<TableSet> received_;
  // Declared last and so destroyed first: the callback is gone before the vector it fills and
  // before the database.
  Subscription updates_;
};

// Each case runs one write and compares the union of published tables with the expected set. An
// empty expected set means that the write must publish nothing, as for a rollback, a failed
// statement or a delete that matches no row.
TEST(TableUpdatesTest, PublishTheTablesThatACommittedWriteTouched) {
  using Write = std::function<void(Database&)>;
  struct Case {
    const char* name;
    Write write;
    TableSet expected;
  };
  // Results are dropped on purpose, since one case is meant to fail: inserting id 1 again breaks
  // the primary key. The lambda keeps only the pointer, which is fine for string literals.
  const auto sql = [](const char* text) { return [text](Database& db) { (void)db.execute(text); }; };
  const Case cases[] = {
      {"raw insert, with the trigger's table", sql("INSERT INTO docs(title) VALUES ('x')"), {"docs", "audit"}},
      {"update", sql("UPDATE docs SET title = 'y'"), {"docs"}},
      {"delete without where", sql("DELETE FROM docs"), {"docs"}},
      {"delete that matches nothing", sql("DELETE FROM docs WHERE id = -1"), {}},
      {"failed insert", sql("INSERT INTO docs(id) VALUES (1)"), {}},
      {"another table", sql("INSERT INTO other VALUES (1)"), {"other"}},
      {"schema change alone", sql("CREATE TABLE extra(x)"), {}},
      {"rolled-back transaction",
       [](Database& db) {
         (void)db.transaction([&]() -> Result<void, SqlError> {
           (void)db.execute("INSERT INTO docs(title) VALUES ('gone')");
           // Returning a failure from the body is what makes transaction() roll back; the codes
           // and the text are not checked.
           return fail(SqlError{SQLITE_ABORT, SQLITE_ABORT, "undo"});
         });
       },
       {}},
      {"rolled-back savepoint inside a committed transaction",
       [](Database& db) {
         (void)db.transaction([&]() -> Result<void, SqlError> {
           (void)db.execute("INSERT INTO other VALUES (2)");
           (void)db.transaction([&]() -> Result<void, SqlError> {
             (void)db.execute("DELETE FROM docs");
             // Undoes only the nested level. The outer body ignores this failure and returns
             // success, so the insert into other commits and docs must not be reported.
             return fail(SqlError{SQLITE_ABORT, SQLITE_ABORT, "undo"});
           });
           return {};
         });
       },
       {"other"}},
      {"raw BEGIN and ROLLBACK",
       [](Database& db) { (void)db.executeScript("BEGIN; DELETE FROM docs; ROLLBACK;"); }, {}},
      {"raw BEGIN and COMMIT",
       [](Database& db) { (void)db.executeScript("BEGIN; DELETE FROM docs; INSERT INTO other VALUES (3); COMMIT;"); },
       {"docs", "other"}},
      {"upsert", [](Database& db) { (void)db.upsert("docs", {{"id", 1}, {"title", "z"}}, {"id"}); }, {"docs"}},
      {"writer that bypassed the layer", [](Database& db) { db.notifyTablesChanged({"docs"}); }, {"docs"}},
      {"bypassing writer inside a rolled-back transaction",
       [](Database& db) {
         (void)db.transaction([&]() -> Result<void, SqlError> {
           // A notification given inside a transaction shares its fate: after the rollback it must
           // not be published.
           db.notifyTablesChanged({"docs"});
           return fail(SqlError{SQLITE_ABORT, SQLITE_ABORT, "undo"});
         });
       },
       {}},
      {"write through the C handle",
       [](Database& db) { sqlite3_exec(db.handle(), "INSERT INTO other VALUES (4)", nullptr, nullptr, nullptr); },
       {"other"}},
  };
  // A new database per case keeps ids and rows predictable, so row 1 exists whatever an earlier
  // case deleted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tracked t;
    ASSERT_TRUE(t.db);
    // Discards what setup published, so that the next settle returns the effect of the case alone.
    t.settle();
    c.write(*t.db);
    // A C-API write is only seen by the next statement of ours.
    (void)t.db->select("SELECT 1");
    EXPECT_EQ(t.settledUnion(), c.expected);
  }
}

TEST(TableUpdatesTest, OnePublicationPerCommitNotPerStatement) {
  Tracked t;
  ASSERT_TRUE(t.db);
  t.settle();
  // Four statements in one commit: three inserts into docs, which also touch audit through the
  // trigger, and one into other. They must give a single set of three tables. The later insert
  // outside the transaction is its own commit and gives a second set, and ElementsAre checks both
  // the number and the order.
  ASSERT_THAT(t.db->transaction([&]() -> Result<void, SqlError> {
    for (int i = 0; i < 3; ++i) {
      // Leaving with the failed result rolls the transaction back and makes the surrounding IsOk()
      // assertion print the error.
      if (auto r = t.db->execute("INSERT INTO docs(title) VALUES (?)", {i}); !r) return r;
    }
    return t.db->execute("INSERT INTO other VALUES (1)");
  }),
              IsOk());
  ASSERT_THAT(t.db->execute("INSERT INTO other VALUES (2)"), IsOk());
  EXPECT_THAT(t.settle(), ElementsAre(TableSet{"docs", "audit", "other"}, TableSet{"other"}));
}

class WatchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(t.db); }

  // The caller has to keep the returned Subscription, because listening stops when it is
  // destroyed. Rows and errors go to separate vectors so a test can check that one side stayed
  // silent.
  Subscription record(const Stream<Rows>& stream) {
    return stream.listen([this](const Rows& rows) { emissions.push_back(rows); },
                         [this](const std::string& error) { errors.push_back(error); });
  }

  std::vector<std::string> titlesOf(const Rows& rows) {
    std::vector<std::string> out;
    for (const Row& r : rows) out.push_back(r["title"].asText());
    return out;
  }

  Tracked t;
  std::vector<Rows> emissions;
  std::vector<std::string> errors;
};

// Follows one watch through its life: first rows, a change, a write to an unrelated table, two
// commits merged into one run, and finally an empty table, which is still delivered as an empty
// result. Every step needs a settle() before its count is checked, as deliveries wait for the
// event loop.
TEST_F(WatchTest, EmitsOnListenAndAfterEachDeliveryOfItsTables) {
  auto sub = record(t.db->watch("SELECT title FROM docs ORDER BY id", {}, {"docs"}));
  EXPECT_TRUE(emissions.empty()) << "the first rows come through the event loop, not from listen()";
  t.settle();
  ASSERT_EQ(emissions.size(), 1u);
  EXPECT_THAT(titlesOf(emissions[0]), ElementsAre("first"));

  ASSERT_THAT(t.db->execute("INSERT INTO docs(title) VALUES ('second')"), IsOk());
  EXPECT_EQ(emissions.size(), 1u) << "never re-entrantly from inside execute()";
  t.settle();
  ASSERT_EQ(emissions.size(), 2u);
  EXPECT_THAT(titlesOf(emissions[1]), ElementsAre("first", "second"));

  ASSERT_THAT(t.db->execute("INSERT INTO other VALUES (1)"), IsOk());
  t.settle();
  EXPECT_EQ(emissions.size(), 2u) << "a write to another table";

  // Several commits before the loop runs: one re-run that sees them all.
  ASSERT_THAT(t.db->execute("INSERT INTO docs(title) VALUES ('third')"), IsOk());
  ASSERT_THAT(t.db->execute("UPDATE docs SET title = 'FIRST' WHERE id = 1"), IsOk());
  t.settle();
  ASSERT_EQ(emissions.size(), 3u);
  EXPECT_THAT(titlesOf(emissions[2]), ElementsAre("FIRST", "second", "third"));

  ASSERT_THAT(t.db->execute("DELETE FROM docs"), IsOk());
  t.settle();
  ASSERT_EQ(emissions.size(), 4u);
  EXPECT_TRUE(emissions[3].empty());
  EXPECT_TRUE(errors.empty());
}

TEST_F(WatchTest, BoundArgumentsAndOnlyTheDeclaredTables) {
  // The query reads docs, but only changes to `other` are declared.
  auto sub = record(t.db->watch("SELECT title FROM docs WHERE id > ?", {0}, {"other"}));
  // With 0 bound, id > ? matches all rows here, so the first run gives 'first'. The insert into
  // docs then causes no run, and 'quiet' shows up only when the write to other triggers one.
  t.settle();
  ASSERT_EQ(emissions.size(), 1u);
  ASSERT_THAT(t.db->execute("INSERT INTO docs(title) VALUES ('quiet')"), IsOk());
  t.settle();
  EXPECT_EQ(emissions.size(), 1u);
  ASSERT_THAT(t.db->execute("INSERT INTO other VALUES (1)"), IsOk());
  t.settle();
  ASSERT_EQ(emissions.size(), 2u);
  EXPECT_THAT(titlesOf(emissions[1]), ElementsAre("first", "quiet"));
}

TEST_F(WatchTest, QueryErrorsGoToTheErrorSide) {
  // The table does not exist yet, so the first run fails. The failure must not end the
  // subscription, since the same one is expected to deliver rows later.
  auto sub = record(t.db->watch("SELECT * FROM drafts", {}, {"drafts"}));
  t.settle();
  EXPECT_TRUE(emissions.empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], HasSubstr("no such table: drafts"));

  // Once the table exists, the next change delivers rows.
  ASSERT_THAT(t.db->executeScript("CREATE TABLE drafts(x); INSERT INTO drafts VALUES (1);"), IsOk());
  t.settle();
  EXPECT_EQ(emissions.size(), 1u);
}

TEST_F(WatchTest, CanBeListenedAgainAndEndsWithTheDatabase) {
  const Stream<Rows> stream = t.db->watch("SELECT title FROM docs", {}, {"docs"});
  {
    // The subscription ends with this block, so the insert that follows has no listener.
    auto first = record(stream);
    t.settle();
  }
  ASSERT_EQ(emissions.size(), 1u);
  ASSERT_THAT(t.db->execute("INSERT INTO docs(title) VALUES ('unheard')"), IsOk());
  t.settle();
  EXPECT_EQ(emissions.size(), 1u) << "nobody listened";

  bool done = false;
  // Listening again on the same stream runs the query afresh, so its first rows include 'unheard',
  // written in between. The third callback reports the end of the stream.
  auto again = stream.listen([this](const Rows& rows) { emissions.push_back(rows); }, {}, [&] { done = true; });
  t.settle();
  ASSERT_EQ(emissions.size(), 2u);
  EXPECT_THAT(titlesOf(emissions[1]), ElementsAre("first", "unheard"));

  // Destroying the database ends the stream before reset() returns; no settle() is needed, or
  // possible, after this point.
  t.db.reset();
  EXPECT_TRUE(done);
}


// What watchRowChanges names for one write: per table, "*" for unknown rows,
// else the rowids.
class RowChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(t.db);
    // audit is left out on purpose: the trigger's rows must not appear in the results of inserts
    // into docs.
    sub = t.db->watchRowChanges({"docs", "other"}).listen([this](const RowChanges& c) { received.push_back(c); });
    t.settle();
  }

  // Turns the changes into short text for comparison. Ids come out ascending, as in "1,5", and ids
  // listed beside unknown rows would give "*,5", so a bare "*" also proves that no ids were
  // attached.
  static std::map<std::string, std::string> describe(const RowChanges& changes) {
    std::map<std::string, std::string> out;
    for (const auto& [table, rows] : changes) {
      std::string text;
      if (rows.allRows) text = "*";
      for (const std::int64_t id : rows.rowIds) text += (text.empty() ? "" : ",") + std::to_string(id);
      out[table] = text;
    }
    return out;
  }

  Tracked t;
  Subscription sub;
  std::vector<RowChanges> received;
};

TEST_F(RowChangesTest, FirstRunNamesEveryWatchedTableAsUnknown) {
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(describe(received[0]), (std::map<std::string, std::string>{{"docs", "*"}, {"other", "*"}}));
}

// Expects ids where the write names its rows and "*" where it does not: a delete without WHERE, a
// replace, a writer outside the layer, and a bulk insert of 1000 rows (ids 100 to 1099). The
// two-table case inserts 5 and then updates 1, which gives "1,5".
TEST_F(RowChangesTest, NameTheRowsAWriteChangedWhenTheyAreKnown) {
  using Write = std::function<void(Database&)>;
  struct Case {
    const char* name;
    Write write;
    std::map<std::string, std::string> expected;
  };
  const auto sql = [](const char* text) { return [text](Database& db) { (void)db.execute(text); }; };
  const Case cases[] = {
      {"insert", sql("INSERT INTO docs(id, title) VALUES (7, 'x')"), {{"docs", "7"}}},
      {"update", sql("UPDATE docs SET title = 'y' WHERE id = 1"), {{"docs", "1"}}},
      {"delete", sql("DELETE FROM docs WHERE id = 1"), {{"docs", "1"}}},
      {"delete without where", sql("DELETE FROM docs"), {{"docs", "*"}}},
      {"replace", sql("INSERT OR REPLACE INTO docs(id, title) VALUES (1, 'r')"), {{"docs", "*"}}},
      {"bypassing writer", [](Database& db) { db.notifyTablesChanged({"docs"}); }, {{"docs", "*"}}},
      {"two tables in one transaction",
       [](Database& db) {
         (void)db.transaction([&]() -> Result<void, SqlError> {
           (void)db.execute("INSERT INTO docs(id, title) VALUES (5, 'a')");
           (void)db.execute("UPDATE docs SET title = 'b' WHERE id = 1");
           return db.execute("INSERT INTO other VALUES (9)");
         });
       },
       {{"docs", "1,5"}, {"other", "9"}}},
      {"rolled-back savepoint forgets its rows",
       [](Database& db) {
         (void)db.transaction([&]() -> Result<void, SqlError> {
           (void)db.execute("INSERT INTO docs(id, title) VALUES (5, 'kept')");
           (void)db.transaction([&]() -> Result<void, SqlError> {
             (void)db.execute("INSERT INTO docs(id, title) VALUES (6, 'undone')");
             // Drops id 6 with the savepoint, while id 5 from the outer level is still committed
             // and reported.
             return fail(SqlError{SQLITE_ABORT, SQLITE_ABORT, "undo"});
           });
           return {};
         });
       },
       {{"docs", "5"}}},
      {"more rows than are worth listing",
       [](Database& db) {
         (void)db.execute(
             "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 1099) "
             "INSERT INTO docs(id, title) SELECT i, 'many' FROM n");
       },
       {{"docs", "*"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    received.clear();
    // The cases share one database, so docs is put back to the single row with id 1 before each
    // write.
    ASSERT_THAT(t.db->executeScript("DELETE FROM docs; INSERT INTO docs(id, title) VALUES (1, 'first');"), IsOk());
    t.settle();
    // The reset above is a change to docs itself; settling and then clearing keeps its delivery
    // out of the count of one expected below.
    received.clear();
    c.write(*t.db);
    t.settle();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(describe(received[0]), c.expected);
  }
}

// Ids from separate commits merge into one delivery, here 3 and 1 as "1,3". The write to audit
// neither adds a table nor causes a delivery of its own.
TEST_F(RowChangesTest, CommitsBeforeTheLoopRunsComeAsOneUnion) {
  received.clear();
  ASSERT_THAT(t.db->execute("INSERT INTO docs(id, title) VALUES (3, 'a')"), IsOk());
  ASSERT_THAT(t.db->execute("UPDATE docs SET title = 'b' WHERE id = 1"), IsOk());
  ASSERT_THAT(t.db->execute("INSERT INTO audit VALUES (1)"), IsOk());  // not watched
  t.settle();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(describe(received[0]), (std::map<std::string, std::string>{{"docs", "1,3"}}));
}

class OtherConnectionsTest : public testing::TempDirTest {};

TEST_F(OtherConnectionsTest, AnotherConnectionsCommitReachesTheWatchesWhenFollowed) {
  // A real file is needed, as each ":memory:" connection would get a private database. Both
  // connections must open it with the same key.
  const QString file = path("shared.db");
  auto mine = Database::open(file, std::string("k"));
  ASSERT_THAT(mine, IsOk());
  ASSERT_THAT(mine.value()->executeScript(kSchema), IsOk());
  auto theirs = Database::open(file, std::string("k"));
  ASSERT_THAT(theirs, IsOk());
  // Holds the row count of each delivery, so its size tells how often the query ran and its last
  // value what that run saw.
  std::vector<std::size_t> seen;
  Subscription s = mine.value()->watch("SELECT id FROM docs", {}, {"docs"}).listen([&](const Rows& rows) {
    seen.push_back(rows.size());
  });
  ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 1; }));

  mine.value()->followOtherConnections(std::chrono::milliseconds(10));
  ASSERT_THAT(theirs.value()->execute("INSERT INTO docs(title) VALUES ('second')"), IsOk());
  ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen.back(), 2u);
  // Its own commits are delivered once, as ever; the poll adds nothing.
  ASSERT_THAT(mine.value()->execute("INSERT INTO docs(title) VALUES ('third')"), IsOk());
  ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 3; }));
  // Several 10 ms polling periods, enough for a repeated delivery of the connection's own commit
  // to show up.
  QTest::qWait(60);
  EXPECT_EQ(seen.size(), 3u);

  // An interval of zero stops the following, so the next commit by the other connection must go
  // unnoticed.
  mine.value()->followOtherConnections(std::chrono::milliseconds(0));
  ASSERT_THAT(theirs.value()->execute("INSERT INTO docs(title) VALUES ('fourth')"), IsOk());
  QTest::qWait(60);
  EXPECT_EQ(seen.size(), 3u);
}

// A connection of this process says which tables its commit wrote; a
// commit nobody tells of (another process, here a bare handle) counts for
// every watched table.
TEST_F(OtherConnectionsTest, OnlyTheTablesAConnectionOfThisProcessWroteAreReadAgain) {
  const QString file = path("told.db");
  auto mine = Database::open(file, std::string("k"));
  ASSERT_THAT(mine, IsOk());
  ASSERT_THAT(mine.value()->executeScript(kSchema), IsOk());
  auto theirs = Database::open(file, std::string("k"));
  ASSERT_THAT(theirs, IsOk());
  int docsRuns = 0;
  int otherRuns = 0;
  Subscription docs = mine.value()->watch("SELECT id FROM docs", {}, {"docs"}).listen([&](const Rows&) { ++docsRuns; });
  Subscription other =
      mine.value()->watch("SELECT id FROM other", {}, {"other"}).listen([&](const Rows&) { ++otherRuns; });
  // Both first runs have to be in before the other connection writes; the counts below start from
  // 1 each.
  ASSERT_TRUE(testing::waitUntil([&] { return docsRuns == 1 && otherRuns == 1; }));
  mine.value()->followOtherConnections(std::chrono::milliseconds(10));

  ASSERT_THAT(theirs.value()->execute("INSERT INTO other VALUES (7)"), IsOk());
  ASSERT_TRUE(testing::waitUntil([&] { return otherRuns == 2; }));
  // Gives an unwanted run of the docs query time to happen before its count is checked.
  QTest::qWait(60);
  EXPECT_EQ(docsRuns, 1);
  EXPECT_EQ(otherRuns, 2);

  sqlite3* bare = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &bare, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // The key has to be set before the first statement, or SQLCipher cannot read the file. The last
  // argument is the key's length in bytes.
  ASSERT_EQ(sqlite3_key_v2(bare, "main", "k", 1), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(bare, "INSERT INTO other VALUES (8)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close_v2(bare);
  // The bare handle wrote only other, but no table was named for its commit, so the docs query
  // runs again as well.
  ASSERT_TRUE(testing::waitUntil([&] { return docsRuns == 2 && otherRuns == 3; }));
}

// The rows a connection of this process wrote are named too, so a holder of
// a large list reads only them again; rows nobody can name stay unknown.
TEST_F(OtherConnectionsTest, AConnectionOfThisProcessNamesTheRowsItWrote) {
  const QString file = path("rows.db");
  auto mine = Database::open(file, std::string("k"));
  ASSERT_THAT(mine, IsOk());
  ASSERT_THAT(mine.value()->executeScript(kSchema), IsOk());
  auto theirs = Database::open(file, std::string("k"));
  ASSERT_THAT(theirs, IsOk());
  std::vector<RowChanges> received;
  Subscription s =
      mine.value()->watchRowChanges({"docs"}).listen([&](const RowChanges& c) { received.push_back(c); });
  ASSERT_TRUE(testing::waitUntil([&] { return received.size() == 1; }));
  mine.value()->followOtherConnections(std::chrono::milliseconds(10));

  // Order matters: the third case deletes the row 5 that the first one inserted, and row 1 comes
  // from the schema. An empty set stands for allRows, which is why the check below compares
  // allRows with rows.empty().
  const struct {
    const char* sql;
    std::set<std::int64_t> rows;  // empty: unknown
  } cases[] = {
      {"INSERT INTO docs(id, title) VALUES (5, 'x')", {5}},
      {"UPDATE docs SET title = 'y' WHERE id = 1", {1}},
      {"DELETE FROM docs WHERE id = 5", {5}},
      {"DELETE FROM docs", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    // Forgets the previous delivery, so that front() below belongs to this case's commit.
    received.clear();
    ASSERT_THAT(theirs.value()->execute(c.sql), IsOk());
    ASSERT_TRUE(testing::waitUntil([&] { return !received.empty(); }));
    ASSERT_TRUE(received.front().contains("docs"));
    const TableRowChanges& docs = received.front().at("docs");
    EXPECT_EQ(docs.allRows, c.rows.empty());
    EXPECT_EQ(docs.rowIds, c.rows);
  }
}

}  // namespace
}  // namespace tellwick::sql
