/*
 * Tests the idea board repository against a real database: boards, pins, links to story entities
 * and drawings. The tests write through the repository and read back either through it or as raw
 * rows, which show exactly what a column holds, null included. Much of the checking is about which
 * columns a write leaves alone. The record tests at the end need no database and cover name
 * parsing, copying, equality and hashing.
 */
#include "features/idea_boards/data/repositories/idea_board_repository.h"

#include <gmock/gmock.h>

#include "core/database/table_test_support.h"

namespace tellwick::idea_boards {
namespace {

using testing::DatabaseTest;
using ::testing::ElementsAre;

class IdeaBoardRepositoryTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // Characters and locations are not created here: the link test adds them itself, and another
    // test depends on their absence.
    createSyncedShape(db().ideaBoards());
    createSyncedShape(db().ideaBoardPins());
    createSyncedShape(db().ideaBoardLinks());
    createSyncedShape(db().canvasDrawings());
  }
  // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
  void exec(const std::string& script) { ASSERT_TRUE(connection().executeScript(script)) << script; }
  sql::Row pinRow(const std::string& id) {
    return rawRow(
        "SELECT canvas_x, canvas_y, canvas_width, canvas_height, z_index, rotation, caption, color_hex "
        "FROM idea_board_pins WHERE id = ?",
        {id});
  }
  // Creating a pin does not place it, so placing takes a second write. The returned entity is
  // patched by hand to match the row instead of being read back, and the same numbers must stand
  // in both places.
  IdeaBoardPinEntity placedPin(const std::string& boardId) {
    auto pin = repo().createPin(boardId, "p", {.caption = "c"});
    EXPECT_TRUE(pin.ok());
    EXPECT_TRUE(repo().updatePinPosition(pin.value().id, boardId, 10, 20, 250, 150, 4));
    return pin.value().copyWith({.canvasX = 10, .canvasY = 20, .canvasWidth = 250, .canvasHeight = 150, .zIndex = 4});
  }

  // Built over the database SetUp opens.
  IdeaBoardRepository repo() { return IdeaBoardRepository(db()); }
};

TEST_F(IdeaBoardRepositoryTest, NewBoardsGoLastAsCanvasBoardsAndCountTheirPins) {
  ASSERT_TRUE(repo().createBoard("p", "One"));
  ASSERT_TRUE(repo().createBoard("p", "Two"));
  auto third = repo().createBoard("p", "Three", "about");
  ASSERT_TRUE(third.ok()) << third.error().message();
  // Sort order counts from 0 within the project, so the third board gets 2.
  EXPECT_EQ(third.value().sortOrder, 2);
  EXPECT_EQ(third.value().viewMode, BoardViewMode::canvas);
  EXPECT_EQ(third.value().pinCount, 0);
  EXPECT_EQ(
      rawRow("SELECT view_mode, description FROM idea_boards WHERE id = ?", {third.value().id})["view_mode"].asText(),
      "canvas");

  // These take sort orders 0 to 2; the pin created after the blank row gets 3, so that row does
  // not shift the numbering.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(repo().createPin(third.value().id, "p"));
  // A pin with a blank id is no pin of the board, for the count as for the list.
  exec("INSERT INTO idea_board_pins (id, board_id) VALUES (' ', '" + third.value().id + "')");
  auto fourth = repo().createPin(third.value().id, "p");
  ASSERT_TRUE(fourth.ok());
  EXPECT_EQ(fourth.value().sortOrder, 3);
  EXPECT_FALSE(fourth.value().isPlaced());
  EXPECT_EQ(pinRow(fourth.value().id)["z_index"].asInt(), 0);
  EXPECT_EQ(pinRow(fourth.value().id)["rotation"].asDouble(), 0.0);

  auto board = repo().getBoard(third.value().id);
  // Two checks, because a board that does not exist is a successful result holding an empty
  // optional, as the last line of this test shows.
  ASSERT_TRUE(board.ok() && board.value());
  // Three pins from the loop and the fourth make 4; the row with the blank id is not counted.
  EXPECT_EQ(board.value()->pinCount, 4);
  EXPECT_EQ(board.value()->description, "about");
  auto boards = repo().getBoards("p");
  ASSERT_TRUE(boards.ok());
  ASSERT_EQ(boards.value().size(), 3u);
  EXPECT_EQ(boards.value()[2].pinCount, 4);
  EXPECT_EQ(repo().countPins("p").value(), 4);
  EXPECT_FALSE(repo().getBoard("missing").value().has_value());
}

