/*
 * Checks idea boards, their pins and links, and the canvas drawings on them, starting from
 * incomplete rows that raw SQL puts into loosely defined tables. Reads must fill gaps with
 * defaults, skip rows with blank ids and repair what a default cannot cover. Deletions must take
 * exactly the rows they name, and a failed one must leave the data as it was. The watch test
 * writes with raw SQL as well, so changes have to be noticed on the connection and not in the
 * operations class. Board and drawing operations share the same database, which lets one board be
 * followed through all four tables.
 */
#include "core/database/operations/idea_board_operations.h"

#include <gmock/gmock.h>

#include "core/database/operations/canvas_drawing_operations.h"
#include "core/database/table_test_support.h"

namespace tellwick::database {
namespace {

using testing::DatabaseTest;
using ::testing::ElementsAre;

// Rows as other devices and older versions left them, written with raw SQL
// into the tables as the sync layer makes them.
class IdeaBoardOperationsTest : public DatabaseTest {
 protected:
  // The synced shape accepts NULL and blank ids, which the tests insert on purpose. Drawings are
  // included because deleting a board removes them too.
  void SetUp() override {
    DatabaseTest::SetUp();
    createSyncedShape(db().ideaBoards());
    createSyncedShape(db().ideaBoardPins());
    createSyncedShape(db().ideaBoardLinks());
    createSyncedShape(db().canvasDrawings());
  }
  IdeaBoardOperations ops() { return IdeaBoardOperations(db()); }
  // Runs several statements separated by semicolons and prints the script on failure. The ASSERT
  // ends this helper only, not the test that called it.
  void exec(const std::string& script) { ASSERT_TRUE(connection().executeScript(script)) << script; }
  // The argument follows FROM, so it is a table name with an optional WHERE clause, such as
  // "idea_boards WHERE id = 'b'".
  std::int64_t count(const std::string& where) { return rawRow("SELECT COUNT(*) AS n FROM " + where)["n"].asInt(); }
  // Works for any row type with an id and keeps the order of the rows, so the matchers can check
  // sorting.
  template <class Row>
  static std::vector<std::string> ids(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.id);
    return out;
  }
};

TEST_F(IdeaBoardOperationsTest, LegacyRowsReadWithTheirDefaultsAndBlankOnesNever) {
  // Among the boards, 'old' is NULL wherever it can be, 'first' and 'second' tie on sort order 1,
  // two have blank ids and one belongs to project q. The pins add a blank id, a NULL id and one
  // with an empty board id. The drawings differ in z-index: 5 for 'top', NULL for 'bottom'.
  exec(
      "INSERT INTO idea_boards (id, project_id, title, description, sort_order, view_mode, created_at, updated_at) "
      "VALUES ('old', 'p', NULL, NULL, NULL, NULL, NULL, NULL),"
      " ('second', 'p', 'B', '', 1, 'canvas', '2024-01-02T00:00:00Z', '2024-01-02T00:00:00Z'),"
      " ('first', 'p', 'A', '', 1, 'canvas', '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z'),"
      " ('', 'p', 'blank id', '', 0, 'canvas', '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z'), ('  ', 'p', 'spaces', "
      "'', 0, 'canvas', '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z'),"
      " ('other', 'q', 'elsewhere', '', 0, 'canvas', '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z');"
      "INSERT INTO idea_board_pins (id, board_id, caption, notes, sort_order, z_index, rotation, created_at, "
      "updated_at, project_id) VALUES ('pin', 'old', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'p'),"
      " (' ', 'old', '', '', 0, 0, 0, '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z', 'p'), (NULL, 'old', '', '', 0, "
      "0, 0, '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z', 'p'),"
      " ('loose', '', '', '', 0, 0, 0, '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z', 'p');"
      "INSERT INTO idea_board_links (id, board_id, entity_type, entity_id, created_at, project_id) VALUES"
      " ('link', 'old', NULL, NULL, NULL, 'p'), ('', 'old', 'character', 'c', '2024-01-01T00:00:00Z', 'p');"
      "INSERT INTO canvas_drawings (id, board_id, type, x, y, stroke_color_hex, stroke_width, z_index, created_at,"
      " updated_at, project_id) VALUES ('top', 'old', 'arrow', 1, 2, '80112233', 3, 5, '2024-01-01T00:00:00Z', "
      "'2024-01-01T00:00:00Z', 'p'),"
      " ('bottom', 'old', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'p'), ('  ', 'old', 'line', 0, 0,"
      " 'FF000000', 2, 0, '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z', 'p')");

  auto boards = ops().getBoardsForProject("p");
  ASSERT_TRUE(boards.ok()) << boards.error().message();
  // A NULL sort order sorts as 0; equal orders by creation, then id.
  EXPECT_THAT(ids(boards.value()), ElementsAre("old", "first", "second"));
  // Refers into the list held by boards, which therefore has to stay alive and unchanged while the
  // fields are checked.
  const IdeaBoardRow& old = boards.value().front();
  EXPECT_EQ(old.title, "Untitled");
  EXPECT_EQ(old.description, "");
  EXPECT_EQ(old.sortOrder, 0);
  EXPECT_EQ(old.viewMode, "masonry");
  // A missing creation time reads as roughly the present. Five minutes leave room for a slow run,
  // yet would expose a fallback to a fixed old date.
  EXPECT_LT((DateTime::nowUtc() - old.createdAt), std::chrono::minutes(5));
  // The lookup by id has to apply the same defaults as the list.
  EXPECT_EQ(ops().getBoardById("old").value()->title, "Untitled");

  auto pins = ops().getPinsForBoard("old");
  ASSERT_TRUE(pins.ok()) << pins.error().message();
  // The pins with an id of one space and with a NULL id also belong to 'old', and neither may
  // appear.
  ASSERT_THAT(ids(pins.value()), ElementsAre("pin"));
  EXPECT_EQ(pins.value()[0].caption, "");
  EXPECT_EQ(pins.value()[0].zIndex, 0);
  EXPECT_EQ(pins.value()[0].rotation, 0.0);
  // The table holds 'p' in this column, yet the pin is returned without a project id. Callers
  // cannot take the project from the pin row.
  EXPECT_EQ(pins.value()[0].projectId, std::nullopt);
  EXPECT_EQ(ops().countPinsForBoard("old").value(), 1);
  // One and not two: 'loose' carries project 'p' but has no board id, so it does not count. The
  // counts also skip the blank ids, in line with the lists.
  EXPECT_EQ(ops().countPinsForProject("p").value(), 1);
  EXPECT_EQ(ops().countPinsForProject("none").value(), 0);

  auto links = ops().getLinksForBoard("old");
  ASSERT_TRUE(links.ok()) << links.error().message();
  ASSERT_THAT(ids(links.value()), ElementsAre("link"));
  EXPECT_EQ(links.value()[0].entityType, "");
  EXPECT_EQ(links.value()[0].projectId, std::nullopt);
  // The one link to this character has an empty id, so the entity lookup must hide it just as the
  // board lookup does.
  EXPECT_THAT(ops().getLinksForEntity("character", "c").value(), ::testing::IsEmpty());

  auto drawings = CanvasDrawingOperations(db()).getDrawingsForBoard("old");
  ASSERT_TRUE(drawings.ok()) << drawings.error().message();
  // The NULL z-index of 'bottom' counts as 0 and sorts below the 5 of 'top', although 'top' was
  // inserted first.
  ASSERT_THAT(ids(drawings.value()), ElementsAre("bottom", "top"));
  const CanvasDrawingRow& bottom = drawings.value()[0];
  EXPECT_EQ(bottom.type, "freehand");
  EXPECT_EQ(bottom.strokeColorHex, "FF000000");
  EXPECT_EQ(bottom.strokeWidth, 2.0);
  EXPECT_EQ(bottom.x, 0.0);
  EXPECT_EQ(bottom.projectId, std::nullopt);
  // A stored colour passes through untouched; the default is for missing values only.
  EXPECT_EQ(drawings.value()[1].strokeColorHex, "80112233");
}

TEST_F(IdeaBoardOperationsTest, AReadThatMeetsAMissingValueRepairsOnceAndReadsAgain) {
  // The board without a project goes in the repair; its neighbour is mended.
  exec(
      "INSERT INTO idea_boards (id, project_id, title, sort_order, created_at, updated_at) VALUES"
      " ('lost', NULL, 'x', 0, '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z'), ('kept', 'p', NULL, 0, NULL, "
      "'2024-01-01T00:00:00Z')");
  // A board without a project has no usable default. The first read fails on it, the repair drops
  // the row and the second read finds nothing, so the result is a success without a value.
  auto lost = ops().getBoardById("lost");
  ASSERT_TRUE(lost.ok()) << lost.error().message();
  EXPECT_FALSE(lost.value().has_value());
  EXPECT_EQ(count("idea_boards"), 1);
  // Nobody asked for 'kept', which shows that the repair covers the table and not just the
  // requested row.
  EXPECT_EQ(rawRow("SELECT title FROM idea_boards WHERE id = 'kept'")["title"].asText(), "Untitled");

  // A repair that cannot mend (a view) leaves the second failure to the caller.
  exec(
      "DROP TABLE idea_boards; CREATE VIEW idea_boards AS SELECT 'v' AS id, NULL AS project_id, '2024-01-01T00:00:00Z' "
      "AS title, "
      "'' AS description, NULL AS cover_pin_id, 0 AS sort_order, '2024-01-01T00:00:00Z' AS created_at, "
      "'2024-01-01T00:00:00Z' AS updated_at, "
      "'canvas' AS view_mode, NULL AS viewport_x, NULL AS viewport_y, NULL AS viewport_scale");
  // SQLite refuses to change rows through a plain view, so the NULL project survives the repair.
  // The read must then give up with the NULL error instead of repairing again and again.
  auto failed = ops().getBoardById("v");
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().is<NullValueError>()) << failed.error().message();
}

