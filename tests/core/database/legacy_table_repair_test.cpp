// Older plain tables, made the way the sqlite3 tool would have left them,
// opened through the typed database's open strategy.

#include <gmock/gmock.h>

#include "core/database/app_database.h"
#include "core/database/migrations/legacy_table_repair.h"
#include "core/database/tables/table_base.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"
#include "support/test_support.h"

namespace tellwick::database {
namespace {

using ::testing::ElementsAreArray;

// Builds an old table on a raw connection first and only then opens the typed database over it, so
// that the repair meets the table as an existing file would present it. Tests compare the layout
// and the rows before and after that open.
class LegacyTableRepairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The typed database works on the old connection, so it has to go before that connection is
    // replaced. This matters because the table-driven tests call SetUp() again for each case.
    db_.reset();
    auto opened = sql::Database::open(QStringLiteral(":memory:"), std::nullopt);
    ASSERT_TRUE(opened);
    connection_ = std::move(opened).value();
  }

  void exec(const std::string& statement) {
    ASSERT_TRUE(connection_->execute(statement)) << statement;
  }
  void script(const std::string& statements) { ASSERT_TRUE(connection_->executeScript(statements)) << statements; }

  // Runs the open strategy; gives its outcome.
  Result<void, DatabaseError> openTyped() {
    // Kept in the fixture rather than in a local, so that a test can ask the same object to open a
    // second time.
    db_ = AppDatabase::powersync(*connection_, nullptr);
    return db_->ensureOpen();
  }

  // name|type|notnull|pk|default, one text per column.
  std::vector<std::string> layout(const std::string& table) {
    std::vector<std::string> out;
    auto rows = connection_->select("PRAGMA table_info(\"" + table + "\")");
    EXPECT_TRUE(rows);
    for (const auto& row : rows.value()) {
      out.push_back(row["name"].asText() + "|" + row["type"].asText() + "|" + row["notnull"].asText() + "|" +
                    row["pk"].asText() + "|" + row["dflt_value"].asText());
    }
    return out;
  }

  // The layout the table's own definition gives.
  std::vector<std::string> expectedLayout(const std::string& table) {
    // Creates the table in a second empty database from its typed definition, so the expectation
    // follows the definition and needs no copy of it here.
    auto fresh = sql::Database::open(QStringLiteral(":memory:"), std::nullopt);
    EXPECT_TRUE(fresh);
    AppDatabase scratch(*fresh.value());
    EXPECT_TRUE(fresh.value()->execute(scratch.tableNamed(table)->createTableStatement()));
    // layout() reads through connection_, so the new database takes its place for one call. Only
    // the pointers change hands; scratch still refers to the same database object. The second swap
    // must come before the return, or the test's own database would be destroyed with fresh.
    std::swap(connection_, fresh.value());
    auto out = layout(table);
    std::swap(connection_, fresh.value());
    return out;
  }

  // Reads a single row, so a select over several rows needs an ORDER BY or an aggregate to give a
  // definite answer. Text appears in quotes, which keeps the number 1 apart from the text '1'.
  std::string rowText(const std::string& select) {
    auto row = connection_->selectOne(select);
    EXPECT_TRUE(row && row.value()) << select;
    if (!row || !row.value()) return {};
    std::string out;
    for (const auto& value : row.value()->values()) out += (out.empty() ? "" : "|") + value.toString();
    return out;
  }

  std::unique_ptr<sql::Database> connection_;
  std::unique_ptr<AppDatabase> db_;
};

