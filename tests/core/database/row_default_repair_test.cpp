/*
 * Checks the start-up repairs that fill missing values in the documents and projects tables and
 * thin out duplicate scratchpad entries. Each test builds a table in an in-memory database,
 * inserts damaged rows, runs a repair through AppDatabase and reads the rows back over the same
 * connection. A statement trace on that connection collects the SQL that runs, so the tests can
 * also judge how many writes a repair made and which counts it issued. The trace records the
 * tests' own statements too, so a test that counts statements empties the list just before the
 * repair.
 */
#include <sqlcipher/sqlite3.h>

#include <algorithm>

#include <gmock/gmock.h>

#include <QTimeZone>

#include "core/database/app_database.h"
#include "core/database/migrations/row_default_repair.h"
#include "platform/sql/database.h"
#include "platform/time/date_time.h"
#include "support/test_support.h"

namespace tellwick::database {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The shape the synced tables have: no defaults, no constraints.
constexpr const char* kDocuments =
    "CREATE TABLE documents (id TEXT PRIMARY KEY, project_id TEXT, title TEXT, content TEXT, content_version INTEGER, "
    "content_markdown TEXT, sort_order INTEGER, depth INTEGER, is_expanded INTEGER, is_folder INTEGER, "
    "include_in_compile INTEGER, document_type TEXT, status TEXT, word_count INTEGER, character_count INTEGER, "
    "local_version INTEGER, is_deleted INTEGER, created_at TEXT, updated_at TEXT, metadata_json TEXT)";
constexpr const char* kProjects =
    "CREATE TABLE projects (id TEXT PRIMARY KEY, title TEXT, project_type TEXT, current_word_count INTEGER, "
    "status TEXT, created_at TEXT, updated_at TEXT)";

class RowDefaultRepairTest : public ::testing::Test {
 protected:
  // The trace is attached after AppDatabase is built, so statements run by its constructor are not
  // recorded. The fixture passes itself as the trace context, which is how the static callback
  // reaches statements_.
  void SetUp() override {
    auto opened = sql::Database::open(QStringLiteral(":memory:"), std::nullopt);
    ASSERT_TRUE(opened);
    connection_ = std::move(opened).value();
    db_ = std::make_unique<AppDatabase>(*connection_);
    sqlite3_trace_v2(connection_->handle(), SQLITE_TRACE_STMT, &RowDefaultRepairTest::trace, this);
  }

  // ASSERT_TRUE in a helper returns from the helper alone, so after a failed statement the calling
  // test is marked failed but runs on.
  void exec(const std::string& statement) { ASSERT_TRUE(connection_->execute(statement)) << statement; }

  // Returns a copy of the single row. A failed query or an empty result is recorded as a failure
  // and gives an empty Row, so the caller can continue without dereferencing a missing value.
  sql::Row row(const std::string& statement) {
    auto found = connection_->selectOne(statement);
    EXPECT_TRUE(found && found.value()) << statement;
    return found && found.value() ? *found.value() : sql::Row();
  }

  // Picks out statements whose text begins with UPDATE or DELETE; rfind with position 0 can match
  // at the very start and nowhere else. INSERT and CREATE statements are not reported, so an empty
  // result does not rule those out.
  std::vector<std::string> writes() const {
    std::vector<std::string> out;
    for (const auto& s : statements_) {
      if (s.rfind("UPDATE", 0) == 0 || s.rfind("DELETE", 0) == 0) out.push_back(s);
    }
    return out;
  }

  // For SQLITE_TRACE_STMT the third argument is the prepared statement. sqlite3_sql gives its text
  // with parameters unexpanded, so the tests match on the SQL as written and not on bound values.
  // The text belongs to the statement, so it is copied into the list.
  static int trace(unsigned, void* self, void* stmt, void*) {
    if (const char* text = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))) {
      static_cast<RowDefaultRepairTest*>(self)->statements_.emplace_back(text);
    }
    return 0;
  }

  // Declared before db_, which is built on it, so that it is destroyed after db_.
  std::unique_ptr<sql::Database> connection_;
  std::unique_ptr<AppDatabase> db_;
  std::vector<std::string> statements_;
};