TEST_F(IdeaBoardRepositoryTest, BoardWritesKeepWhatTheyDoNotName) {
  auto board = repo().createBoard("p", "Old").value();
  ASSERT_TRUE(repo().updateBoardViewport(board.id, "p", {.viewportX = 5, .viewportScale = 2}));
  // This copy was taken before the viewport was written and carries none, yet 5 and 2 survive
  // below: updateBoard does not touch the viewport columns.
  ASSERT_TRUE(repo().updateBoard(board.copyWith({.title = "New", .viewMode = BoardViewMode::masonry})));
  auto read = repo().getBoard(board.id).value();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->title, "New");
  EXPECT_EQ(read->viewMode, BoardViewMode::canvas) << "updateBoard leaves the view mode";
  EXPECT_EQ(read->viewportX, 5.0);
  // The viewport call gave no Y, so the column stays null and is not filled with zero.
  EXPECT_EQ(read->viewportY, std::nullopt);
  EXPECT_EQ(read->viewportScale, 2.0);
  EXPECT_EQ(read->createdAt, board.createdAt);
  // The view mode is changed through this call instead, and the viewport fields it does not name
  // keep their values.
  ASSERT_TRUE(repo().updateBoardViewport(board.id, "p", {.viewMode = BoardViewMode::masonry}));
  EXPECT_EQ(repo().getBoard(board.id).value()->viewMode, BoardViewMode::masonry);
  EXPECT_EQ(repo().getBoard(board.id).value()->viewportX, 5.0);
  // No row: nothing changes, nothing is said.
  IdeaBoardEntity ghost = board;
  ghost.id = "missing";
  // Updating a missing board succeeds without inserting it, so the project still has one board.
  EXPECT_TRUE(repo().updateBoard(ghost));
  EXPECT_EQ(repo().getBoards("p").value().size(), 1u);
}

TEST_F(IdeaBoardRepositoryTest, PinPositionWritesStoreExactlyWhatTheyAreGiven) {
  const auto board = repo().createBoard("p", "B").value();
  const auto pin = placedPin(board.id);

  // Width, height and z-index are left out, and the stored 250, 150 and 4 stay.
  ASSERT_TRUE(repo().updatePinPosition(pin.id, board.id, 30, 40));
  auto row = pinRow(pin.id);
  EXPECT_EQ(row["canvas_x"].asDouble(), 30);
  EXPECT_EQ(row["canvas_width"].asDouble(), 250);
  EXPECT_EQ(row["canvas_height"].asDouble(), 150);
  EXPECT_EQ(row["z_index"].asInt(), 4);

  IdeaBoardPinEntity sizeless = pin;
  // Unlike the single update, where a missing size means "keep", the batch writes the entity as it
  // is, so an unset width becomes null.
  sizeless.canvasWidth.reset();
  sizeless.rotation = 15;
  ASSERT_TRUE(repo().batchUpdatePinPositions({sizeless}));
  row = pinRow(pin.id);
  EXPECT_TRUE(row["canvas_width"].isNull());
  EXPECT_EQ(row["canvas_height"].asDouble(), 150);
  EXPECT_EQ(row["rotation"].asDouble(), 15);

  // updatePin writes caption and notes only.
  IdeaBoardPinEntity edited = pin.copyWith({.caption = "renamed"});
  edited.colorHex = "FF0000";
  ASSERT_TRUE(repo().updatePin(edited));
  row = pinRow(pin.id);
  EXPECT_EQ(row["caption"].asText(), "renamed");
  EXPECT_TRUE(row["color_hex"].isNull());
  EXPECT_TRUE(row["canvas_width"].isNull());
}