// Each older table must end with exactly the layout of its current definition, its values moved to
// the new column names and the gaps filled. The fixtures mix renamed columns, absent columns and
// null or blank values.
TEST_F(LegacyTableRepairTest, OlderLayoutsAreRebuiltWithTheirValues) {
  struct Case {
    const char* table;
    const char* fixture;   // the older table and its rows
    // Names the new columns, so it would fail on a table that was not rebuilt.
    const char* select;    // read after the open
    const char* expected;  // Value::toString of each column, joined with |
  };
  // Renamed columns keep their values: tool_type becomes type, and a board's name becomes its
  // title. Missing keys get a made-up value with a number, such as legacy_comment_1. Some gaps are
  // filled from a neighbour: the comment's end offset takes the start offset 4, and updated_at
  // takes created_at. An is_external of 7 becomes 1. The two scratchpad entries of p1 shrink to
  // the one updated last; 'older' sorts after 'newer', so MAX(content) giving 'newer' shows that
  // the older row is gone.
  const Case cases[] = {
      {"canvas_drawings",
       "CREATE TABLE canvas_drawings (id TEXT PRIMARY KEY, board_id TEXT, project_id TEXT, tool_type TEXT, "
       "color TEXT, x REAL, created_at TEXT);"
       "INSERT INTO canvas_drawings VALUES ('d1', 'b1', 'p1', 'rectangle', 'FF00FF00', 3.5, '2024-01-01');"
       "INSERT INTO canvas_drawings VALUES ('d2', 'b1', 'p1', '  ', NULL, NULL, NULL);",
       "SELECT id, type, stroke_color_hex, x, y, stroke_width, project_id, created_at, updated_at FROM "
       "canvas_drawings ORDER BY id",
       "'d1'|'rectangle'|'FF00FF00'|3.5|0.0|2.0|'p1'|'2024-01-01'|'2024-01-01'"},
      {"document_snapshots",
       "CREATE TABLE document_snapshots (id TEXT PRIMARY KEY, document_id TEXT, project_id TEXT, title TEXT, "
       "content TEXT, created_at TEXT, is_auto INTEGER);"
       "INSERT INTO document_snapshots VALUES ('s1', 'doc', 'p1', 'Before edit', '{}', '2024-02-02', 1);",
       "SELECT id, name, is_auto, project_id FROM document_snapshots", "'s1'|'Before edit'|1|'p1'"},
      {"comments",
       "CREATE TABLE comments (id TEXT, document_id TEXT, project_id TEXT, anchor_node_id TEXT, "
       "anchor_start_offset INTEGER, body TEXT, author TEXT, created_at TEXT, is_external INTEGER, "
       "parent_comment_id TEXT);"
       "INSERT INTO comments VALUES (NULL, 'doc', 'p1', '', 4, 'Reply', 'Ann', '2024-03-03', 7, 'c0');",
       "SELECT id, anchor_node_id, anchor_end_offset, author_name, is_external, parent_comment_id, project_id "
       "FROM comments",
       "'legacy_comment_1'|'unknown'|4|'Ann'|1|'c0'|'p1'"},
      {"idea_board_pins",
       "CREATE TABLE idea_board_pins (id TEXT PRIMARY KEY, board_id TEXT, project_id TEXT, title TEXT, "
       "content TEXT, color TEXT);"
       "INSERT INTO idea_board_pins VALUES ('pin', '', 'p1', 'Cap', 'Body', '#fff');",
       "SELECT board_id, caption, notes, color_hex, project_id, z_index, rotation FROM idea_board_pins",
       "'legacy_board_1'|'Cap'|'Body'|'#fff'|'p1'|0|0.0"},
      {"idea_board_links",
       "CREATE TABLE idea_board_links (id TEXT, board_id TEXT, project_id TEXT, entity_type TEXT);"
       "INSERT INTO idea_board_links VALUES ('l1', 'b1', 'p1', NULL);",
       "SELECT id, entity_type, entity_id, project_id FROM idea_board_links", "'l1'|'unknown'|'legacy_entity_1'|'p1'"},
      {"idea_boards",
       "CREATE TABLE idea_boards (id TEXT PRIMARY KEY, project_id TEXT, name TEXT, view_mode TEXT);"
       "INSERT INTO idea_boards VALUES ('b1', NULL, 'Moods', '');",
       "SELECT project_id, title, view_mode, sort_order FROM idea_boards", "'legacy_project_1'|'Moods'|'masonry'|0"},
      {"scratchpad_entries",
       "CREATE TABLE scratchpad_entries (id TEXT PRIMARY KEY, project_id TEXT, content TEXT, updated_at TEXT);"
       "INSERT INTO scratchpad_entries VALUES ('x2', 'p1', 'newer', '2024-05-01');"
       "INSERT INTO scratchpad_entries VALUES ('x1', 'p1', 'older', '2024-01-01');",
       "SELECT COUNT(*), MAX(content) FROM scratchpad_entries", "1|'newer'"},
      {"chat_messages",
       "CREATE TABLE chat_messages (id TEXT PRIMARY KEY, project_id TEXT, content TEXT, created_at TEXT);"
       "INSERT INTO chat_messages VALUES ('m1', 'p1', 'Hi', '2024-06-06');",
       "SELECT id, row_id, role, timestamp FROM chat_messages", "'m1'|1|'assistant'|'2024-06-06'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    // All cases run in one test, so each needs a new empty database; the tables of the case before
    // would otherwise be repaired again.
    SetUp();
    script(c.fixture);
    auto opened = openTyped();
    ASSERT_TRUE(opened) << opened.error().message();
    // The order of the columns counts as well as their types, defaults and keys.
    EXPECT_THAT(layout(c.table), ElementsAreArray(expectedLayout(c.table)));
    EXPECT_EQ(rowText(c.select), c.expected);
    // No working table may remain after a successful rebuild. An underscore matches any character
    // in LIKE, so it is escaped to mean itself.
    EXPECT_EQ(rowText("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '\\_legacy%' ESCAPE '\\'"), "0");
  }
}

// A tool type of spaces is treated like a missing one and becomes 'freehand'; the null colour
// becomes 'FF000000'.
TEST_F(LegacyTableRepairTest, BlankToolTypeAndMissingColourFallBack) {
  script(
      "CREATE TABLE canvas_drawings (id TEXT PRIMARY KEY, board_id TEXT, tool_type TEXT, color TEXT);"
      "INSERT INTO canvas_drawings VALUES ('d', 'b', '  ', NULL);");
  ASSERT_TRUE(openTyped());
  EXPECT_EQ(rowText("SELECT type, stroke_color_hex FROM canvas_drawings"), "'freehand'|'FF000000'");
}

// Small differences from the definition are no reason to rebuild: an extra column in comments must
// survive. The canvas_drawings table here lacks many columns, yet it is listed in ps_synced_tables
// and so stays as it is.
TEST_F(LegacyTableRepairTest, TablesThatNeedNoRebuildKeepTheirRowsAndLayout) {
  struct Case {
    const char* name;
    const char* fixture;
    const char* table;
  };
  const Case cases[] = {
      {"a board table whose view_mode default is lower case",
       "CREATE TABLE idea_boards (id TEXT NOT NULL, project_id TEXT NOT NULL, title TEXT NOT NULL, description TEXT "
       "NOT NULL DEFAULT '', cover_pin_id TEXT, sort_order INTEGER NOT NULL DEFAULT (0), created_at TEXT NOT NULL, "
       "updated_at TEXT NOT NULL, view_mode TEXT NOT NULL DEFAULT 'masonry', viewport_x REAL, viewport_y REAL, "
       "viewport_scale REAL, PRIMARY KEY (id))",
       "idea_boards"},
      {"a comments table with an extra column",
       "CREATE TABLE comments (id TEXT NOT NULL, document_id TEXT NOT NULL, project_id TEXT, anchor_node_id TEXT NOT "
       "NULL, anchor_start_offset INTEGER NOT NULL, anchor_end_offset INTEGER NOT NULL, body TEXT NOT NULL, author_id "
       "TEXT, author_name TEXT NOT NULL, created_at TEXT NOT NULL, resolved_at TEXT, is_external INTEGER NOT NULL "
       "DEFAULT 0, parent_comment_id TEXT, extra TEXT, PRIMARY KEY (id))",
       "comments"},
      {"a table the sync layer installed",
       "CREATE TABLE ps_synced_tables (name TEXT PRIMARY KEY NOT NULL);"
       "INSERT INTO ps_synced_tables VALUES ('canvas_drawings');"
       "CREATE TABLE canvas_drawings (id TEXT PRIMARY KEY, board_id TEXT, type TEXT)",
       "canvas_drawings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    script(c.fixture);
    // Taken before the open, because the expected layout is the fixture's own and not that of the
    // definition.
    const auto before = layout(c.table);
    ASSERT_TRUE(openTyped());
    EXPECT_EQ(layout(c.table), before);
  }
}

// Unlike the board table in the test above, view_mode has no default here, and that is enough for
// a rebuild although no column is missing. The stored 'grid' must win over the default that the
// new table brings.
TEST_F(LegacyTableRepairTest, ABoardTableWithoutTheViewModeDefaultIsRebuilt) {
  script(
      "CREATE TABLE idea_boards (id TEXT NOT NULL, project_id TEXT NOT NULL, title TEXT NOT NULL, description TEXT "
      "NOT NULL DEFAULT '', cover_pin_id TEXT, sort_order INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, "
      "updated_at TEXT NOT NULL, view_mode TEXT NOT NULL, viewport_x REAL, viewport_y REAL, viewport_scale REAL, "
      "PRIMARY KEY (id));"
      "INSERT INTO idea_boards (id, project_id, title, created_at, updated_at, view_mode) "
      "VALUES ('b', 'p', 'T', 'c', 'u', 'grid')");
  ASSERT_TRUE(openTyped());
  EXPECT_THAT(layout("idea_boards"), ElementsAreArray(expectedLayout("idea_boards")));
  EXPECT_EQ(rowText("SELECT view_mode, created_at FROM idea_boards"), "'grid'|'c'");
}

// A working table left by an interrupted repair is renamed back when the real table is gone, as
// for comments. When the real table exists, as for chat_messages, the leftover is kept and logged,
// since it may hold rows found nowhere else. The name starting with x would match an unescaped
// underscore pattern and must not be taken for a leftover.
TEST_F(LegacyTableRepairTest, LeftoverWorkingTablesGetTheirNameBackOrStayForReview) {
  script(
      "CREATE TABLE _legacy_comments_repair (id TEXT, document_id TEXT, body TEXT);"
      "INSERT INTO _legacy_comments_repair VALUES ('c1', 'doc', 'Kept');"
      "CREATE TABLE _legacy_chat_messages_repair (id TEXT);"
      "CREATE TABLE chat_messages (id TEXT NOT NULL, row_id INTEGER NOT NULL, project_id TEXT NOT NULL, role TEXT "
      "NOT NULL, content TEXT NOT NULL, timestamp TEXT NOT NULL, PRIMARY KEY (id));"
      "CREATE TABLE xlegacy_comments_repair (id TEXT)");
  // Has to exist before the open, which is when the message is logged.
  LogCapture log;
  ASSERT_TRUE(openTyped());
  // The recovered table is then rebuilt like any older one.
  EXPECT_THAT(layout("comments"), ElementsAreArray(expectedLayout("comments")));
  // The leftover had no author column, so the name falls back to 'Author', while id and body come
  // through the rename and the rebuild unchanged.
  EXPECT_EQ(rowText("SELECT id, body, author_name FROM comments"), "'c1'|'Kept'|'Author'");
  EXPECT_TRUE(log.contains(QStringLiteral("Legacy repair backup preserved for manual review: _legacy_chat_messages_repair")));
  EXPECT_EQ(rowText("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('_legacy_chat_messages_repair', "
                    "'xlegacy_comments_repair')"),
            "2");
}

// A rebuild that fails midway must leave the old table under its own name with its layout and
// rows, and the open must report the failure instead of going on with a table of the wrong shape.
TEST_F(LegacyTableRepairTest, AFailedCopyLeavesTheFileAsItWasAndFailsTheOpen) {
  script(
      "CREATE TABLE idea_board_links (id TEXT, board_id TEXT);"
      "INSERT INTO idea_board_links VALUES ('l1', 'b1');");
  // Make the copy statement itself fail: the working table name is taken by a view.
  exec("CREATE VIEW _legacy_idea_board_links_repair AS SELECT 1 AS x");
  const auto before = layout("idea_board_links");
  LogCapture log;
  auto opened = openTyped();
  ASSERT_FALSE(opened);
  EXPECT_TRUE(log.contains(QStringLiteral("Legacy table repair copy failed for idea_board_links")));
  EXPECT_EQ(layout("idea_board_links"), before);
  EXPECT_EQ(rowText("SELECT id, board_id FROM idea_board_links"), "'l1'|'b1'");
  // Asking the same object again must not turn the failed open into a success.
  EXPECT_FALSE(db_->ensureOpen());  // the failure is kept
}

// Forms of a default that mean the same must compare equal. Outer spaces, nested parentheses and
// one pair of quotes are dropped and letters become upper case, so " ( ('x') ) " gives X. An empty
// default stays distinct from no default, and a lone quote is kept because it has no partner.
TEST(LegacyDefaultNormalisation, ComparedForms) {
  struct Case {
    std::optional<std::string> input;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"'masonry'", "MASONRY"}, {"(0)", "0"},          {"\"0.0\"", "0.0"}, {" ( ('x') ) ", "X"},
      {"''", ""},               {std::nullopt, std::nullopt}, {"'", "'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.value_or("<none>"));
    EXPECT_EQ(normalizeSqlDefaultValue(c.input), c.expected);
  }
}

}  // namespace
}  // namespace tellwick::database