TEST_F(RowDefaultRepairTest, DocumentsGetTheirDefaults) {
  exec(kDocuments);
  struct Case {
    const char* name;
    const char* id;
    const char* insert;
    const char* expected;  // title|type|include|folder|status|words|local|deleted|metadata
  };
  // The defaults depend on the row. In case b the row is a folder, so its blank type becomes
  // 'folder' and include_in_compile becomes 0, while case a, with no is_folder, gets 'chapter' and
  // 1. A title or type of spaces counts as missing, but values already present, such as 'scene'
  // and 'final', are kept.
  const Case cases[] = {
      {"a document missing everything", "a", "INSERT INTO documents (id, project_id) VALUES ('a', 'p')",
       "Untitled|chapter|1|0|draft|0|1|0|{}"},
      {"a folder with a blank type", "b",
       "INSERT INTO documents (id, project_id, title, is_folder, document_type) VALUES "
       "('b', 'p', 'Part', 1, '  ')",
       "Part|folder|0|1|draft|0|1|0|{}"},
      {"a blank title", "c",
       "INSERT INTO documents (id, project_id, title, document_type, status) VALUES "
       "('c', 'p', ' ', 'scene', 'final')",
       "Untitled|scene|1|0|final|0|1|0|{}"},
  };
  for (const Case& c : cases) exec(c.insert);
  statements_.clear();
  ASSERT_TRUE(repairDocumentsTableDefaults(*db_));
  // Every row rewritten once, whatever it lacks: large rows are costly to write.
  EXPECT_EQ(std::count_if(statements_.begin(), statements_.end(),
                          [](const std::string& s) { return s.rfind("UPDATE", 0) == 0; }),
            1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = c.id;
    // In SQL, joining anything to NULL with || gives NULL, so one column left unmended spoils the
    // whole of v and cannot go unnoticed.
    const sql::Row r =
        row("SELECT title || '|' || document_type || '|' || include_in_compile || '|' || is_folder || '|' || status || "
            "'|' || word_count || '|' || local_version || '|' || is_deleted || '|' || metadata_json AS v, created_at, "
            "updated_at, content, content_markdown FROM documents WHERE id = '" +
            id + "'");
    EXPECT_EQ(r["v"].asText(), c.expected);
    EXPECT_EQ(r["content"].asText(), "");
    EXPECT_FALSE(r["created_at"].isNull());
    EXPECT_EQ(r["created_at"], r["updated_at"]);  // both mended from one time
  }
}

// Many rows go in batches, each row rewritten once, and the start is told
// how far the repair has come after every batch.
TEST_F(RowDefaultRepairTest, ManyRowsAreMendedInBatchesThatReportProgress) {
  exec(kDocuments);
  exec("CREATE TABLE n (i INTEGER)");
  // The recursive query counts from 1 to 1200, and the next statement turns each number into a
  // document 'd1' to 'd1200' that has a title but lacks the other defaults.
  exec("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1200) INSERT INTO n SELECT i FROM c");
  exec("INSERT INTO documents (id, project_id, title) SELECT 'd' || i, 'p', 'T' FROM n");
  std::vector<std::pair<std::int64_t, std::int64_t>> reports;
  db_->setRepairProgress([&](std::int64_t done, std::int64_t total) { reports.emplace_back(done, total); });
  statements_.clear();
  ASSERT_TRUE(repairDocumentsTableDefaults(*db_));
  using Report = std::pair<std::int64_t, std::int64_t>;
  // 1200 rows go as 500, 500 and 200. The first report comes before any row is mended, so three
  // batches give four reports but three UPDATE statements.
  EXPECT_THAT(reports, ElementsAre(Report{0, 1200}, Report{500, 1200}, Report{1000, 1200}, Report{1200, 1200}));
  EXPECT_EQ(std::count_if(statements_.begin(), statements_.end(),
                          [](const std::string& s) { return s.rfind("UPDATE", 0) == 0; }),
            3);
  EXPECT_EQ(row("SELECT COUNT(*) AS c FROM documents WHERE status = 'draft' AND content = ''")["c"].asInt(), 1200);
}

