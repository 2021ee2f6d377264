/*
 * Checks the repair of idea board and pin rows whose required values are missing, and the two
 * wrappers that start this repair when a read fails. Each test gets an empty in-memory database
 * and creates the loosely typed tables it needs, because the repair has to cope with a table that
 * is not there. The repair functions run first on their own; later tests reach them through a
 * failing read callback and through an error on a watched stream, and look at the stored title to
 * see whether the repair ran.
 */
#include <gmock/gmock.h>

#include "core/database/app_database.h"
#include "core/database/migrations/board_pin_repair.h"
#include "platform/sql/database.h"
#include "support/test_support.h"

namespace tellwick::database {
namespace {

// The synced shape: no defaults, no constraints.
constexpr const char* kBoards =
    "CREATE TABLE idea_boards (id TEXT PRIMARY KEY, project_id TEXT, title TEXT, description TEXT, sort_order "
    "INTEGER, view_mode TEXT, created_at TEXT, updated_at TEXT)";
constexpr const char* kPins =
    "CREATE TABLE idea_board_pins (id TEXT PRIMARY KEY, board_id TEXT, caption TEXT, notes TEXT, sort_order INTEGER, "
    "z_index INTEGER, rotation REAL, created_at TEXT, updated_at TEXT)";

class BoardPinRepairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = sql::Database::open(QStringLiteral(":memory:"), std::nullopt);
    ASSERT_TRUE(opened);
    connection_ = std::move(opened).value();
    db_ = std::make_unique<AppDatabase>(*connection_);
  }
  void exec(const std::string& statement) { ASSERT_TRUE(connection_->execute(statement)) << statement; }
  // Joins the columns of one row with |, using the SQL-like form of each value. Text keeps its
  // quotes, so '' (empty), NULL and 0 stay distinct, and an empty first column still gets its
  // separator.
  std::string text(const std::string& select) {
    auto row = connection_->selectOne(select);
    EXPECT_TRUE(row && row.value()) << select;
    if (!row || !row.value()) return {};
    std::string out;
    for (const auto& value : row.value()->values()) out += (out.empty() ? "" : "|") + value.toString();
    return out;
  }

  // Declared before db_, which is built on it: members are destroyed in reverse order, so db_ goes
  // first.
  std::unique_ptr<sql::Database> connection_;
  std::unique_ptr<AppDatabase> db_;
};

TEST_F(BoardPinRepairTest, MissingValuesAreMendedAndOrphansDeleted) {
  exec(kBoards);
  exec(kPins);
  // Title, description and sort_order get fixed defaults and the blank view_mode counts as
  // missing. updated_at has no fixed default and is taken from created_at, 'c'.
  exec("INSERT INTO idea_boards (id, project_id, title, view_mode, created_at) VALUES ('b', 'p', NULL, ' ', 'c')");
  // A project_id of spaces counts as none, so this board is deleted rather than mended.
  exec("INSERT INTO idea_boards (id, project_id, title) VALUES ('orphan', '  ', 'x')");
  // The reverse of the board's dates: created_at is missing and is filled from updated_at, 'u'.
  exec("INSERT INTO idea_board_pins (id, board_id, caption, updated_at) VALUES ('pin', 'b', '', 'u')");
  // Neither an empty id nor a missing board_id can be mended, so this pin and the next are deleted
  // and the count ends at 1.
  exec("INSERT INTO idea_board_pins (id, board_id) VALUES ('', 'b')");
  exec("INSERT INTO idea_board_pins (id, board_id) VALUES ('loose', NULL)");

  ASSERT_TRUE(repairBoardsTableDefaults(*db_));
  ASSERT_TRUE(repairPinsTableDefaults(*db_));

  EXPECT_EQ(text("SELECT title, description, sort_order, view_mode, created_at, updated_at FROM idea_boards"),
            "'Untitled'|''|0|'masonry'|'c'|'c'");
  EXPECT_EQ(text("SELECT COUNT(*) FROM idea_boards"), "1");
  // An empty caption is a value, not a missing one.
  EXPECT_EQ(text("SELECT caption, notes, z_index, created_at FROM idea_board_pins"), "''|''|0|'u'");
  EXPECT_EQ(text("SELECT COUNT(*) FROM idea_board_pins"), "1");
}