TEST_F(IdeaBoardRepositoryTest, ABatchWhoseThirdPinFailsLeavesTheFirstTwo) {
  const auto board = repo().createBoard("p", "B").value();
  std::vector<IdeaBoardPinEntity> pins{placedPin(board.id), placedPin(board.id), placedPin(board.id)};
  // Makes the database refuse the update of the third pin, after the first two have already been
  // written in the batch.
  exec("CREATE TRIGGER refuse BEFORE UPDATE ON idea_board_pins WHEN NEW.id = '" + pins[2].id +
       "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  for (auto& pin : pins) pin = pin.copyWith({.canvasX = 99});
  EXPECT_FALSE(repo().batchUpdatePinPositions(pins).ok());
  // Without one transaction around the batch the first two would read 99; 10 means their writes
  // were rolled back.
  for (const auto& pin : pins) EXPECT_EQ(pinRow(pin.id)["canvas_x"].asDouble(), 10);
}

TEST_F(IdeaBoardRepositoryTest, RestoredPinsComeBackWholeUnderTheirOwnId) {
  const auto board = repo().createBoard("p", "B").value();
  auto pin = placedPin(board.id);
  ASSERT_TRUE(repo().deletePin(pin.id));
  // Writes the deleted entity back as a new row, with its old id, place and creation time. The
  // project id is passed beside the pin.
  ASSERT_TRUE(repo().restorePin(pin, std::string("p")));
  auto pins = repo().getPins(board.id).value();
  ASSERT_EQ(pins.size(), 1u);
  EXPECT_EQ(pins[0].canvasWidth, 250.0);
  EXPECT_EQ(pins[0].zIndex, 4);
  EXPECT_EQ(pins[0].createdAt, pin.createdAt);
  EXPECT_EQ(rawRow("SELECT project_id FROM idea_board_pins")["project_id"].asText(), "p");
  EXPECT_FALSE(repo().restorePin(pin).ok()) << "the id is still in use";
}

TEST_F(IdeaBoardRepositoryTest, LinksNameTheirEntityWhileItExists) {
  DatabaseTest::createSyncedShape(db().characters());
  DatabaseTest::createSyncedShape(db().locations());
  exec(
      "INSERT INTO characters (id, project_id, name) VALUES ('c', 'p', 'Ada');"
      "INSERT INTO locations (id, project_id, name) VALUES ('l', 'p', 'Harbour')");
  const auto board = repo().createBoard("p", "B").value();
  const auto other = repo().createBoard("p", "Other").value();
  auto created = repo().createLink(board.id, "c", "character", std::string("p"));
  ASSERT_TRUE(created.ok());
  // Creating a link does not look up the name; getLinksForBoard fills it in when reading.
  EXPECT_EQ(created.value().entityName, std::nullopt);
  ASSERT_TRUE(repo().createLink(board.id, "l", "location"));
  // A link to a character that does not exist is accepted, and is listed later without a name.
  ASSERT_TRUE(repo().createLink(board.id, "gone", "character"));
  ASSERT_TRUE(repo().createLink(other.id, "c", "character"));
  ASSERT_TRUE(repo().createLink(other.id, "c", "character"));

  auto links = repo().getLinksForBoard(board.id);
  ASSERT_TRUE(links.ok()) << links.error().message();
  std::vector<std::optional<std::string>> names;
  for (const auto& link : links.value()) names.push_back(link.entityName);
  EXPECT_THAT(names, ::testing::UnorderedElementsAre(std::optional<std::string>("Ada"),
                                                     std::optional<std::string>("Harbour"), std::nullopt));

  auto boards = repo().getBoardsForEntity("character", "c");
  ASSERT_TRUE(boards.ok());
  // One link from the first board and two from the other make 3.
  EXPECT_EQ(boards.value().size(), 3u) << "one per link, the twice-linked board twice";
  // Has to remove both links of the other board: that board stays, so a leftover link would still
  // show up in the last check.
  ASSERT_TRUE(repo().deleteLinkByEntity(other.id, "character", "c"));
  // The board's own link to the character is not deleted separately; with the board gone, the
  // look-up no longer returns it.
  ASSERT_TRUE(repo().deleteBoard(board.id));
  EXPECT_THAT(repo().getBoardsForEntity("character", "c").value(), ::testing::IsEmpty());
}

TEST_F(IdeaBoardRepositoryTest, ALinkOfAnotherTypeIsNeverLookedUp) {
  // No characters or locations table: a look-up would fail.
  const auto board = repo().createBoard("p", "B").value();
  ASSERT_TRUE(repo().createLink(board.id, "n", "note"));
  auto links = repo().getLinksForBoard(board.id);
  ASSERT_TRUE(links.ok()) << links.error().message();
  ASSERT_EQ(links.value().size(), 1u);
  EXPECT_EQ(links.value()[0].entityName, std::nullopt);
}

TEST_F(IdeaBoardRepositoryTest, DrawingsAreStampedWhenWrittenAndReadBackEqual) {
  const auto board = repo().createBoard("p", "B").value();
  const CanvasDrawingEntity drawn{.id = "0a1b2c3d-0000-4000-8000-000000000001",
                                  .boardId = board.id,
                                  .type = CanvasDrawingType::arrow,
                                  .x = 1,
                                  .y = 2,
                                  .endX = 30,
                                  .endY = 40,
                                  .strokeColorHex = "80112233",
                                  .zIndex = 3,
                                  .createdAt = DateTime::utc(2020, 1, 1),
                                  .updatedAt = DateTime::utc(2020, 1, 1)};
  // The two clock readings enclose the write, so the new update time must lie between them; the
  // 2020 value passed in would fall before the first.
  const DateTime before = DateTime::nowUtc();
  auto created = repo().createDrawing(drawn, std::string("p"));
  const DateTime after = DateTime::nowUtc();
  ASSERT_TRUE(created.ok()) << created.error().message();
  EXPECT_FALSE(created.value().updatedAt.isBefore(before));
  EXPECT_FALSE(created.value().updatedAt.isAfter(after));
  // The returned drawing still has the caller's creation time from 2020, although the row stores
  // the write time, so it differs from a later read in that field.
  EXPECT_EQ(created.value().createdAt, drawn.createdAt);

  auto read = repo().getDrawingsForBoard(board.id);
  ASSERT_TRUE(read.ok());
  ASSERT_EQ(read.value().size(), 1u);
  EXPECT_EQ(read.value()[0].createdAt, created.value().updatedAt) << "the stored creation time is the write time";
  // Builds the expected row by correcting that one field, so the comparison below covers the rest
  // of the drawing as well.
  CanvasDrawingEntity stored = created.value();
  stored.createdAt = created.value().updatedAt;
  EXPECT_EQ(read.value()[0], stored);

  // No project id is given here, and the stored one must survive the update.
  ASSERT_TRUE(repo().updateDrawing(read.value()[0].copyWith({.x = 9})));
  EXPECT_EQ(repo().getDrawingsForBoard(board.id).value()[0].x, 9);
  EXPECT_EQ(rawRow("SELECT project_id FROM canvas_drawings")["project_id"].asText(), "p") << "kept when not given";
  ASSERT_TRUE(repo().deleteDrawing(drawn.id));
  EXPECT_THAT(repo().getDrawingsForBoard(board.id).value(), ::testing::IsEmpty());
}

TEST(IdeaBoardRecordsTest, StoredKindsReadAsTheirExactNames) {
  struct Case {
    const char* text;
    BoardViewMode expected;
  };
  // Names must match exactly, case included, and anything else reads as canvas. An unknown name in
  // a row therefore does not fail but shows the default.
  for (const Case& c :
       {Case{"canvas", BoardViewMode::canvas}, Case{"masonry", BoardViewMode::masonry},
        Case{"Canvas", BoardViewMode::canvas}, Case{"", BoardViewMode::canvas}, Case{"grid", BoardViewMode::canvas}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(boardViewModeFromString(c.text), c.expected);
  }
  EXPECT_EQ(canvasDrawingTypeFromString("arrow"), CanvasDrawingType::arrow);
  EXPECT_EQ(canvasDrawingTypeFromString("connector"), CanvasDrawingType::connector);
  // The fallback for drawings is freehand. A wrong capital or a trailing space is enough to get
  // it, so the text is not trimmed.
  for (const char* other : {"Arrow", "", "connector "}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(canvasDrawingTypeFromString(other), CanvasDrawingType::freehand);
  }
  // This form carries the type name and is not the stored one, which is plain "masonry"; reading
  // it back would give canvas.
  EXPECT_EQ(toString(BoardViewMode::masonry), "BoardViewMode.masonry");
  EXPECT_EQ(toString(CanvasDrawingType::text), "CanvasDrawingType.text");
}

TEST(IdeaBoardRecordsTest, CopiesNeverClearAPlaceAndDrawingsCompareByValue) {
  const IdeaBoardPinEntity unplaced{.id = "p", .boardId = "b"};
  // A field left out of the changes keeps its value, so a copy can set a coordinate but not clear
  // one.
  const auto half = unplaced.copyWith({.canvasX = 10});
  EXPECT_EQ(half.canvasX, 10.0);
  EXPECT_EQ(half.canvasY, std::nullopt);
  // One coordinate is not enough for a pin to count as placed.
  EXPECT_FALSE(half.isPlaced());
  EXPECT_EQ(unplaced.copyWith({}).canvasWidth, std::nullopt);
  const auto sized = unplaced.copyWith({.canvasWidth = 250});
  EXPECT_EQ(sized.copyWith({.zIndex = 2}).canvasWidth, 250.0);

  const CanvasDrawingEntity a{.id = "d", .boardId = "b", .pointsJson = "[]", .updatedAt = DateTime::utc(2024, 1, 1)};
  const CanvasDrawingEntity b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<CanvasDrawingEntity>{}(a), std::hash<CanvasDrawingEntity>{}(b));
  // Only the update time differs, which is enough to make two drawings unequal.
  const auto later = a.copyWith({.updatedAt = DateTime::utc(2024, 1, 2)});
  EXPECT_NE(a, later);
  // Hashes of unequal values may collide in general; for these two dates the test expects the
  // update time to show in the hash.
  EXPECT_NE(std::hash<CanvasDrawingEntity>{}(a), std::hash<CanvasDrawingEntity>{}(later));
  EXPECT_EQ(a.copyWith({.x = 5}).width, a.width);
}

}  // namespace
}  // namespace tellwick::idea_boards