// A stop asked for during the repair (a quit at start-up) ends it at the
// next batch: the batches before it are whole, the rows after it untouched,
// and the next open mends what is left.
TEST_F(RowDefaultRepairTest, AStopEndsTheRepairBetweenBatchesAndTheNextOpenMendsTheRest) {
  exec(kDocuments);
  exec("CREATE TABLE n (i INTEGER)");
  exec("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1200) INSERT INTO n SELECT i FROM c");
  exec("INSERT INTO documents (id, project_id, title) SELECT 'd' || i, 'p', 'T' FROM n");
  bool stop = false;
  // The report of 0 leaves stop false, so the first batch runs; the report of 500 sets it, and the
  // repair has to notice before it starts the second batch.
  db_->setRepairProgress([&](std::int64_t done, std::int64_t) { stop = done >= 500; });
  db_->setStopRequested([&] { return stop; });
  auto stopped = repairDocumentsTableDefaults(*db_);
  ASSERT_FALSE(stopped);
  EXPECT_THAT(stopped.error().message(), HasSubstr("stopped"));
  // Every row is whole or untouched: all its values mended, or none.
  EXPECT_EQ(row("SELECT COUNT(*) AS c FROM documents WHERE status = 'draft' AND content = '' AND word_count = 0 "
                "AND metadata_json = '{}'")["c"].asInt(),
            500);
  // 1200 rows less the first batch of 500 leaves 700, each still NULL in all four columns checked.
  // Together with the 500 above this accounts for every row, so none is half mended.
  EXPECT_EQ(row("SELECT COUNT(*) AS c FROM documents WHERE status IS NULL AND content IS NULL AND word_count IS NULL "
                "AND metadata_json IS NULL")["c"].asInt(),
            700);
  // The progress callback is still set and would raise stop again once 500 rows are done, so the
  // stop check itself has to be removed for the second run to finish.
  db_->setStopRequested(nullptr);
  ASSERT_TRUE(repairDocumentsTableDefaults(*db_));
  EXPECT_EQ(row("SELECT COUNT(*) AS c FROM documents WHERE status = 'draft' AND content = ''")["c"].asInt(), 1200);
}

TEST_F(RowDefaultRepairTest, RowsWithoutIdOrProjectAreDeletedBeforeAnyDefault) {
  exec(kDocuments);
  exec(
      "INSERT INTO documents (id, project_id, title) VALUES ('keep', 'p', 'T'), (' ', 'p', NULL), "
      "('blank-project', '', NULL), ('no-project', NULL, 'T')");
  // SQLite accepts NULL in a TEXT primary key of an ordinary table, so a row with no id can really
  // occur. The explicit rowid gives this one an identity of its own.
  exec("INSERT INTO documents (rowid, id, project_id) VALUES (99, NULL, 'p')");
  ASSERT_TRUE(repairDocumentsTableDefaults(*db_));
  auto rows = connection_->select("SELECT id FROM documents");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows.value().size(), 1u);
  EXPECT_EQ(rows.value()[0]["id"].asText(), "keep");
}

TEST_F(RowDefaultRepairTest, RulesForMissingColumnsAreLeftOut) {
  // An UPDATE that names a column the table lacks fails as a whole, so the repair has to build its
  // statement from the columns that exist. The three nullable columns here must still be mended.
  exec("CREATE TABLE documents (id TEXT, project_id TEXT, title TEXT, is_folder INTEGER, document_type TEXT)");
  exec("INSERT INTO documents VALUES ('a', 'p', NULL, NULL, NULL)");
  ASSERT_TRUE(repairDocumentsTableDefaults(*db_));
  for (const auto& s : statements_) EXPECT_THAT(s, Not(HasSubstr("content_markdown")));
  EXPECT_EQ(row("SELECT title || '|' || is_folder || '|' || document_type AS v FROM documents")["v"].asText(),
            "Untitled|0|chapter");
}

