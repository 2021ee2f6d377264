/*
 * Exercises the Database wrapper on real SQLCipher databases, in memory or in the fixture's
 * temporary directory. A test opens a connection, drives it through the public calls, checks the
 * Result values with matchers and, where data matters, reads the rows back through SQL to see what
 * was really stored. Tables of cases run the same steps over many inputs, with SCOPED_TRACE naming
 * the row that fails. Where a test opens a file again with openOk, the earlier connection is
 * closed first by the end of its block, so what is found can only come from the file.
 */
#include "platform/sql/database.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <gmock/gmock.h>
#include <stdexcept>

#include "platform/sql/sql_matchers.h"
#include "support/test_support.h"

namespace tellwick::sql {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A file that cannot be read gives an empty array, so a test that looks for the absence of
// something has to check first that there are bytes at all.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed open is recorded but does not end the test, and the caller gets nullptr. That is why
// each call is followed by an ASSERT_TRUE on the pointer before it is used.
std::unique_ptr<Database> openOk(const QString& path, std::optional<std::string> key = std::nullopt,
                                 OpenOptions options = {}) {
  auto db = Database::open(path, std::move(key), options);
  EXPECT_THAT(db, IsOk());
  return db.ok() ? std::move(db).value() : nullptr;
}

class DatabaseTest : public testing::TempDirTest {};

TEST_F(DatabaseTest, EngineIsSqlCipher) {
  auto db = openOk(":memory:");
  ASSERT_TRUE(db);
  // A plain SQLite pulled in by some other library would answer no row.
  auto rows = db->select("PRAGMA cipher_version");
  ASSERT_THAT(rows, IsOk());
  ASSERT_EQ(rows->size(), 1u);
  auto version = db->cipherVersion();
  ASSERT_THAT(version, IsOk());
  EXPECT_FALSE(version->empty());
}

TEST_F(DatabaseTest, EveryConnectionFindsTextInsideText) {
  auto db = openOk(":memory:");
  ASSERT_TRUE(db);
  // The function has to be there on a freshly opened connection without any further step. An empty
  // search text is found in anything, while NULL on either side gives NULL and not 0.
  const struct {
    const char* sql;
    std::optional<std::int64_t> expected;  // none: NULL
  } cases[] = {
      {"SELECT tellwick_contains('{\"linkedCompendiumId\":\"e-1\"}', 'e-1')", 1},
      {"SELECT tellwick_contains('abc', 'x')", 0},
      {"SELECT tellwick_contains('caf\u00e9 \u20ac5', '\u20ac5')", 1},
      {"SELECT tellwick_contains('abc', '')", 1},
      {"SELECT tellwick_contains('', 'a')", 0},
      {"SELECT tellwick_contains(NULL, 'a')", std::nullopt},
      {"SELECT tellwick_contains('a', NULL)", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    auto row = db->selectOne(c.sql);
    ASSERT_THAT(row, IsOk());
    ASSERT_TRUE(row.value());
    if (c.expected) {
      EXPECT_EQ(row.value()->at(0).asInt(), *c.expected);
    } else {
      // Checked with isNull(), so that a NULL cannot pass for the 0 that means not found.
      EXPECT_TRUE(row.value()->at(0).isNull());
    }
  }
}

TEST_F(DatabaseTest, EncryptedFileOpensOnlyWithItsKey) {
  const QString file = path("project.db");
  const std::string key = "Zm9vYmFyLWtleS1tYXRlcmlhbC0zMi1ieXRlcy1sb25n";
  {
    auto db = openOk(file, key);
    ASSERT_TRUE(db);
    ASSERT_THAT(db->executeScript("CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES ('chapter one draft');"),
                IsOk());
  }
  // Read after the block above has closed the connection. These bytes are also what the file is
  // compared with after each failed open.
  const QByteArray bytes = fileBytes(file);
  ASSERT_FALSE(bytes.isEmpty());
  // An ordinary SQLite file begins with this header in clear text. SQLCipher keeps its salt in
  // those 16 bytes, and the text of the rows is encrypted with the pages.
  EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
  EXPECT_FALSE(bytes.contains("chapter one draft"));

  struct Case {
    const char* name;
    std::optional<std::string> key;
  };
  const Case cases[] = {
      {"another key", std::string("YW5vdGhlci1rZXktdGhhdC1pcy1ub3QtdGhlLXJpZ2h0")},
      {"plain open", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto db = Database::open(file, c.key);
    // With a wrong key, or none, the first page does not make sense and SQLite reports that the
    // file is not a database. Setting a key succeeds whatever its value, so open() has to read
    // from the file to find this out; otherwise the error would only come with the first query.
    ASSERT_THAT(db, FailsWithCode(SQLITE_NOTADB));
    EXPECT_THAT(db.error().message, HasSubstr("not a database"));
    const std::string text = db.error().describe();
    // The error text may contain neither the file's real key nor, just below, the one that was
    // tried.
    EXPECT_THAT(text, Not(HasSubstr(key)));
    if (c.key) {
      EXPECT_THAT(text, Not(HasSubstr(*c.key)));
    }
    // A failed open leaves the file byte for byte as it was, so the right key still opens it after
    // the loop.
    EXPECT_EQ(fileBytes(file), bytes);
  }

  auto db = openOk(file, key);
  ASSERT_TRUE(db);
  auto row = db->selectOne("SELECT body FROM notes");
  ASSERT_THAT(row, IsOk());
  ASSERT_TRUE(row->has_value());
  // The first star opens the Result, the second the optional row inside it. A query without a
  // match is a success with an empty optional, which is why has_value() is checked on its own.
  EXPECT_EQ((**row)["body"].asText(), "chapter one draft");
}

TEST_F(DatabaseTest, PlainFileIsOrdinarySqliteAndRefusesAKey) {
  const QString file = path("plain.db");
  {
    auto db = openOk(file);
    ASSERT_TRUE(db);
    ASSERT_THAT(db->execute("CREATE TABLE t(x)"), IsOk());
  }
  const QByteArray bytes = fileBytes(file);
  // The header is 16 bytes including its closing NUL. The length is given because a QByteArray
  // made from the bare literal would stop before that NUL.
  EXPECT_TRUE(bytes.startsWith(QByteArray("SQLite format 3\0", 16)));

  // A key for a plain file is refused and not ignored: clear pages run through the cipher do not
  // look like a database. The comparison below shows that the file was not encrypted or rewritten
  // along the way.
  auto keyed = Database::open(file, std::string("some-key"));
  EXPECT_THAT(keyed, FailsWithCode(SQLITE_NOTADB));
  EXPECT_EQ(fileBytes(file), bytes);
}

TEST_F(DatabaseTest, OpenOptionsAreHonoured) {
  const QString existing = path("existing.db");
  {
    auto db = openOk(existing);
    ASSERT_TRUE(db);
    ASSERT_THAT(db->execute("CREATE TABLE t(x)"), IsOk());
  }

  // With create switched off a missing file is an error, and the attempt must not leave an empty
  // file behind. The default options did create existing.db above.
  auto missing = Database::open(path("missing.db"), std::nullopt, OpenOptions{.create = false});
  EXPECT_THAT(missing, FailsWithCode(SQLITE_CANTOPEN));
  EXPECT_FALSE(QFile::exists(path("missing.db")));

  // SQLCipher would read an empty key as "no encryption"; a caller must say so.
  auto emptyKey = Database::open(path("empty-key.db"), std::string());
  EXPECT_THAT(emptyKey, FailsWithCode(SQLITE_MISUSE));

  auto readOnly = openOk(existing, std::nullopt, OpenOptions{.readOnly = true});
  ASSERT_TRUE(readOnly);
  // Opening read-only succeeds by itself; the refusal comes with the first write, and reading
  // still works afterwards.
  EXPECT_THAT(readOnly->execute("INSERT INTO t VALUES (1)"), FailsWithCode(SQLITE_READONLY));
  EXPECT_THAT(readOnly->select("SELECT * FROM t"), IsOk());
}

TEST_F(DatabaseTest, ValuesRoundTripThroughBoundParameters) {
  auto db = openOk(":memory:");
  ASSERT_TRUE(db);
  // A column without a declared type keeps every value as it was bound.
  ASSERT_THAT(db->execute("CREATE TABLE t(v)"), IsOk());

  struct Case {
    const char* name;
    Value value;
    const char* sqliteType;
  };
  // The rows sit where a conversion could slip: both ends of the 64-bit range, a real without a
  // fraction, and text that has to be carried by its length, since stopping at the NUL would leave
  // just the a. SQLite binds a null data pointer as NULL, so empty text and an empty blob must not
  // arrive as one.
  const Case cases[] = {
      {"largest integer", Value(INT64_MAX), "integer"},
      {"smallest integer", Value(INT64_MIN), "integer"},
      {"bool", Value(true), "integer"},
      {"real", Value(-2.5e-300), "real"},
      {"whole real stays real", Value(3.0), "real"},
      {"non-ASCII text", Value("Grüße, 東京 — ✍️"), "text"},
      {"text with a NUL inside", Value(std::string("a\0b", 3)), "text"},
      {"empty text is not NULL", Value(""), "text"},
      {"blob with zero bytes", Value(Blob{0x00, 0xff, 0x00, 0x10}), "blob"},
      {"empty blob is not NULL", Value(Blob{}), "blob"},
      {"null", Value::null(), "null"},
      {"empty optional", Value(std::optional<int>()), "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves only the row under test, so the query cannot match one from an earlier case. The last
    // two cases both store NULL and would otherwise be mixed up.
    ASSERT_THAT(db->execute("DELETE FROM t"), IsOk());
    ASSERT_THAT(db->execute("INSERT INTO t(v) VALUES (?)", {c.value}), IsOk());
    // IS and not = because NULL = NULL gives NULL, and the two null cases would find no row. The
    // value is bound twice, once to store it and once to look for it.
    auto row = db->selectOne("SELECT v, typeof(v) AS type FROM t WHERE v IS ?", {c.value});
    ASSERT_THAT(row, IsOk());
    ASSERT_TRUE(row->has_value()) << "the bound value found no match";
    EXPECT_EQ((**row)["v"], c.value) << (**row)["v"].toString();
    // typeof() asks SQLite for the storage class. In SQL 3 equals 3.0, so the match above would
    // not notice a real that was stored as an integer.
    EXPECT_EQ((**row)["type"].asText(), c.sqliteType);
  }
}

TEST_F(DatabaseTest, ErrorsCarrySqliteCodeAndMessage) {
  auto db = openOk(":memory:");
  ASSERT_TRUE(db);
  ASSERT_THAT(db->executeScript("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
                                "INSERT INTO t VALUES (1, 'a');"),
              IsOk());

  struct Case {
    const char* name;
    const char* sql;
    std::vector<Value> args;
    // The primary code gives the family of the error, the extended one the exact reason. A
    // duplicate key and a missing value are both SQLITE_CONSTRAINT and differ only in the extended
    // code; where SQLite has nothing finer, both fields are the same.
    int code;
    int extendedCode;
    const char* message;
  };
  // The last three rows are cases SQLite would not refuse on its own in this way. It reads a
  // parameter that was never bound as NULL, and it compiles only the first statement of a text and
  // leaves the rest to the caller, so the wrapper has to count arguments and look for a second
  // statement.
  const Case cases[] = {
      {"syntax", "SELEC 1", {}, SQLITE_ERROR, SQLITE_ERROR, "syntax error"},
      {"missing table", "SELECT * FROM nowhere", {}, SQLITE_ERROR, SQLITE_ERROR, "no such table: nowhere"},
      {"duplicate key", "INSERT INTO t VALUES (?, 'b')", {1}, SQLITE_CONSTRAINT, SQLITE_CONSTRAINT_PRIMARYKEY,
       "UNIQUE constraint failed: t.id"},
      {"not null", "INSERT INTO t VALUES (2, ?)", {Value::null()}, SQLITE_CONSTRAINT, SQLITE_CONSTRAINT_NOTNULL,
       "NOT NULL constraint failed: t.name"},
      {"too few arguments", "SELECT * FROM t WHERE id = ? AND name = ?", {1}, SQLITE_RANGE, SQLITE_RANGE,
       "takes 2 arguments, 1 given"},
      {"too many arguments", "SELECT 1", {1}, SQLITE_RANGE, SQLITE_RANGE, "takes 0 arguments, 1 given"},
      {"second statement would be dropped", "DELETE FROM t WHERE id = 1; DELETE FROM t", {}, SQLITE_MISUSE,
       SQLITE_MISUSE, "one statement"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second round runs the cached statement: it must fail the same way.
    for (int round = 0; round < 2; ++round) {
      auto result = db->execute(c.sql, c.args);
      ASSERT_THAT(result, FailsWithCode(c.code));
      EXPECT_EQ(result.error().extendedCode, c.extendedCode);
      EXPECT_THAT(result.error().message, HasSubstr(c.message));
    }
  }
  auto rows = db->select("SELECT id, name FROM t");
  ASSERT_THAT(rows, IsOk());
  // The one row is still there, so the refused pair of DELETE statements did not run even its
  // first half, and no failed insert left anything behind.
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_FALSE(db->inTransaction());
}

TEST_F(DatabaseTest, AWriteWithNoRoomLeftSaysTheDiskIsFull) {
  auto db = openOk(path("full.db"));
  ASSERT_TRUE(db);
  ASSERT_THAT(db->executeScript("CREATE TABLE t(body TEXT);"), IsOk());
  // A database held to the pages it has is full the way a full disk is.
  auto pages = db->select("PRAGMA page_count");
  ASSERT_THAT(pages, IsOk());
  ASSERT_THAT(db->execute("PRAGMA max_page_count = " + std::to_string(pages->front().at(0).asInt())), IsOk());
  // 64 KiB does not fit in the free space of the few pages there are, so the insert has to ask for
  // new ones.
  auto written = db->execute("INSERT INTO t VALUES (?)", {std::string(64 * 1024, 'x')});
  ASSERT_THAT(written, FailsWithCode(SQLITE_FULL));
  EXPECT_TRUE(written.error().isDiskFull());

  struct Case {
    const char* name;
    SqlError error;
    bool diskFull;
  };
  // SQLITE_FULL is enough by itself. ENOSPC counts only beside an I/O error, since a system error
  // number can be left over from some earlier call and says nothing about a constraint that
  // failed.
  const Case cases[] = {
      {"full", {SQLITE_FULL, SQLITE_FULL, "database or disk is full"}, true},
      {"no space behind an I/O error", {SQLITE_IOERR, SQLITE_IOERR_FSYNC, "disk I/O error", ENOSPC}, true},
      {"another I/O error", {SQLITE_IOERR, SQLITE_IOERR_WRITE, "disk I/O error", EIO}, false},
      {"no space named by another error", {SQLITE_CONSTRAINT, SQLITE_CONSTRAINT, "refused", ENOSPC}, false},
      {"read only", {SQLITE_READONLY, SQLITE_READONLY, "attempt to write a readonly database"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.isDiskFull(), c.diskFull);
  }
}

TEST_F(DatabaseTest, TransactionsRollBackOnlyTheirOwnLevel) {
  using Body = std::function<Result<void, SqlError>(Database&)>;
  const auto insert = [](Database& db, int id) { return db.execute("INSERT INTO t(id) VALUES (?)", {id}); };
  // The body runs inside an outer transaction. outerOk is what that transaction should report, and
  // kept holds the ids left in the table afterwards.
  struct Case {
    const char* name;
    Body body;
    bool outerOk;
    std::vector<std::int64_t> kept;
  };
  const Case cases[] = {
      {"a failed statement in a nested transaction undoes only that savepoint",
       [&](Database& db) -> Result<void, SqlError> {
         if (auto r = insert(db, 1); !r) return r;
         // The nested level inserts 2 and then 1 again, which breaks the primary key. Its
         // savepoint is rolled back and takes 2 along, while the 1 of the outer level stays. The
         // outer body does not pass the error on and goes on to 3, so {1, 3} is kept.
         auto inner = db.transaction([&]() -> Result<void, SqlError> {
           if (auto r = insert(db, 2); !r) return r;
           return insert(db, 1);  // duplicate key
         });
         EXPECT_FALSE(inner.ok());
         // The failed level ended only its own savepoint; the outer transaction is still open.
         EXPECT_TRUE(db.inTransaction());
         return insert(db, 3);
       },
       true,
       {1, 3}},
      {"an outer failure undoes a nested transaction that succeeded",
       [&](Database& db) -> Result<void, SqlError> {
         if (auto r = insert(db, 1); !r) return r;
         auto inner = db.transaction([&] { return insert(db, 2); });
         EXPECT_TRUE(inner.ok());
         // A nested success only releases its savepoint into the level above. Nothing is final
         // before the outer commit, so this error undoes 2 as well as 1.
         return db.execute("INSERT INTO nowhere VALUES (1)");
       },
       false,
       {}},
      {"three levels: the middle one fails, the innermost goes with it",
       [&](Database& db) -> Result<void, SqlError> {
         if (auto r = insert(db, 1); !r) return r;
         auto middle = db.transaction([&]() -> Result<void, SqlError> {
           if (auto r = insert(db, 2); !r) return r;
           if (auto r = db.transaction([&] { return insert(db, 3); }); !r) return r;
           // The body makes this error itself although each of its statements worked: what counts
           // is the Result it returns. The innermost level had already succeeded into this one, so
           // 2 and 3 go together and {1, 4} remains.
           return fail(SqlError{SQLITE_ABORT, SQLITE_ABORT, "caller gave up"});
         });
         EXPECT_FALSE(middle.ok());
         return insert(db, 4);
       },
       true,
       {1, 4}},
      {"an exception caught by the outer body undoes only the nested level",
       [&](Database& db) -> Result<void, SqlError> {
         if (auto r = insert(db, 1); !r) return r;
         try {
           (void)db.transaction([&]() -> Result<void, SqlError> {
             (void)insert(db, 2);
             // The exception leaves through the nested transaction() call, which rolls 2 back on
             // the way. The outer body catches it and returns an empty Result, which means
             // success, so 1 is committed.
             throw std::runtime_error("boom");
           });
         } catch (const std::runtime_error&) {
         }
         return {};
       },
       true,
       {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new in-memory database for each case, as the cases use the same ids.
    auto db = openOk(":memory:");
    ASSERT_TRUE(db);
    ASSERT_THAT(db->execute("CREATE TABLE t(id INTEGER PRIMARY KEY)"), IsOk());
    auto outcome = db->transaction([&] { return c.body(*db); });
    EXPECT_EQ(outcome.ok(), c.outerOk);
    // Whichever way the outer transaction ended, none may be left open on the connection.
    EXPECT_FALSE(db->inTransaction());
    auto rows = db->select("SELECT id FROM t ORDER BY id");
    ASSERT_THAT(rows, IsOk());
    std::vector<std::int64_t> ids;
    for (const Row& r : *rows) ids.push_back(r.at(0).asInt());
    EXPECT_EQ(ids, c.kept);
  }
}

TEST_F(DatabaseTest, ExceptionInTransactionRollsBackAndPropagates) {
  auto db = openOk(":memory:");
  ASSERT_TRUE(db);
  ASSERT_THAT(db->execute("CREATE TABLE t(id INTEGER PRIMARY KEY)"), IsOk());
  // Here nobody catches the exception between the two levels, so both are undone on its way out: 2
  // with the savepoint and 1 with the outer transaction. The caller still gets the same exception
  // and not an error Result.
  EXPECT_THROW((void)db->transaction([&]() -> Result<void, SqlError> {
    (void)db->execute("INSERT INTO t VALUES (1)");
    (void)db->transaction([&]() -> Result<void, SqlError> {
      (void)db->execute("INSERT INTO t VALUES (2)");
      throw std::runtime_error("boom");
    });
    return {};
  }),
               std::runtime_error);
  // A transaction left open here would make the BEGIN of the next one fail.
  EXPECT_FALSE(db->inTransaction());
  auto count = db->selectOne("SELECT count(*) FROM t");
  ASSERT_THAT(count, IsOk());
  EXPECT_EQ((**count).at(0).asInt(), 0);
  // The connection is usable for the next transaction.
  EXPECT_THAT(db->transaction([&] { return db->execute("INSERT INTO t VALUES (3)"); }), IsOk());
}

TEST_F(DatabaseTest, ReportsRowIdAndChangesOfTheLastStatement) {
  auto db = openOk(":memory:");
  ASSERT_TRUE(db);
  ASSERT_THAT(db->executeScript("CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER);"
                                "INSERT INTO t VALUES (10, 0), (11, 0), (12, 1);"),
              IsOk());
  // Rows 10 and 11 have n = 0 and row 12 does not, hence two changes.
  ASSERT_THAT(db->transaction([&] { return db->execute("UPDATE t SET n = 5 WHERE n = 0"); }), IsOk());
  EXPECT_EQ(db->changes(), 2);  // not spoiled by the COMMIT that followed
  ASSERT_THAT(db->execute("INSERT INTO t(n) VALUES (7)"), IsOk());
  // The insert leaves the id out, and SQLite gives an INTEGER PRIMARY KEY one more than the
  // largest in the table: 12 + 1.
  EXPECT_EQ(db->lastInsertRowId(), 13);
}

TEST_F(DatabaseTest, UpsertBehavesLikeInsertOnConflictUpdate) {
  // One upsert call and what it should report. The steps of a case run in order on the same table,
  // so a later one meets the rows of those before it.
  struct Step {
    std::vector<std::pair<std::string, Value>> values;
    UpsertOutcome outcome;
  };
  struct Case {
    const char* name;
    const char* schema;
    const char* table;
    std::vector<std::string> keys;
    std::vector<Step> steps;
    const char* query;
    std::vector<std::vector<Value>> expected;
  };
  // Only the full key decides: d1 with t2 is a new row although d1 is already there, while d1 with
  // t1 meets the first row and moves its position from 1 to 9. With nothing but key columns there
  // is nothing to change, yet the existing row is still reported as updated. The last case uses
  // SQL keywords as names, so it works only if upsert quotes the table and the columns.
  const Case cases[] = {
      {"single key: insert, then update the same key",
       "CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT, note TEXT DEFAULT 'kept')",
       "prefs",
       {"key"},
       {{{{"key", "theme"}, {"value", "dark"}}, UpsertOutcome::inserted},
        {{{"key", "theme"}, {"value", "light"}}, UpsertOutcome::updated},
        {{{"key", "font"}, {"value", "serif"}}, UpsertOutcome::inserted}},
       "SELECT key, value, note FROM prefs ORDER BY key",
       {{"font", "serif", "kept"}, {"theme", "light", "kept"}}},
      {"composite key: only the full key matches",
       "CREATE TABLE document_tags(document_id TEXT, tag_id TEXT, position INTEGER,"
       " PRIMARY KEY (document_id, tag_id))",
       "document_tags",
       {"document_id", "tag_id"},
       {{{{"document_id", "d1"}, {"tag_id", "t1"}, {"position", 1}}, UpsertOutcome::inserted},
        {{{"document_id", "d1"}, {"tag_id", "t2"}, {"position", 2}}, UpsertOutcome::inserted},
        {{{"document_id", "d1"}, {"tag_id", "t1"}, {"position", 9}}, UpsertOutcome::updated}},
       "SELECT document_id, tag_id, position FROM document_tags ORDER BY tag_id",
       {{"d1", "t1", 9}, {"d1", "t2", 2}}},
      {"only key columns: an existing row is left alone",
       "CREATE TABLE seen(id TEXT PRIMARY KEY, at TEXT DEFAULT 'first')",
       "seen",
       {"id"},
       {{{{"id", "a"}}, UpsertOutcome::inserted}, {{{"id", "a"}}, UpsertOutcome::updated}},
       "SELECT id, at FROM seen",
       {{"a", "first"}}},
      {"quoted names from our own constants",
       "CREATE TABLE \"order\"(\"group\" TEXT PRIMARY KEY, \"select\" INTEGER)",
       "order",
       {"group"},
       {{{{"group", "g"}, {"select", 1}}, UpsertOutcome::inserted},
        {{{"group", "g"}, {"select", 2}}, UpsertOutcome::updated}},
       "SELECT \"group\", \"select\" FROM \"order\"",
       {{"g", 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto db = openOk(":memory:");
    ASSERT_TRUE(db);
    ASSERT_THAT(db->execute(c.schema), IsOk());
    for (const Step& s : c.steps) {
      auto outcome = db->upsert(c.table, s.values, c.keys);
      ASSERT_THAT(outcome, IsOk());
      EXPECT_EQ(*outcome, s.outcome);
    }
    auto rows = db->select(c.query);
    ASSERT_THAT(rows, IsOk());
    std::vector<std::vector<Value>> got;
    for (const Row& r : *rows) got.push_back(r.values());
    // The reported outcomes could be right while the data is not, so the whole table is compared
    // too, in the order the query fixes.
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(DatabaseTest, UpsertRefusesAKeyWithoutValue) {
  auto db = openOk(":memory:");
  ASSERT_TRUE(db);
  ASSERT_THAT(db->execute("CREATE TABLE t(id TEXT PRIMARY KEY, v TEXT)"), IsOk());
  // The first call names a key column that has no value, the second names no key at all. SQLite
  // allows NULL in a TEXT PRIMARY KEY, and any number of them, so without this check a row with no
  // id could be inserted anew by each call.
  EXPECT_THAT(db->upsert("t", {{"v", "x"}}, {"id"}), FailsWithCode(SQLITE_MISUSE));
  EXPECT_THAT(db->upsert("t", {{"v", "x"}}, {}), FailsWithCode(SQLITE_MISUSE));
  auto count = db->selectOne("SELECT count(*) FROM t");
  ASSERT_THAT(count, IsOk());
  // The refusal has to come before anything is written.
  EXPECT_EQ((**count).at(0).asInt(), 0);
}

TEST_F(DatabaseTest, UserVersionIsStoredInTheFile) {
  const QString file = path("versioned.db");
  {
    auto db = openOk(file, std::string("k"));
    ASSERT_TRUE(db);
    auto initial = db->userVersion();
    ASSERT_THAT(initial, IsOk());
    // SQLite starts a new file at 0, so this number cannot be told from a version that was never
    // set.
    EXPECT_EQ(*initial, 0);
    ASSERT_THAT(db->setUserVersion(41), IsOk());
  }
  // A second connection, so 41 can only have come from the file, through its encryption.
  auto db = openOk(file, std::string("k"));
  ASSERT_TRUE(db);
  auto version = db->userVersion();
  ASSERT_THAT(version, IsOk());
  EXPECT_EQ(*version, 41);
}

TEST_F(DatabaseTest, QuotedIdentifiersCannotEscapeTheirQuotes) {
  auto db = openOk(":memory:");
  ASSERT_TRUE(db);
  struct Case {
    const char* name;
    std::string identifier;
    std::string quoted;
  };
  // A quote inside a name is written twice, the SQL way, and the whole is put between quotes. In
  // the last row the quote after x is doubled and so does not end the name; the rest, DROP
  // included, stays part of it.
  const Case cases[] = {
      {"plain", "documents", "\"documents\""},
      {"keyword", "order", "\"order\""},
      {"embedded quote", "say \"hi\"", "\"say \"\"hi\"\"\""},
      {"statement inside", "x\"; DROP TABLE keep; --", "\"x\"\"; DROP TABLE keep; --\""},
  };
  ASSERT_THAT(db->execute("CREATE TABLE keep(x)"), IsOk());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quoteIdentifier(c.identifier), c.quoted);
    ASSERT_THAT(db->execute("CREATE TABLE " + quoteIdentifier(c.identifier) + "(v)"), IsOk());
    // The bound parameter compares the raw name with what SQLite stored, without going through the
    // quoting under test.
    auto found = db->selectOne("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", {c.identifier});
    ASSERT_THAT(found, IsOk());
    EXPECT_TRUE(found->has_value());
  }
  auto keep = db->selectOne("SELECT name FROM sqlite_master WHERE name = 'keep'");
  ASSERT_THAT(keep, IsOk());
  // The table is still there, so the DROP was read as part of a name and never run.
  EXPECT_TRUE(keep->has_value());
}

TEST_F(DatabaseTest, StatementsEvictedFromTheCacheStillGiveTheirOwnResults) {
  auto db = openOk(":memory:");
  ASSERT_TRUE(db);
  // More distinct statements than the cache holds, each run twice.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 200; ++i) {
      SCOPED_TRACE(i);
      // The number is joined into the text and not bound, so each i is a statement of its own. The
      // bound 1000 makes the sum tell which one answered: i = 7 must give 1007, and a statement
      // mixed up with another shows at once. In the second round the texts come back after many
      // others have passed through the cache.
      auto row = db->selectOne("SELECT ? + " + std::to_string(i) + " AS n", {1000});
      ASSERT_THAT(row, IsOk());
      ASSERT_TRUE(row->has_value());
      EXPECT_EQ((**row)["n"].asInt(), 1000 + i);
    }
  }
}

TEST_F(DatabaseTest, TheFileAndItsJournalsAreForTheirOwnerOnly) {
  const QString file = path("owner.db");
  {
    // The file exists before the database is opened, so open() has to narrow the permissions of a
    // file it did not create itself.
    QFile wide(file);
    ASSERT_TRUE(wide.open(QIODevice::WriteOnly));  // an existing file made readable by all
    wide.close();
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
  }
  auto db = Database::open(file, std::nullopt);
  ASSERT_TRUE(db);
  // WAL mode makes SQLite put the -wal and -shm files beside the database. They are removed when
  // the last connection closes, so db has to stay open while the loop looks at them.
  ASSERT_TRUE(db.value()->executeScript("PRAGMA journal_mode = WAL; CREATE TABLE t (x); INSERT INTO t VALUES (1);"));
  for (const QString& created : {file, file + "-wal", file + "-shm"}) {
    ASSERT_TRUE(QFileInfo::exists(created)) << created.toStdString();
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The mask keeps only the bits of group and others, so each of them must be off whatever the
    // owner has. The next check makes sure the owner can still write.
    EXPECT_EQ(QFile::permissions(created) & others, QFileDevice::Permissions()) << created.toStdString();
    EXPECT_TRUE(QFile::permissions(created) & QFileDevice::WriteOwner) << created.toStdString();
  }
}

TEST_F(DatabaseTest, SelectEachHandsOverTheRowsReadBeforeAnError) {
  auto db = Database::open(path("each.db"), std::nullopt);
  ASSERT_TRUE(db);
  ASSERT_TRUE(db.value()->executeScript(
      "CREATE TABLE t (x); INSERT INTO t VALUES (1), (2), (-9223372036854775808), (4);"));
  std::vector<std::int64_t> seen;
  // abs() of the smallest integer overflows: an error at the third row.
  auto read = db.value()->selectEach("SELECT abs(x) AS v FROM t ORDER BY rowid", {},
                                     [&](const Row& row) { seen.push_back(row["v"].asInt()); });
  EXPECT_FALSE(read);
  // Reading in rowid order needs no sorting, so abs() is worked out row by row and the first two
  // rows are handed over before the third fails; the 4 is never reached. A caller has to expect
  // that its function has already run for some rows when the result is an error.
  EXPECT_THAT(seen, ::testing::ElementsAre(1, 2));
}

}  // namespace
}  // namespace tellwick::sql