// Nothing to repair counts as success. The view has the right name and null values, but SQLite
// cannot update a plain view, so the repair has to pass it by without an error.
TEST_F(BoardPinRepairTest, MissingOrUnwritableTablesAreLeftAlone) {
  EXPECT_TRUE(repairBoardsTableDefaults(*db_));
  EXPECT_TRUE(repairPinsTableDefaults(*db_));
  exec("CREATE VIEW idea_boards AS SELECT NULL AS id, NULL AS project_id, NULL AS title");
  EXPECT_TRUE(repairBoardsTableDefaults(*db_));
}

// The error's type alone does not decide: a FormatError counts when its text tells of a null value
// and not otherwise.
TEST_F(BoardPinRepairTest, NullReadErrorsAreRecognised) {
  struct Case {
    const char* name;
    DatabaseError error;
    bool expected;
  };
  const Case cases[] = {
      {"a null value", NullValueError{"idea_boards", "title", "missing"}, true},
      {"a text that tells of null", FormatError{"Null check operator used on a null value"}, true},
      {"a plain SQL error", sql::SqlError{1, 1, "no such table: idea_boards"}, false},
      {"a format error", FormatError{"not a date"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isBoardNullabilityReadError(c.error), c.expected);
  }
}

TEST_F(BoardPinRepairTest, ReadWithRepairRetriesOnceAfterANullValue) {
  exec(kBoards);
  exec("INSERT INTO idea_boards (id, project_id, title) VALUES ('b', 'p', NULL)");
  struct Case {
    const char* name;
    std::vector<DatabaseError> failures;  // the first reads fail with these, the rest succeed
    int expectedReads;
    bool expectedOk;
    bool expectRepair;
  };
  const Case cases[] = {
      {"a plain error passes on at once", {sql::SqlError{1, 1, "no such table"}}, 1, false, false},
      {"a null value then success", {NullValueError{"idea_boards", "title", "null"}}, 2, true, true},
      {"a null value twice",
       {NullValueError{"idea_boards", "title", "first"}, NullValueError{"idea_boards", "title", "second"}},
       2,
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case may have mended the title, so it is made NULL again; otherwise the check at
    // the end could not tell whether this case ran the repair.
    exec("UPDATE idea_boards SET title = NULL");
    int reads = 0;
    auto result = runBoardReadWithRepair<int>(*db_, [&]() -> Result<int, DatabaseError> {
      // index is the number of this read from 0. With one failure, read 0 fails, the repair runs
      // and read 1 gives 42, so reads ends at 2.
      const int index = reads++;
      if (index < static_cast<int>(c.failures.size())) return fail(c.failures[index]);
      return 42;
    });
    EXPECT_EQ(reads, c.expectedReads);
    EXPECT_EQ(result.ok(), c.expectedOk);
    if (!c.expectedOk) {
      EXPECT_EQ(result.error().message(), c.failures.back().message());  // the last error reaches the caller
    }
    // The repair happens between the two reads, so the title is mended even when the second read
    // fails too.
    EXPECT_EQ(text("SELECT title FROM idea_boards"), c.expectRepair ? "'Untitled'" : "NULL");
  }
}

// Stream errors arrive as text, so a null read is known by its message. Such an error starts the
// repair and is kept from the listener, while other errors pass through and the stream goes on: 2
// still arrives after both.
TEST_F(BoardPinRepairTest, WatchDropsNullReadErrorsAndRepairs) {
  exec(kBoards);
  exec("INSERT INTO idea_boards (id, project_id, title) VALUES ('b', 'p', NULL)");
  StreamController<int> source;
  std::vector<int> values;
  std::vector<std::string> errors;
  Stream<int> watched = watchWithBoardRepair(*db_, source.stream());
  Subscription sub = watched.listen([&](const int& v) { values.push_back(v); },
                                    [&](const std::string& e) { errors.push_back(e); });

  source.add(1);
  // No event loop runs in this test, so the repair must be done by the time addError() returns.
  source.addError("Null check operator used on a null value: idea_boards.title");
  EXPECT_EQ(text("SELECT title FROM idea_boards"), "'Untitled'");  // the repair ran
  source.addError("no such table: idea_board_links");
  source.add(2);

  EXPECT_EQ(values, (std::vector<int>{1, 2}));
  EXPECT_EQ(errors, (std::vector<std::string>{"no such table: idea_board_links"}));
}

}  // namespace
}  // namespace tellwick::database