TEST_F(RowDefaultRepairTest, NothingToMendIssuesOnlyTheCount) {
  exec(kDocuments);
  exec(kProjects);
  // A complete row, with values in the column order of kDocuments. Empty content and
  // content_markdown count as present, unlike a blank title, and the times 'c' and 'u' pass
  // because they are not empty, whatever they say.
  exec(
      "INSERT INTO documents VALUES ('a', 'p', 'T', '', 0, '', 0, 0, 1, 0, 1, 'chapter', 'draft', 0, 0, 1, 0, "
      "'c', 'u', '{}')");
  exec("INSERT INTO projects VALUES ('p', 'T', 'novel', 0, 'active', 'c', 'u')");
  statements_.clear();
  ASSERT_TRUE(repairProjectsTableDefaults(*db_));
  ASSERT_TRUE(repairDocumentsTableDefaults(*db_));
  // The two id deletes of the document repair run always; no UPDATE does.
  EXPECT_THAT(writes(), ElementsAre(HasSubstr("DELETE FROM documents WHERE id IS NULL"),
                                    HasSubstr("DELETE FROM documents WHERE project_id IS NULL")));
  EXPECT_THAT(statements_, Contains(HasSubstr("SELECT COUNT(*) AS cnt FROM projects WHERE")));
}