// Each table starts with one row for 'b' and one for 'keep', so a count of 1 afterwards means that
// exactly the rows of 'b' have gone.
TEST_F(IdeaBoardOperationsTest, DeleteBoardTakesEverythingOfThatBoardAndNothingElse) {
  exec(
      "INSERT INTO idea_boards (id, project_id, title) VALUES ('b', 'p', 'B'), ('keep', 'p', 'K');"
      "INSERT INTO idea_board_pins (id, board_id) VALUES ('p1', 'b'), ('p2', 'keep');"
      "INSERT INTO idea_board_links (id, board_id) VALUES ('l1', 'b'), ('l2', 'keep');"
      "INSERT INTO canvas_drawings (id, board_id) VALUES ('d1', 'b'), ('d2', 'keep')");
  // Deleting an unknown board succeeds and removes nothing; otherwise the counts below would be
  // too low.
  ASSERT_TRUE(ops().deleteBoard("unknown"));
  ASSERT_TRUE(ops().deleteBoard("b"));
  for (const char* table : {"idea_boards", "idea_board_pins", "idea_board_links", "canvas_drawings"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(count(table), 1);
  }
  EXPECT_EQ(count("idea_boards WHERE id = 'b'"), 0);

  // A failing step leaves all four as they were.
  exec("CREATE TRIGGER refuse BEFORE DELETE ON idea_boards BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The trigger blocks just the board row. Pins, links and drawings removed in the same call would
  // have to come back, so the steps need one shared transaction.
  EXPECT_FALSE(ops().deleteBoard("keep").ok());
  for (const char* table : {"idea_board_pins", "idea_board_links", "canvas_drawings"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(count(table), 1);
  }
}

// l1 and l2 link the same character twice on board b, l3 has the same entity id under another
// type, and l4 sits on another board. Type, id and board must all match for a deletion.
TEST_F(IdeaBoardOperationsTest, LinksByEntityGoAllAtOnce) {
  exec(
      "INSERT INTO idea_board_links (id, board_id, entity_type, entity_id, created_at) VALUES"
      " ('l1', 'b', 'character', 'c', '2024-01-01T00:00:00Z'), ('l2', 'b', 'character', 'c', '2024-01-01T00:00:00Z'), "
      "('l3', 'b', 'location', 'c', '2024-01-01T00:00:00Z'),"
      " ('l4', 'other', 'character', 'c', '2024-01-01T00:00:00Z')");
  // The lookup by entity crosses boards, so l4 belongs to it. Its order is left open, as the three
  // creation times are equal.
  EXPECT_THAT(ids(ops().getLinksForEntity("character", "c").value()),
              ::testing::UnorderedElementsAre("l1", "l2", "l4"));
  // Returns 2 for l1 and l2. l3 stays because a location with id 'c' is a different entity from
  // the character.
  EXPECT_EQ(ops().deleteBoardLinkByEntity("b", "character", "c").value(), 2);
  EXPECT_THAT(ids(ops().getLinksForBoard("b").value()), ElementsAre("l3"));
  EXPECT_EQ(ops().deleteBoardLink("l3").value(), 1);
}

// The result vectors are declared before the subscriptions, so they outlive them: locals are
// destroyed in reverse order and no callback can write into a dead vector.
TEST_F(IdeaBoardOperationsTest, WatchesFollowEveryCommittedChangeRawWritesIncluded) {
  std::vector<std::vector<std::string>> boards;
  std::vector<std::vector<std::string>> pins;
  std::vector<std::string> errors;
  auto b = ops().watchBoardsForProject("p").listen([&](const auto& rows) { boards.push_back(ids(rows)); },
                                                   [&](const std::string& e) { errors.push_back(e); });
  // Watches the pins of a board that does not exist yet; that is an empty list, not an error.
  auto p = ops().watchPinsForBoard("b").listen([&](const auto& rows) { pins.push_back(ids(rows)); },
                                               [&](const std::string& e) { errors.push_back(e); });
  // Both first lists must have arrived before the writes. From then on a size of 2 means the first
  // list plus one answer to the change.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !boards.empty() && !pins.empty(); }));
  exec(
      "INSERT INTO idea_boards (id, project_id, title, sort_order, created_at, updated_at) VALUES"
      " ('b', 'p', 'B', 0, '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z')");
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return boards.size() == 2; }));
  exec(
      "INSERT INTO idea_board_pins (id, board_id, created_at, updated_at) VALUES ('pin', 'b', '2024-01-01T00:00:00Z', "
      "'2024-01-01T00:00:00Z')");
  // The pin was inserted without caption or order, so the watch has to fill defaults just as a
  // direct read does, without calling the error callback.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return pins.size() == 2; }));
  EXPECT_THAT(boards.front(), ::testing::IsEmpty());
  EXPECT_THAT(boards.back(), ElementsAre("b"));
  EXPECT_THAT(pins.back(), ElementsAre("pin"));
  EXPECT_THAT(errors, ::testing::IsEmpty());
}

}  // namespace
}  // namespace tellwick::database