// The count at every open reads a partial index of the rows to mend, never
// the whole table, and a row that needs mending is still found through it.
TEST_F(RowDefaultRepairTest, TheCountsReadOnlyAnIndexOfTheRowsToMend) {
  exec(kDocuments);
  exec(kProjects);
  exec("INSERT INTO projects VALUES ('p', 'T', 'novel', 0, 'active', 'c', 'u')");
  statements_.clear();
  ASSERT_TRUE(repairProjectsTableDefaults(*db_));
  ASSERT_TRUE(repairDocumentsTableDefaults(*db_));
  for (const char* table : {"projects", "documents"}) {
    SCOPED_TRACE(table);
    const std::string prefix = std::string("SELECT COUNT(*) AS cnt FROM ") + table + " WHERE";
    const auto counted = std::find_if(statements_.begin(), statements_.end(),
                                      [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
    ASSERT_NE(counted, statements_.end());
    // The query text is joined into a new string before select runs. The trace then appends to
    // statements_, which may move its elements, so counted must not be read after this call.
    auto plan = connection_->select("EXPLAIN QUERY PLAN " + *counted);
    ASSERT_TRUE(plan);
    std::string details;
    for (const sql::Row& step : plan.value()) details += step["detail"].asText() + "\n";
    EXPECT_THAT(details, HasSubstr(std::string("tellwick_") + table + "_to_mend_"));
    // The newline ties the match to a plan line that ends at the table name, which is a bare table
    // scan. A scan that goes on to name an index is still allowed.
    EXPECT_THAT(details, Not(HasSubstr("SCAN " + std::string(table) + "\n")));
  }
  // A row broken after the index was made is in it, and is mended.
  exec("UPDATE projects SET status = NULL WHERE id = 'p'");
  ASSERT_TRUE(repairProjectsTableDefaults(*db_));
  EXPECT_EQ(row("SELECT status FROM projects WHERE id = 'p'")["status"].asText(), "active");
}

TEST_F(RowDefaultRepairTest, ProjectsGetTheirDefaults) {
  exec(kProjects);
  exec(
      "INSERT INTO projects VALUES ('a', 'T', NULL, NULL, ' ', NULL, NULL), "
      "('b', 'T', 'screenplay', 5, 'archived', '2024-01-01', NULL)");
  statements_.clear();
  ASSERT_TRUE(repairProjectsTableDefaults(*db_));
  // Both rows lack something different, yet one UPDATE has to mend them together.
  EXPECT_THAT(writes(), ElementsAre(HasSubstr("UPDATE projects SET"))) << "one pass over the table";
  const sql::Row a = row("SELECT * FROM projects WHERE id = 'a'");
  EXPECT_EQ(a["project_type"].asText(), "general");
  EXPECT_EQ(a["current_word_count"].asInt(), 0);
  EXPECT_EQ(a["status"].asText(), "active");
  EXPECT_FALSE(a["created_at"].isNull());
  EXPECT_EQ(a["created_at"], a["updated_at"]);
  const sql::Row b = row("SELECT * FROM projects WHERE id = 'b'");
  EXPECT_EQ(b["project_type"].asText(), "screenplay");
  // The missing updated_at is taken from the row's own created_at and not from the current time.
  EXPECT_EQ(b["updated_at"].asText(), "2024-01-01");
}

TEST_F(RowDefaultRepairTest, ScratchpadKeepsTheLatestEntryPerProject) {
  exec("CREATE TABLE scratchpad_entries (id TEXT PRIMARY KEY, project_id TEXT, content TEXT, updated_at TEXT)");
  exec(
      "INSERT INTO scratchpad_entries VALUES ('old', 'p1', 'a', '2024-01-01'), ('new', 'p1', 'b', '2024-03-01'), "
      "('mid', 'p1', 'c', '2024-02-01'), ('only', 'p2', 'd', '2024-01-01'), ('n1', NULL, 'e', '1'), "
      "('n2', NULL, 'f', '2')");
  // Of the three p1 entries the one from March stays. Rows with a NULL project are not treated as
  // duplicates of each other, so n1 and n2 both survive.
  ASSERT_TRUE(deduplicateScratchpadEntries(*db_));
  std::vector<std::string> ids;
  auto rows = connection_->select("SELECT id FROM scratchpad_entries ORDER BY id");
  ASSERT_TRUE(rows);
  for (const auto& r : rows.value()) ids.push_back(r["id"].asText());
  EXPECT_THAT(ids, ElementsAre("n1", "n2", "new", "only"));
}

TEST_F(RowDefaultRepairTest, ScratchpadComparesStoredTimesNotTheirTexts) {
  // 10:00 local at +02:00 is 08:00 UTC, before the row stamped 09:00Z.
  DateTime::setLocalTimeZone(QTimeZone(2 * 3600));
  exec("CREATE TABLE scratchpad_entries (id TEXT PRIMARY KEY, project_id TEXT, content TEXT, updated_at TEXT)");
  // Compared as text, 'T10:00' sorts after 'T09:00' and the wrong row would win, so the times have
  // to be parsed before they are compared.
  exec(
      "INSERT INTO scratchpad_entries VALUES ('local', 'p1', 'a', '2024-05-01T10:00:00.000'), "
      "('utc', 'p1', 'b', '2024-05-01T09:00:00.000Z')");
  const auto repaired = deduplicateScratchpadEntries(*db_);
  // The zone is a static setting that would carry over into later tests, so it is reset before the
  // first assertion that could leave the test early.
  DateTime::resetLocalTimeZone();
  ASSERT_TRUE(repaired);
  EXPECT_EQ(row("SELECT group_concat(id) AS ids FROM scratchpad_entries")["ids"].asText(), "utc");
}

TEST_F(RowDefaultRepairTest, MissingTablesAreLeftAlone) {
  ASSERT_TRUE(repairProjectsTableDefaults(*db_));
  ASSERT_TRUE(repairDocumentsTableDefaults(*db_));
  ASSERT_TRUE(deduplicateScratchpadEntries(*db_));
  EXPECT_TRUE(writes().empty());
}

}  // namespace
}  // namespace tellwick::database
